// The record of the sending as it is kept: its SQLite file, its notes, and
// the files of earlier versions read and converted.
#include "exchange/SendRecord.h"

#include "exchange/UnitSendNotice.h"
#include "platform/Clock.h"
#include "platform/DurableFile.h"
#include "platform/Format.h"
#include "sections/DM.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>
#include <sys/stat.h>

namespace vx {

namespace {

// What the record's file is: the layout below, as PRAGMA user_version.
constexpr int RecordLayout = 1;

// One row per ad with two independent halves: the out_ columns for a post under way, and seq to
// kept_day for the latest acceptance. Either half may be NULL; UNIQUE on seq still allows many
// NULLs. The partial indexes serve InDoubt and the age test of DropOld and HasOld.
const char* const Layout = "CREATE TABLE meta (name TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID;"
                           "CREATE TABLE posts ("
                           " tbl TEXT NOT NULL, id INTEGER NOT NULL,"
                           " section INTEGER NOT NULL DEFAULT -1, title TEXT NOT NULL DEFAULT '',"
                           // the post going out, not answered: its pass, the fingerprint of its row, when
                           " out_pass INTEGER, out_fp TEXT, out_at INTEGER,"
                           // the gate's latest acceptance: its number, when, the mark
                           " seq INTEGER UNIQUE, acc_at INTEGER, value TEXT, site TEXT, deletion INTEGER,"
                           " fp TEXT, kept_day REAL,"
                           " PRIMARY KEY (tbl, id)) WITHOUT ROWID;"
                           "CREATE INDEX posts_out ON posts (out_pass) WHERE out_pass IS NOT NULL;"
                           "CREATE INDEX posts_age ON posts (acc_at) WHERE seq IS NOT NULL;";

// The length is given because the closing zero byte belongs to the header: 15 characters and the
// zero make 16. Taken as a C string it would lose that byte and match no database.
const QByteArray SqliteHeader("SQLite format 3\0", 16);

// The largest file of an earlier version read: they were never let grow
// past 32 MB.
constexpr qint64 EarlierMaxBytes = 256LL * 1024 * 1024;

// The time of a note, on any thread: read without the time zone, whose
// set-up the C library shares between threads unguarded.
qint64 nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

QString sqlReason(const SqlError& e) { return SqlStopReason(e.code(), e.reason()); }

void dropBeside(const QString& path)
{
    // The empty suffix is the file itself. The others are SQLite's side files: a log left behind
    // could be applied to a new database of the same name.
    for (const char* s : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(s));
}

QByteArray text(const QVariant& v) { return v.toString().toLatin1(); }

// Takes four neighbouring columns from first on, in the order of AdColumns.
RRecordAd adOf(const QVector<QVariant>& row, int first)
{
    RRecordAd ad;
    ad.table = row[first].toString();
    ad.id = Field(row[first + 1]).asString();
    ad.section = row[first + 2].toInt();
    ad.title = row[first + 3].toString();
    return ad;
}

// The readers take columns by position, so a change of order here must be made in adOf,
// acceptanceOf and postsOf too. AdColumns has to stay above the strings built from it, as they are
// initialised in order of definition.
const QString AdColumns = QStringLiteral("tbl, id, section, title");
const QString AcceptanceColumns = AdColumns + QStringLiteral(", seq, acc_at, value, site, deletion, fp, kept_day");

RAcceptance acceptanceOf(const QVector<QVariant>& row)
{
    RAcceptance a;
    a.ad = adOf(row, 0);
    // Columns 0 to 3 are the ad, so the acceptance begins at 4. The mark repeats the ad's table
    // and id so that it can be used without the ad.
    a.seq = row[4].toLongLong();
    a.at = row[5].toLongLong();
    a.mark.table = a.ad.table;
    a.mark.id = a.ad.id;
    a.mark.value = row[6].toString();
    a.mark.siteId = row[7].toString();
    a.mark.deletion = row[8].toInt() != 0;
    a.mark.fingerprint = text(row[9]);
    a.mark.keptDay = row[10].toDouble();
    return a;
}

QVector<RPostOut> postsOf(const Rows& rows)
{
    QVector<RPostOut> out;
    for (const auto& row : rows.data) {
        RPostOut p;
        p.ad = adOf(row, 0);
        p.pass = row[4].toInt();
        p.fingerprint = text(row[5]);
        p.at = row[6].toLongLong();
        out << p;
    }
    return out;
}

const QString PostColumns = AdColumns + QStringLiteral(", out_pass, out_fp, out_at");

} // namespace

// A negative pass is what convertEarlier stores for a post whose pass the earlier file did not
// name; such a post is treated as a new ad.
bool RPostOut::newAd() const { return pass < 0 || pass == int(SendPass::Add); }

TSendRecord::TSendRecord(QString dbPath)
    : m_db(std::move(dbPath))
{
}

TSendRecord::~TSendRecord() = default;

// The record lies beside its database: "ads.db" gives "ads.db-sent".
QString TSendRecord::PathOf(const QString& dbPath) { return dbPath + QStringLiteral("-sent"); }

void TSendRecord::Close()
{
    m_conn.reset();
    // The identity was read from the file being closed and must not answer for the next one.
    m_identity.clear();
    m_takenNoted = false;
}

namespace {

// Opens the file as the record, laid out when new. False with the reason.
bool openRecord(Database& conn, const QString& path, QString* why)
{
    QString error;
    if (!conn.openOrCreate(path, &error)) {
        if (why)
            *why = error.contains(QLatin1String("not a database"))
                ? QStringLiteral("его содержимое повреждено (это не файл отметок)")
                : QStringLiteral("файл не открывается (%1)").arg(error);
        return false;
    }
    try {
        conn.exec(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL"));
        // A new database has user_version 0, and so has a database of some other program that
        // never set it; the table count below tells them apart.
        const int layout = conn.select(QStringLiteral("PRAGMA user_version"))->data.value(0).value(0).toInt();
        if (layout == 0) {
            // Laid out once, whole or not at all.
            conn.exec(QStringLiteral("BEGIN IMMEDIATE"));
            try {
                // Asked again under the write lock, as another connection may have laid the file
                // out between the first look and BEGIN.
                if (conn.select(QStringLiteral("PRAGMA user_version"))->data.value(0).value(0).toInt() == 0) {
                    // Version 0 with tables already present is somebody else's database. The
                    // exception leads to the rollback and then to the last handler, so nothing is
                    // added to that file.
                    if (conn.select(QStringLiteral("SELECT count(*) FROM sqlite_master"))->data.value(0).value(0).toInt() != 0)
                        throw std::runtime_error("foreign");
                    conn.exec(QString::fromLatin1(Layout));
                    // The version is part of the transaction. Set after the commit, a crash in
                    // between would leave tables with version 0, which the check above refuses for
                    // good.
                    conn.exec(QStringLiteral("PRAGMA user_version = %1").arg(RecordLayout));
                }
                conn.exec(QStringLiteral("COMMIT"));
            } catch (...) {
                conn.exec(QStringLiteral("ROLLBACK"));
                throw;
            }
        } else if (layout != RecordLayout) {
            if (why)
                *why = QStringLiteral("он записан другой версией программы");
            conn.close();
            return false;
        }
    } catch (const SqlError& e) {
        // SQLite's extended codes keep the primary code in the low byte: 267, a kind of
        // SQLITE_CORRUPT, masked with 0xFF gives 11, SQLITE_CORRUPT itself.
        if (why)
            *why = (e.code() & 0xFF) == SQLITE_CORRUPT || (e.code() & 0xFF) == SQLITE_NOTADB
                ? QStringLiteral("его содержимое повреждено")
                : QStringLiteral("файл не открывается: %1").arg(sqlReason(e));
        conn.close();
        return false;
    } catch (const std::exception&) {
        if (why)
            *why = QStringLiteral("его содержимое повреждено (это не файл отметок)");
        conn.close();
        return false;
    }
    return true;
}

} // namespace

bool TSendRecord::Open(QString* why)
{
    // Whatever was open is closed first, and m_conn is set at the very end, so a failed Open
    // leaves the record closed.
    Close();
    const QString file = path();
    QByteArray head;
    bool missing = false;
    if (!ReadFileHead(file, SqliteHeader.size(), &head, &missing, why))
        return false;
    // A missing or empty file skips the conversion and is laid out by openRecord. Any other
    // beginning, also one shorter than 16 bytes, is tried as an earlier version's file.
    if (!missing && !head.isEmpty() && head != SqliteHeader) {
        // An earlier version's file: read whole, converted once.
        QByteArray bytes;
        if (!ReadSmallFile(file, EarlierMaxBytes, &bytes, &missing, why))
            return false;
        struct stat st {};
        // Taken before the conversion puts a new file in this place. The modification time stands
        // in for acceptances that carry no time of their own.
        const qint64 keptAt = ::stat(QFile::encodeName(file).constData(), &st) == 0 ? qint64(st.st_mtime) : nowSeconds();
        if (!convertEarlier(bytes, keptAt, why))
            return false;
    }
    auto conn = std::make_unique<Database>(Database::Use::OneThread);
    if (!openRecord(*conn, file, why))
        return false;
    ::chmod(QFile::encodeName(file).constData(), 0600);
    m_conn = std::move(conn);
    return true;
}

bool TSendRecord::convertEarlier(const QByteArray& bytes, qint64 keptAt, QString* why)
{
    // The entries are read in full before anything is written, so an unreadable file is refused
    // and stays as it was.
    QVector<REarlierEntry> entries;
    if (!ReadEarlierRecord(bytes, &entries, why))
        return false;
    // Made whole beside it, then put in its place: a crash leaves the old
    // file or the new one.
    const QString fresh = path() + QStringLiteral(".convert");
    // Remains of a conversion that was broken off would otherwise be opened as the new record.
    dropBeside(fresh);
    {
        // The enclosing block ends this connection before the file is synced and moved.
        Database conn(Database::Use::OneThread);
        if (!openRecord(conn, fresh, why))
            return false;
        const double keptDay = DateTimeToDayNumber(QDateTime::fromSecsSinceEpoch(keptAt).toLocalTime());
        qint64 seq = 0;
        try {
            conn.exec(QStringLiteral("BEGIN IMMEDIATE"));
            for (const REarlierEntry& e : entries) {
                // An acceptance without a fingerprint gets kept_day, the day number of the old
                // file's time; one with a fingerprint leaves it NULL.
                const bool kept = e.accepted && e.mark.fingerprint.isEmpty();
                // Acceptances are numbered in the order of the entries: accepted, merely out,
                // accepted get seq 1, NULL, 2. An entry that is out gets pass -1, as its real pass
                // is unknown. The title is not listed and takes its default, the empty text.
                conn.exec(QStringLiteral("INSERT OR REPLACE INTO posts (tbl, id, section, out_pass, out_fp, out_at, seq, "
                                         "acc_at, value, site, deletion, fp, kept_day) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {e.table, e.id.toLongLong(), e.section, e.out ? QVariant(-1) : QVariant(),
                        e.out ? QVariant(QString::fromLatin1(e.outFingerprint)) : QVariant(),
                        e.out ? QVariant(e.outAt) : QVariant(), e.accepted ? QVariant(++seq) : QVariant(),
                        e.accepted ? QVariant(e.acceptedAt ? e.acceptedAt : keptAt) : QVariant(),
                        e.accepted ? QVariant(e.mark.value) : QVariant(), e.accepted ? QVariant(e.mark.siteId) : QVariant(),
                        e.accepted ? QVariant(int(e.mark.deletion)) : QVariant(),
                        e.accepted ? QVariant(QString::fromLatin1(e.mark.fingerprint)) : QVariant(),
                        kept ? QVariant(keptDay) : QVariant()});
            }
            conn.exec(QStringLiteral("COMMIT"));
            // Brings the log into the main file and leaves WAL mode, because just the main file is
            // moved into place; rows still in a "-wal" file would be lost.
            conn.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode = DELETE"));
        } catch (const SqlError& e) {
            conn.close();
            dropBeside(fresh);
            if (why)
                *why = QStringLiteral("файл прежней версии не переписывается: %1").arg(sqlReason(e));
            return false;
        }
    }
    QString error;
    // The contents must be on the disk before the name points to them, or a power cut could leave
    // the record's name on an incomplete file.
    if (!SyncFile(fresh, &error) || !MoveFileDurably(fresh, path(), &error)) {
        dropBeside(fresh);
        if (why)
            *why = QStringLiteral("файл прежней версии не переписывается: %1").arg(error);
        return false;
    }
    return true;
}

namespace {
// Runs the statements of one note as one transaction; durable: on the disk
// when it returns, else with the next commit that is. False with the reason
// (the transaction rolled back).
template <typename F>
bool note(Database* conn, bool durable, QString* why, F&& statements)
{
    if (!conn) {
        if (why)
            *why = QStringLiteral("файл отметок не открыт");
        return false;
    }
    try {
        // Set before BEGIN, since SQLite does not change this setting inside a transaction. In WAL
        // mode FULL syncs the log at each commit, while NORMAL leaves the commit to a later sync.
        conn->exec(durable ? QStringLiteral("PRAGMA synchronous = FULL") : QStringLiteral("PRAGMA synchronous = NORMAL"));
        // IMMEDIATE takes the write lock at once, so what the statements read, such as the highest
        // seq in NoteAccepted, cannot change before they write.
        conn->exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            statements();
            conn->exec(QStringLiteral("COMMIT"));
        } catch (const SqlError&) {
            // SQLite may have ended the transaction itself, for example on a full disk, and
            // ROLLBACK then fails. That second error is dropped so that the caller gets the first
            // one as the reason.
            try {
                conn->exec(QStringLiteral("ROLLBACK"));
            } catch (const SqlError&) {
            }
            throw;
        }
        return true;
    } catch (const SqlError& e) {
        if (why)
            *why = sqlReason(e);
        return false;
    }
}
} // namespace

QString TSendRecord::Identity()
{
    // Only a non-empty identity is remembered; a file not yet bound is asked again at each call
    // and gives an empty text.
    if (m_identity.isEmpty()) {
        const auto rows = read(QStringLiteral("SELECT value FROM meta WHERE name = 'database'"));
        m_identity = rows->data.isEmpty() ? QString() : rows->data.first().value(0).toString();
    }
    return m_identity;
}

void TSendRecord::Bind(const QString& identity)
{
    QString why;
    // The "taken" note goes in the same transaction that sets the new identity, so it can't be
    // found under an identity it was not made for. On failure neither changes, and m_identity
    // keeps its value.
    if (!note(m_conn.get(), true, &why, [&] {
                    m_conn->exec(QStringLiteral("DELETE FROM meta WHERE name = 'taken'"));
            m_conn->exec(QStringLiteral("INSERT OR REPLACE INTO meta (name, value) VALUES ('database', ?)"), {identity});
        }))
        throw RecordError(why);
    m_identity = identity;
}

// The queries report a closed file or an SQLite error by throwing RecordError, unlike the
// bool-returning notes, which give the reason in why.
std::shared_ptr<Rows> TSendRecord::read(const QString& sql, const QVariantList& binds)
{
    if (!m_conn)
        throw RecordError(QStringLiteral("файл отметок не открыт"));
    try {
        return m_conn->select(sql, binds);
    } catch (const SqlError& e) {
        throw RecordError(sqlReason(e));
    }
}

bool TSendRecord::SeenTaken()
{
    // The row's presence is the answer; its value is not looked at.
    return !read(QStringLiteral("SELECT 1 FROM meta WHERE name = 'taken'"))->data.isEmpty();
}

void TSendRecord::NoteSeenTaken()
{
    QString why;
    // Not durable: a power cut may lose this note until a later durable commit. Repeating it
    // replaces the same row.
    if (!note(m_conn.get(), false, &why, [&] {
            m_conn->exec(QStringLiteral("INSERT OR REPLACE INTO meta (name, value) VALUES ('taken', '1')"));
        }))
        throw RecordError(why);
}

QVector<RPostOut> TSendRecord::InDoubt()
{
    // Posts noted as out and neither accepted nor settled since, oldest first; table and id keep
    // the order fixed for equal times.
    return postsOf(*read(
        QStringLiteral("SELECT ") + PostColumns + QStringLiteral(" FROM posts WHERE out_pass IS NOT NULL ORDER BY out_at, tbl, id")));
}

// An ad has one row, and a new acceptance overwrites its number. If an ad was accepted as 3 and
// then as 7, asking after 5 returns it once, as 7, and asking after 7 leaves it out.
QVector<RAcceptance> TSendRecord::AcceptancesAfter(qint64 seq)
{
    QVector<RAcceptance> out;
    const auto rows = read(
        QStringLiteral("SELECT ") + AcceptanceColumns + QStringLiteral(" FROM posts WHERE seq > ? ORDER BY seq"), {seq});
    for (const auto& row : rows->data)
        out << acceptanceOf(row);
    return out;
}

QVector<RAcceptance> TSendRecord::AdsOnSite()
{
    QVector<RAcceptance> out;
    // The latest acceptance decides: an ad whose deletion was accepted is left out, and a later
    // acceptance that is no deletion brings it back.
    const auto rows = read(QStringLiteral("SELECT ") + AcceptanceColumns
        + QStringLiteral(" FROM posts WHERE seq IS NOT NULL AND deletion = 0 ORDER BY tbl, id"));
    for (const auto& row : rows->data)
        out << acceptanceOf(row);
    return out;
}

qint64 TSendRecord::HighestId(const QString& table)
{
    const auto rows = read(QStringLiteral("SELECT max(id) FROM posts WHERE tbl = ?"), {table});
    // For a table without rows max(id) is NULL, which becomes 0.
    return rows->data.value(0).value(0).toLongLong();
}

bool TSendRecord::NoteOut(const RPostOut& post, QString* why)
{
    // Durable, so that after a crash InDoubt still finds the post. For an ad already in the table
    // the update leaves the acceptance columns alone, so its earlier acceptance stays known while
    // the new post is under way. A time of 0 is replaced by the present.
    return note(m_conn.get(), true, why, [&] {
        m_conn->exec(QStringLiteral("INSERT INTO posts (tbl, id, section, title, out_pass, out_fp, out_at) "
                                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (tbl, id) DO UPDATE SET "
                                    "section = ?3, title = ?4, out_pass = ?5, out_fp = ?6, out_at = ?7"),
            {post.ad.table, post.ad.id.toLongLong(), post.ad.section, post.ad.title, post.pass,
                QString::fromLatin1(post.fingerprint), post.at ? post.at : nowSeconds()});
    });
}

bool TSendRecord::NoteAccepted(const QVector<RSentMark>& marks, const RRecordAd& posted, qint64* lastSeq, QString* why)
{
    qint64 seq = 0;
    // Not durable by itself; Flush brings these commits to the disk.
    const bool done = note(m_conn.get(), false, why, [&] {
        // Numbering goes on from the higher of the floor and the table's maximum: floor 10 and
        // maximum 7 make the next number 11. The floor matters when the rows with the highest
        // numbers have been deleted, since a reused number would be passed over by
        // AcceptancesAfter.
        seq = std::max(m_seqFloor, m_conn->select(QStringLiteral("SELECT max(seq) FROM posts"))->data.value(0).value(0).toLongLong());
        const qint64 now = nowSeconds();
        for (const RSentMark& m : marks) {
            // One answer may bring marks for several ads. Just the mark of the posted ad ends the
            // post under way and sets section and title.
            const bool thePost = m.id == posted.id && m.table.compare(posted.table, Qt::CaseInsensitive) == 0;
            // Parameter 11 is 1 for the posted ad. For another ad it is 0: a stored section 4
            // stays 4 and its open post stays open, while an ad not yet in the table starts with
            // section -1 and no title. kept_day is cleared because it belonged to the acceptance
            // being replaced.
            m_conn->exec(QStringLiteral("INSERT INTO posts (tbl, id, section, title, seq, acc_at, value, site, deletion, fp) "
                                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) ON CONFLICT (tbl, id) DO UPDATE SET "
                                        "seq = ?5, acc_at = ?6, value = ?7, site = ?8, deletion = ?9, fp = ?10, "
                                        "kept_day = NULL, section = CASE WHEN ?11 THEN ?3 ELSE section END, "
                                        "title = CASE WHEN ?11 THEN ?4 ELSE title END, "
                                        "out_pass = CASE WHEN ?11 THEN NULL ELSE out_pass END"),
                {m.table, m.id.toLongLong(), thePost ? posted.section : -1, thePost ? posted.title : QString(), ++seq,
                    now, m.value, m.siteId, int(m.deletion), QString::fromLatin1(m.fingerprint), int(thePost)});
        }
    });
    // Handed out after the commit, so the caller never gets a number that was rolled back. Without
    // marks it is the number the counting would have gone on from.
    if (done && lastSeq)
        *lastSeq = seq;
    return done;
}

