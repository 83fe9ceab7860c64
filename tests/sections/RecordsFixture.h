#pragma once
// A program folder with a real database, two local users, a fixed clock and
// scripted message boxes, for the record operations and the history copies.
#include "mainwindow/Users.h"
#include "platform/Clock.h"
#include "sections/DM.h"
#include "sections/ReserveUnit.h"
#include "sections/SectionModel.h"
#include "sections/ST.h"
#include "support/ScriptedMessages.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

namespace vxtest {

class FixedClock : public vx::Clock {
public:
    QDateTime at;
    QDateTime now() const override { return at; }
};

// 20.03.2014 15:49:29.667 is day 41718,6593711458.
inline QDateTime FixedNow() { return QDateTime(QDate(2014, 3, 20), QTime(15, 49, 29, 667)); }
inline const QString FixedNowText = QStringLiteral("41718,6593711458");

// Users: 3 is the first user (every right), 7 a clerk with the rights the
// test grants. Both share the installation's identity "DISK1USER1".
class RecordsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dm.DB1.open(folder.dbPath()));
        vx::setDtModMain(&dm);
        clockNow.at = FixedNow();
        vx::setClock(&clockNow);
        folder.sql("INSERT INTO users (id, login, pass, disk_ident, user_ident) VALUES "
                   "(3, 'boss', '', 'DISK1', 'USER1'), (7, 'clerk', '', 'DISK1', 'USER1');");
        LogIn("3");
        for (auto& rows : vx::SectionRows)
            rows.clear();
        for (auto& sel : vx::RowSel)
            sel = vx::RRowSel();
        vx::CurrentSection = 0;
    }
    void TearDown() override
    {
        vx::RestoreRecipe.reset();
        vx::ReserveRecipe.reset();
        for (auto& rows : vx::SectionRows)
            rows.clear();
        for (auto& sel : vx::RowSel)
            sel = vx::RRowSel();
        vx::CurrentSection = 0;
        vx::ClearCurrentUser();
        vx::setClock(nullptr);
        vx::setDtModMain(nullptr);
    }

    static void LogIn(const QString& userId)
    {
        vx::CurUserId = userId;
        vx::CurDiskIdent = QStringLiteral("DISK1");
        vx::CurUserIdent = QStringLiteral("USER1");
    }
    // Grants the clerk the rights, read and write "y".
    void Grant(const QStringList& idents) const
    {
        for (const QString& ident : idents)
            folder.sql(QStringLiteral("INSERT INTO users_rule (id_users, id_users_point, bit_read, bit_write) "
                                      "SELECT 7, id, 'y', 'y' FROM users_point WHERE ident = '%1';")
                           .arg(ident));
    }
    // Puts ad `id` as the only, selected row of the section's grid.
    static void Select(int section, const QString& id)
    {
        vx::SectionRows[section] = {QStringList {QStringLiteral("x"), id, QStringLiteral("y")}};
        vx::RowSel[section].currRow = 1;
    }
    QString Value(const QString& sql) const { return folder.scalar(sql); }
    // A car ad of the installation's identity in the given sending state.
    void InsertCar(int id, const QString& lp, const QString& lv, const QString& saled = "0")
    {
        folder.sql(QStringLiteral("INSERT INTO autobase (id, id_user, hash, datein, model, saled, local_param, local_value) "
                                  "VALUES (%1, 'DISK1USER1', 'H%1', '40000', 'Corolla', '%2', '%3', '%4');")
                       .arg(id)
                       .arg(saled, lp, lv));
    }
    QString Car(int id, const QString& column) const
    {
        return Value(QStringLiteral("SELECT %1 FROM autobase WHERE id = %2").arg(column).arg(id));
    }
    int Count(const QString& table, const QString& where = QStringLiteral("1")) const
    {
        return folder.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }

    TestFolder folder;
    vx::TDtModMain dm;
    FixedClock clockNow;
    ScriptedMessages boxes;
};

} // namespace vxtest
