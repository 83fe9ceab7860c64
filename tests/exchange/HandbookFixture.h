#pragma once
// The reference-table update on a test database from the shipped schema and
// seed, against the local test gate: answers made here as the gate sends them
// (Windows-1251 text, base64), a dump of the whole database, and a view that
// records what a run shows.
#include "exchange/HandbookUpdate.h"
#include "mainwindow/Settings.h"
#include "sections/DM.h"
#include "support/QtPrinters.h"
#include "support/ScriptedMessages.h"
#include "support/TestFolder.h"
#include "support/TestGate.h"

#include <QJsonObject>
#include <QUrlQuery>

#include <functional>

namespace vxtest {

// What a run showed, step by step.
class RecordingView : public vx::HandbookView {
public:
    QStringList statuses;
    QList<QPair<QString, vx::TMsgDlgType>> boxes;
    int answersRead = 0;
    std::function<void()> onEvents; // runs where the window lets its events run
    std::function<void(int)> onProgress; // runs before each line of a table, with its index

    void status(const QString& text) override { statuses << text; }
    void answerRead() override { ++answersRead; }
    void message(const QString& text, vx::TMsgDlgType type) override { boxes.append({text, type}); }
    void processEvents() override
    {
        if (onEvents)
            onEvents();
    }
    void progress(int index) override
    {
        if (onProgress)
            onProgress(index);
    }
};

// A value that takes a tenth of a second or more of processor time to work
// out: a count of the 9.8 million rows of a cross join of five.
inline const QString CostlyCount =
    QStringLiteral("(SELECT count(*) FROM s_marks a, s_marks b, s_marks c, s_marks d, s_marks e)");

// Every table's rows and the schema, as text.
inline QString DatabaseDump(vx::Database& db)
{
    QString out;
    const auto tables = db.select(QStringLiteral("select name, sql from sqlite_master order by name"));
    for (const auto& t : tables->data) {
        out += t.value(0).toString() + QStringLiteral(": ") + t.value(1).toString() + QLatin1Char('\n');
        if (!t.value(1).toString().startsWith(QLatin1String("CREATE TABLE")))
            continue;
        const auto rows = db.select(QStringLiteral("select * from \"%1\" order by rowid").arg(t.value(0).toString()));
        for (const auto& r : rows->data) {
            QStringList cells;
            for (const QVariant& v : r)
                cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            out += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return out;
}

// "id:name" of a reference table's rows, by id.
inline QString TableRows(const TestFolder& folder, const QString& table)
{
    return folder.scalar(QStringLiteral("select group_concat(id || ':' || coalesce(name, ''), ',') from "
                                        "(select id, name from %1 order by id)").arg(table));
}

// The tables asked of the gate, in order.
inline QStringList RequestedTables(const TestGate& gate)
{
    QStringList out;
    for (const GateRequest& r : gate.requests(QStringLiteral("handbook")))
        out << QUrlQuery(r.query).queryItemValue(QStringLiteral("table_name"));
    return out;
}

class HandbookFixture {
public:
    HandbookFixture()
    {
        dm.DB1.open(folder.dbPath());
        vx::setDtModMain(&dm);
        gate.pointSettingsHere();
    }
    ~HandbookFixture() { vx::setDtModMain(nullptr); }

    // The gate's answer for a text as it stands, and for a data block of
    // statements (Windows-1251, base64, in lines of 76 characters when wrapped).
    static QJsonObject block(const QString& text, bool wrapped = false) { return TestGate::handbookBlock(text, wrapped); }
    static QJsonObject statements(const QStringList& lines) { return TestGate::handbookSql(lines); }

    void dispatcherHere() const
    {
        vx::InfoSave(QStringLiteral("COMMON"), QStringLiteral("DISPATHER_PATH"), gate.linksUrl());
    }

    QString dump() { return DatabaseDump(dm.DB1); }
    QString rows(const QString& table) { return TableRows(folder, table); }
    static QString mark(const QString& table)
    {
        return vx::InfoGet(QStringLiteral("HANDBOOK"), table + QStringLiteral("_download"), QStringLiteral("<none>"));
    }
    QStringList requestedTables() const { return RequestedTables(gate); }
    // The first line where two dumps differ; empty when they are equal.
    static std::string firstDifference(const QString& a, const QString& b)
    {
        const QStringList la = a.split(QLatin1Char('\n'));
        const QStringList lb = b.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < qMax(la.size(), lb.size()); ++i)
            if (la.value(i) != lb.value(i))
                return (la.value(i) + QStringLiteral("  <>  ") + lb.value(i)).toStdString();
        return {};
    }

    TestFolder folder;
    vx::TDtModMain dm;
    TestGate gate;
};

} // namespace vxtest
