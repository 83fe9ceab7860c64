#pragma once
// Records of the sending for the benchmarks, as a long-used program leaves
// them: many acceptances of ads other than those a benchmark sends, every one
// taken by the database (its "def" rows name the record and the last
// acceptance it took). Each is made once in a folder aside (laid out and
// bound by the record itself, read back through it), and a copy of it is put
// beside the database before each run.
#include "exchange/SendRecord.h"
#include "exchange/UnitSendNotice.h"
#include "sections/DM.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>

#include <unistd.h>

namespace vxbench {

class RecordTemplates {
public:
    // db: a connection of the benchmark's own to the database the records
    // belong to; the templates are kept in folder.
    RecordTemplates(vx::Database& db, const QString& folder)
        : m_db(db)
        , m_folder(folder)
    {
        QDir().mkpath(folder);
    }

    // A record of the acceptances of ads from firstId on, spread over the
    // ad tables, all taken by the database. The template's file; empty, with
    // the reason, on failure.
    QString make(int acceptances, qint64 firstId, QString* why)
    {
        const QString base = m_folder + QStringLiteral("/record-") + QString::number(acceptances);
        const QString file = vx::TSendRecord::PathOf(base);
        removeRecord(file);
        try {
            QString identity = vx::DatabaseRecordIdentity(m_db);
            if (identity.isEmpty())
                identity = QUuid::createUuid().toString(QUuid::WithoutBraces);
            qint64 last = 0;
            {
                vx::TSendRecord record(base);
                if (!record.Open(why))
                    return QString();
                record.Bind(identity);
                record.NoteSeenTaken();
            }
            if (acceptances > 0) {
                // The acceptances in one statement on the file the record
                // laid out (the record's notes prepare each acceptance's
                // statement anew: seconds for this many); read back through
                // the record below.
                const QStringList& tables = vx::AdTables();
                QStringList names;
                for (int k = 0; k < tables.size(); ++k)
                    names << QStringLiteral("(%1, '%2')").arg(k).arg(tables[k]);
                vx::Database conn(vx::Database::Use::OneThread);
                if (!conn.open(file, why))
                    return QString();
                conn.exec(QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1), "
                    "t(k, name) AS (VALUES %2) "
                    "INSERT INTO posts (tbl, id, seq, acc_at, value, site, deletion, fp) "
                    "SELECT t.name, %3 + i / %4, i + 1, CAST(strftime('%s', 'now') AS INTEGER), '1', "
                    "CAST(50000000 + i AS TEXT), 0, lower(hex(randomblob(20))) FROM n JOIN t ON t.k = i % %4")
                              .arg(acceptances)
                              .arg(names.join(QStringLiteral(", ")))
                              .arg(firstId)
                              .arg(tables.size()));
                last = acceptances;
            }
            vx::TSendRecord record(base);
            if (!record.Open(why))
                return QString();
            const QVector<vx::RAcceptance> lastOne = record.AcceptancesAfter(last - 1);
            if (acceptances > 0
                && (lastOne.size() != 1 || lastOne[0].mark.siteId != QString::number(50000000 + last - 1)
                    || lastOne[0].mark.fingerprint.size() != 40 || record.Identity() != identity)) {
                *why = QStringLiteral("the record does not read back the acceptances written into it");
                return QString();
            }
            // The database took them all; an empty record is one whose
            // acceptances were dropped, after the database took some.
            QVector<vx::RSentMark> none;
            vx::WriteSentMarks(m_db, none, vx::RTaken {std::max({last, vx::DatabaseSendSeq(m_db), qint64(1)}), identity});
            if (vx::DatabaseRecordIdentity(m_db) != identity) {
                *why = QStringLiteral("the database keeps another record's identity");
                return QString();
            }
        } catch (const std::exception& e) {
            *why = QString::fromUtf8(e.what());
            return QString();
        }
        // Closed: its log copied into the file, which is whole on its own.
        return file;
    }

    // The record beside the database: a copy of the template, or none at
    // all for an empty name. The copy is on the disk when it returns, so
    // that no write of it runs beside what is timed next. False when it
    // could not be put there.
    bool place(const QString& templateFile)
    {
        const QString target = placedFile();
        removeRecord(target);
        if (templateFile.isEmpty())
            return true;
        if (!QFile::copy(templateFile, target))
            return false;
        QFile copy(target);
        return copy.open(QIODevice::ReadWrite) && ::fsync(copy.handle()) == 0;
    }

    // The template itself, with its log, put beside the database and taken
    // back: for a run that leaves the record as it found it (a start), so
    // that nothing is written to the disk before it.
    bool lend(const QString& templateFile) { return moveRecord(templateFile, placedFile()); }
    void takeBack(const QString& templateFile) { moveRecord(placedFile(), templateFile); }

    // The record found beside the database, with its log, moved aside while
    // the templates take its place, and put back.
    void keepFound() { moveRecord(placedFile(), keptFile()); }
    void putBackFound() { moveRecord(keptFile(), placedFile()); }

    // The acceptances of the record beside the database, and whether it
    // still belongs to the database; -1 when it cannot be read.
    qint64 placedAcceptances()
    {
        vx::TSendRecord record(m_db.fileName());
        QString why;
        if (!record.Open(&why))
            return -1;
        try {
            if (record.Identity() != vx::DatabaseRecordIdentity(m_db))
                return -1;
            return record.AcceptancesAfter(0).size();
        } catch (const std::exception&) {
            return -1;
        }
    }

private:
    static constexpr const char* Beside[] = {"", "-wal", "-shm"};
    static void removeRecord(const QString& file)
    {
        for (const char* s : Beside)
            QFile::remove(file + QLatin1String(s));
    }
    // False when the file itself was not moved.
    static bool moveRecord(const QString& from, const QString& to)
    {
        removeRecord(to);
        bool moved = true;
        for (const char* s : Beside)
            if (!QFile::rename(from + QLatin1String(s), to + QLatin1String(s)) && !*s)
                moved = false;
        return moved;
    }
    QString placedFile() const { return vx::TSendRecord::PathOf(m_db.fileName()); }
    QString keptFile() const { return m_folder + QStringLiteral("/kept-sent"); }

    vx::Database& m_db;
    QString m_folder;
};

} // namespace vxbench
