#pragma once
// The sending on a test database: a main window with the section model, the
// logged-in identity "D1U1", the local test gate, the progress table and the
// status list, and a receiver for the thread's end event.
#include "exchange/SendRecord.h"
#include "exchange/UnitMessageList.h"
#include "exchange/UnitSendNotice.h"
#include "exchange/UnitSendSummary.h"
#include "mainwindow/SectionFixture.h"
#include "platform/Jpeg.h"
#include "platform/Paths.h"
#include "support/TestGate.h"
#include "support/Pictures.h"

#include <QEvent>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <memory>

namespace vxtest {

class EndReceiver : public QObject {
public:
    int ends = 0;
    int wParam = -1;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Type(vx::TSendEndEvent::EventType)) {
            ++ends;
            wParam = static_cast<vx::TSendEndEvent*>(e)->wParam;
            return true;
        }
        return QObject::event(e);
    }
};

// The form fields of a post, in order, values as sent.
inline QList<QPair<QByteArray, QByteArray>> formFields(const QByteArray& body)
{
    QList<QPair<QByteArray, QByteArray>> out;
    for (const QByteArray& part : body.split('&')) {
        const qsizetype eq = part.indexOf('=');
        out.append({part.left(eq < 0 ? part.size() : eq + 1), eq < 0 ? QByteArray() : part.mid(eq + 1)});
    }
    return out;
}
inline QByteArray field(const QByteArray& body, const QByteArray& key)
{
    for (const auto& f : formFields(body))
        if (f.first == key + "=")
            return f.second;
    return QByteArray("<absent>");
}

inline QByteArray jpegOf(int width, int height)
{
    return vxtest::jpegBytes(width, height, QColor(40, 120, 200));
}

class SendFixture : public SectionFixture {
public:
    SendFixture()
    {
        gate.pointSettingsHere();
        processGrid.resize(400, 200);
        statusGrid.resize(400, 200);
        summary = std::make_unique<vx::TSendSummary>(&processGrid);
        list = std::make_unique<vx::TMessagesList>(&statusGrid);
    }

    // A thread set up as the send dialog sets it up, not started.
    std::unique_ptr<vx::TSendNotice> makeThread()
    {
        auto t = std::make_unique<vx::TSendNotice>();
        t->BillingForm = &receiver;
        t->DoWriteToLog = false;
        t->SendSummary = summary.get();
        t->MessagesList = list.get();
        t->VersionName = "VO 3.2.8";
        t->VersionInfo = "01.02.25";
        t->Lang = "RU";
        t->UserName = "Иван";
        t->Lname = "Петров";
        t->ProgramId = "D1U1";
        t->SqliteDBInt = &dm.DB1;
        t->NoPartsUrl = gate.noticeUrl();
        return t;
    }

    // Runs a thread to its end event.
    void run(vx::TSendNotice& t)
    {
        t.Resume();
        ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.ends > 0; }, 60000));
        t.wait();
        QCoreApplication::processEvents();
    }

    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < list->Count(); ++i)
            out << list->GetMessage(i)->ShortMessage();
        return out;
    }

    // "TYPE_DATA/ID/ACT" of every ad post the gate received.
    QStringList posted() const
    {
        QStringList out;
        for (const GateRequest& r : gate.requests("ad"))
            out << QString::fromLatin1(field(r.body, "TYPE_DATA") + "/" + field(r.body, "ID") + "/"
                + field(r.body, "ACT"));
        return out;
    }

    QString value(const QString& table, const QString& id, const QString& column) const
    {
        return folder.scalar(QString("select %1 from %2 where id = %3").arg(column, table, id));
    }

    void writePhoto(int section, const QString& name, const QByteArray& bytes) const
    {
        folder.writeFile(vx::NativeSeparators(vx::PhotoFolders[section]) + name, bytes);
    }

    TestGate gate;
    EndReceiver receiver;
    QTableWidget processGrid, statusGrid;
    std::unique_ptr<vx::TSendSummary> summary;
    std::unique_ptr<vx::TMessagesList> list;
};

// The acceptances of the record of the sending that the database has not
// taken (not yet in their rows); -1 when either cannot be read.
inline int keptMarks(const SendFixture& f)
{
    vx::TSendRecord record(f.folder.dbPath());
    vx::Database db(vx::Database::Use::OneThread);
    QString why;
    if (!record.Open(&why) || !db.open(f.folder.dbPath(), &why))
        return -1;
    return int(record.AcceptancesAfter(vx::DatabaseSendSeq(db)).size());
}

// Starts the test program as a child process that sends the ads of the
// fixture's folder to its gate (the test SendKilledChild.Sending, with the
// program's connection and section model) until it is killed.
inline void startSendingChild(QProcess& child, const SendFixture& f)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VX_KILLED_FOLDER", f.folder.path());
    env.insert("VX_KILLED_GATE", f.gate.noticeUrl());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SendKilledChild.Sending"});
}

} // namespace vxtest