bool TSendRecord::NoteSettled(const QString& table, const QString& id, QString* why)
{
    // With no file open there is nothing to settle, which counts as success.
    if (!m_conn)
        return true;
    return note(m_conn.get(), false, why, [&] {
        // out_pass alone tells whether a post is open; out_fp and out_at may keep old values until
        // the next NoteOut. The acceptance columns are not touched.
        m_conn->exec(QStringLiteral("UPDATE posts SET out_pass = NULL WHERE tbl = ? AND id = ? AND out_pass IS NOT NULL"),
            {table, id.toLongLong()});
    });
}

bool TSendRecord::Flush(QString* why)
{
    if (!m_conn)
        return true;
    // A flushed commit of a change: the log, with every commit before it,
    // is on the disk when it returns.
    return note(m_conn.get(), true, why, [&] {
        // The counter exists to make a change: a transaction that alters nothing writes nothing to
        // the log, and its commit would sync nothing. The first call stores 1, the next 2.
        m_conn->exec(QStringLiteral("INSERT INTO meta (name, value) VALUES ('flushed', 1) ON CONFLICT (name) DO UPDATE "
                                    "SET value = value + 1"));
    });
}

bool TSendRecord::DropOld(qint64 keepSince, qint64 seq, QString* why)
{
    if (!m_conn)
        return true;
    return note(m_conn.get(), true, why, [&] {
        // A row goes when its acceptance is both old and within the given number, and no post is
        // open. With keepSince 1000 and seq 5, a row accepted at 900 as number 6 stays. Rows
        // without an acceptance stay too, as a comparison with NULL is not true.
        m_conn->exec(QStringLiteral("DELETE FROM posts WHERE acc_at < ? AND seq <= ? AND out_pass IS NULL"), {keepSince, seq});
    });
}

