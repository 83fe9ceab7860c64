#include "sections/Rights.h"

#include "mainwindow/MyDialogs.h"
#include "mainwindow/Users.h"
#include "sections/DM.h"
#include "sections/SData2.h"

#include <QCoreApplication>

namespace vx {

namespace {

// First row's columns as texts; empty when there is no row. A database error
// is thrown on.
QStringList firstRow(Database& db, const QString& sql, const QVariantList& binds)
{
    const auto rows = db.select(sql, binds);
    if (rows->data.isEmpty())
        return {};
    QStringList out;
    for (const QVariant& v : rows->data.first())
        out << Field(v).asString();
    return out;
}

} // namespace

bool CheckRight(const QString& ident, bool showMessage)
{
    if (!DtModMain())
        return false;
    Database& db = DtModMain()->DB1;
    bool isNumber = false;
    const qint64 user = CurUserId.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return false; // nobody logged in

    try {
        const QStringList first = firstRow(db, QStringLiteral("select min(id) as mid from users"), {});
        if (!first.isEmpty() && !first[0].isEmpty() && first[0] == QString::number(user))
            return true;

        const QStringList rule = firstRow(db,
            QStringLiteral(" SELECT  ur.bit_read  as br, ur.bit_write as bw  FROM  users_rule ur left join users us ON "
                           "ur.id_users=us.id  left join users_point up ON ur.id_users_point=up.id  WHERE  us.id = ? "
                           "and  up.ident = ?"),
            {user, ident});
        if (rule.size() == 2 && rule[0] == QLatin1String("y") && rule[1] == QLatin1String("y"))
            return true;

        if (showMessage) {
            const QStringList point = firstRow(db, QStringLiteral("Select descr From users_point Where ident = ?"), {ident});
            if (!point.isEmpty())
                SkinMessageDlg(QStringLiteral("Вы не имеете прав на совершение операции: \"") + UnicodeToStr(point[0])
                        + QLatin1Char('"'),
                    ftInformation, {bOK});
            else
                SkinMessageDlg(QStringLiteral("Вы не имеете прав на совершение операции.\n\rИдентификатор \"") + ident
                        + QStringLiteral("\" отсутствует в таблице прав."),
                    ftInformation, {bOK});
            QCoreApplication::processEvents();
        }
    } catch (const std::exception& e) {
        // The rights could not be read (a locked or damaged database): the
        // operation is refused, and the user is told the real reason rather
        // than that a right is missing.
        WriteToLogSQ(QString::fromUtf8(e.what()));
        if (showMessage)
            SkinMessageDlg(QString::fromUtf8(e.what()), ftError, {bOK});
    }
    return false;
}

} // namespace vx
