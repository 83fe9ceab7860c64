// The program's lower() as a loadable extension of the sqlite3 shell
// (".load vx_sqllower"), so that the floor the grid searches are compared
// with runs the same SQL function as the program's connection.
#include "sections/SqlLower.h"

#include <QByteArray>
#include <QVariant>

#include <sqlite3.h>

namespace {

void lowerFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    QVariant arg;
    if (argc > 0) {
        switch (sqlite3_value_type(argv[0])) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
            arg = QVariant(static_cast<qlonglong>(sqlite3_value_int64(argv[0])));
            break;
        case SQLITE_FLOAT:
            arg = QVariant(sqlite3_value_double(argv[0]));
            break;
        case SQLITE_BLOB:
            arg = QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(argv[0])), sqlite3_value_bytes(argv[0])));
            break;
        default:
            arg = QVariant(QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0])));
        }
    }
    const QVariant out = vx::SqlLowerValue(arg);
    if (!out.isValid() || out.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray b = out.toString().toUtf8();
    sqlite3_result_text(ctx, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
}

} // namespace

extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3* db, char**, const void*)
{
    return sqlite3_create_function_v2(db, "lower", 1, SQLITE_UTF8, nullptr, lowerFunction, nullptr, nullptr, nullptr);
}
