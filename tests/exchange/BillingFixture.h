#pragma once
// A program folder with a real database, the installation identity
// "DISK1USER1", a fixed clock (5 March 2024) and helpers that build the gate's
// account answers, for the billing model and the decision dialog.
#include "exchange/UnitBillingList.h"
#include "exchange/UnitServerAnswerParser.h"
#include "mainwindow/Users.h"
#include "platform/Clock.h"
#include "sections/DM.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vxtest {

class BillingClock : public vx::Clock {
public:
    QDateTime now() const override { return QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)); }
};

class BillingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dm.DB1.open(folder.dbPath()));
        vx::setDtModMain(&dm);
        vx::setClock(&fixedClock);
        vx::CurDiskIdent = QStringLiteral("DISK1");
        vx::CurUserIdent = QStringLiteral("USER1");
    }
    void TearDown() override
    {
        vx::ClearCurrentUser();
        vx::setClock(nullptr);
        vx::setDtModMain(nullptr);
    }

    // n rows of an identity (by default the logged-in one) in a table with
    // the given sending state.
    void addRows(const QString& table, int n, const QString& param = QStringLiteral("add"),
                 const QString& value = QStringLiteral("0"), const QString& owner = QStringLiteral("DISK1USER1"))
    {
        for (int i = 0; i < n; ++i)
            folder.sql(QStringLiteral("INSERT INTO %1 (local_param, local_value, id_user) VALUES ('%2', '%3', '%4');")
                           .arg(table, param, value, owner));
    }

    // One message of an account answer.
    static QString message(const QString& action, const QString& result, const QString& json,
                           const QStringList& links = {}, const QString& datetime = QStringLiteral("2024-03-05 09:15:00"))
    {
        QString m = QStringLiteral("<message><result>%1</result><action>%2</action><datetime>%3</datetime>"
                                   "<techinfo><![CDATA[%4]]></techinfo>")
                        .arg(result, action, datetime, json);
        for (const QString& l : links)
            m += QStringLiteral("<link site=\"tornavel\"><![CDATA[%1]]></link>").arg(l);
        return m + QStringLiteral("</message>");
    }
    static QByteArray answer(const QString& messages)
    {
        return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><vxanswer>") + messages.toUtf8()
            + QByteArrayLiteral("</vxanswer>");
    }
    // Reads an answer into the list as the account request does; the answer
    // stays alive with the fixture.
    int load(vx::TBillingList& list, const QByteArray& xml)
    {
        answers.push_back(std::make_unique<vx::TServerMessages>());
        EXPECT_EQ(answers.back()->GetAnswer(xml), 0);
        return list.LoadServerAnswer(answers.back().get());
    }

    static QString account(double money, int added = 4, int currency = 1)
    {
        return QStringLiteral("{\"added_count\":%1,\"money\":%2,\"currency_id\":%3}").arg(added).arg(money).arg(currency);
    }
    // A detail object: result, possible, cost and the cash figures of areas.
    static QString detail(const QString& result, const QString& possible, const QString& summary,
                          double cost = 0)
    {
        return QStringLiteral("{\"result\":\"%1\",\"posible\":\"%2\",\"cost\":%3,\"currency_id\":1,\"summary\":%4}")
            .arg(result, possible)
            .arg(cost)
            .arg(summary);
    }

    TestFolder folder;
    vx::TDtModMain dm;
    BillingClock fixedClock;
    std::vector<std::unique_ptr<vx::TServerMessages>> answers;
};

} // namespace vxtest