bool TSendRecord::HasOld(qint64 keepSince, qint64 seq)
{
    // The same condition as in DropOld, to be changed together with it; asking costs no write.
    // Unlike DropOld this throws when no file is open.
    return !read(QStringLiteral("SELECT 1 FROM posts WHERE acc_at < ? AND seq <= ? AND out_pass IS NULL LIMIT 1"),
                           {keepSince, seq})
                ->data.isEmpty();
}

bool TSendRecord::SetAside(const QString& tag, QString* newPath, QString* error)
{
    // The connection must be gone before its file is renamed. The record stays closed afterwards,
    // also when the move fails.
    Close();
    const QString file = path();
    const QString aside = SetAsideName(file, tag);
    if (!MoveFileDurably(file, aside, error))
        return false;
    // Its log goes with it: what it holds belongs to that file.
    QFile::remove(file + QStringLiteral("-shm"));
    // SQLite looks for the log under the database's name plus "-wal", so the log has to take the
    // new name with the same ending.
    if (QFileInfo::exists(file + QStringLiteral("-wal")))
        MoveFileDurably(file + QStringLiteral("-wal"), aside + QStringLiteral("-wal"), nullptr);
    if (newPath)
        *newPath = aside;
    return true;
}

QString SetAsideName(const QString& path, const QString& tag)
{
    const QString base = path + QLatin1Char('.') + tag + QLatin1Char('-')
        + clock().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    // A name already in use gets "-2", then "-3" and so on. The link test is needed because
    // exists() follows links and is false for one whose target is gone.
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

// ---- the files of earlier versions ----

namespace {

// The names an earlier file gave a mark's value, site number and deletion.
struct MarkKeys {
    // The list of kept marks uses "value", "site" and "del"; the acceptance lines use "v", "n" and
    // "d".
    const char* value;
    const char* site;
    const char* deletion;
};

// The acceptance of the entry's ad that the object holds; false when its
// value is none a mark has.
bool readMark(const QJsonObject& o, const MarkKeys& keys, REarlierEntry* e)
{
    RSentMark m;
    m.table = e->table;
    m.id = e->id;
    m.value = o.value(QLatin1String(keys.value)).toString();
    m.siteId = o.value(QLatin1String(keys.site)).toString();
    m.deletion = o.value(QLatin1String(keys.deletion)).toBool();
    // Tested before the entry is touched, so a refused mark leaves the ad's earlier acceptance in
    // place. An accepted mark replaces the whole old one, its fingerprint included.
    if (m.value != QLatin1String("1") && m.value != QLatin1String("2"))
        return false;
    e->accepted = true;
    e->mark = m;
    return true;
}

// Applies one line to the entries gathered so far: later lines about the same ad change its entry,
// and order remembers where each ad first came up.
bool readEarlierLine(const QByteArray& line, QHash<QPair<QString, QString>, REarlierEntry>& entries,
    QVector<QPair<QString, QString>>& order, QString* table)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    const auto entry = [&](const QString& t, const QString& text) -> REarlierEntry* {
        // At most 18 digits, as any such number fits a 64-bit integer, whose largest value has 19;
        // the conversion below cannot overflow.
        if (!MarkableTable(t) || text.isEmpty() || text.size() > 18
            || std::any_of(text.begin(), text.end(), [](QChar c) { return c < u'0' || c > u'9'; })) {
            if (table && !t.isEmpty() && !MarkableTable(t))
                *table = t;
            return nullptr;
        }
        // An ad id is a whole number, however it was written.
        const QString id = QString::number(text.toLongLong());
        // The id was brought to its plain form, so "007" and "7" lead to the same entry.
        const QPair<QString, QString> key{t, id};
        if (!entries.contains(key))
            order << key;
        // The index operator inserts a missing key, which is why contains is asked first.
        REarlierEntry& e = entries[key];
        e.table = t;
        e.id = id;
        return &e;
    };
    if (o.contains(QStringLiteral("marks"))) {
        // The kept marks: acceptances not yet written, without the
        // fingerprint of what was posted.
        const QJsonArray list = o.value(QStringLiteral("marks")).toArray();
        if (list.isEmpty())
            return false;
        for (const QJsonValue& v : list) {
            const QJsonObject m = v.toObject();
            REarlierEntry* e = entry(m.value(QStringLiteral("table")).toString(), m.value(QStringLiteral("id")).toString());
            if (!e)
                return false;
            if (!readMark(m, {"value", "site", "del"}, e))
                return false;
        }
        return true;
    }
    const QString kind = o.value(QStringLiteral("k")).toString();
    REarlierEntry* e = entry(o.value(QStringLiteral("t")).toString(), o.value(QStringLiteral("i")).toString());
    if (!e)
        return false;
    // A line without "s" leaves the section learned from an earlier line.
    if (o.contains(QStringLiteral("s")))
        e->section = o.value(QStringLiteral("s")).toInt(-1);
    if (kind == QLatin1String("out")) {
        // Sets the post half of the entry and keeps an acceptance read before it.
        e->out = true;
        e->outFingerprint = o.value(QStringLiteral("f")).toString().toLatin1();
        e->outAt = o.value(QStringLiteral("w")).toInteger();
    } else if (kind == QLatin1String("acc")) {
        if (!readMark(o, {"v", "n", "d"}, e))
            return false;
        // Once "-" is cleared below, the empty fingerprint makes convertEarlier give the ad a
        // kept_day.
        e->mark.fingerprint = o.value(QStringLiteral("f")).toString().toLatin1();
        // The marks of the kept-marks file, carried into the lines.
        if (e->mark.fingerprint == "-")
            e->mark.fingerprint.clear();
        e->acceptedAt = o.value(QStringLiteral("w")).toInteger();
        // A post after the acceptance, noted in a rewritten file.
        e->out = o.value(QStringLiteral("o")).toBool();
        // Without "o" the flag became false, so an acceptance ends the post noted before it: "out"
        // then "acc" leaves the ad accepted and not out.
        if (e->out) {
            e->outFingerprint = o.value(QStringLiteral("of")).toString().toLatin1();
            e->outAt = o.value(QStringLiteral("ow")).toInteger();
        }
    } else if (kind == QLatin1String("done")) {
        // written into its row: nothing more to keep of it than the acceptance
    } else if (kind == QLatin1String("end")) {
        // The post is over without an acceptance. The fingerprint and time left in the entry do no
        // harm, as convertEarlier writes them just when out is set.
        e->out = false;
    } else {
        // An unknown kind is refused like damage instead of being skipped, so no note is lost
        // unnoticed.
        return false;
    }
    return true;
}

} // namespace

