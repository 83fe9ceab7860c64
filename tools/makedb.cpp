// Makes a database file from SQL scripts. An existing file is left alone, so a
// rebuild never replaces a user's data. Usage: vx_makedb schema.sql seed.sql out.vdb
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

static bool runScript(sqlite3* db, const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vx_makedb: cannot read %s\n", path);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    char* err = nullptr;
    if (sqlite3_exec(db, text.str().c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "vx_makedb: %s: %s\n", path, err ? err : "?");
        sqlite3_free(err);
        return false;
    }
    return true;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: vx_makedb script.sql... out.vdb\n");
        return 2;
    }
    const std::string out = argv[argc - 1];
    if (std::filesystem::exists(out))
        return 0;
    const std::string tmp = out + ".part";
    std::filesystem::remove(tmp);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "vx_makedb: cannot create %s\n", tmp.c_str());
        return 1;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
    bool ok = true;
    sqlite3_exec(db, "PRAGMA encoding = \"UTF-8\"; BEGIN;", nullptr, nullptr, nullptr);
    for (int i = 1; ok && i < argc - 1; ++i)
        ok = runScript(db, argv[i]);
    sqlite3_exec(db, ok ? "COMMIT;" : "ROLLBACK;", nullptr, nullptr, nullptr);
    // Write-ahead logging, kept in the file: readers never keep a writer
    // out, and a reader is never kept out by one.
    if (ok && sqlite3_exec(db, "PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "vx_makedb: %s: cannot switch to WAL: %s\n", tmp.c_str(), sqlite3_errmsg(db));
        ok = false;
    }
    sqlite3_close(db);
    if (!ok) {
        std::filesystem::remove(tmp);
        return 1;
    }
    std::filesystem::rename(tmp, out);
    return 0;
}