bool ReadEarlierRecord(const QByteArray& bytes, QVector<REarlierEntry>* entries, QString* why)
{
    entries->clear();
    QHash<QPair<QString, QString>, REarlierEntry> byAd;
    QVector<QPair<QString, QString>> order;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        // A file that ends with a line break splits into one more, empty piece: "a\nb\n" gives
        // "a", "b" and "". Therefore an unreadable line counts as cut short only when no line
        // break follows it.
        const bool last = i + 1 == lines.size();
        if (line.trimmed().isEmpty())
            continue;
        // Fresh for each line, so the message names a table from the line that failed.
        QString table;
        if (readEarlierLine(line, byAd, order, &table))
            continue;
        // The last addition, cut short before its line ended (or left as
        // zeros by a power cut): nothing was posted on it, as the note of a
        // post was on the disk before the post began. The kept marks were
        // written whole: one cut short lost acceptances.
        if (last && !line.startsWith("{\"marks\""))
            continue;
        if (why)
            *why = !table.isEmpty()
                ? QStringLiteral("в нем названа таблица \"%1\", которой нет ни в одном разделе").arg(table)
                : QStringLiteral("его содержимое повреждено (строка %1)").arg(i + 1);
        return false;
    }
    // The hash has no order of its own; going by first appearance makes the numbers given in
    // convertEarlier repeatable for the same file.
    for (const auto& key : order)
        *entries << byAd.value(key);
    return true;
}

} // namespace vx
