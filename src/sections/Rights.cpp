#include "sections/Rights.h"

#include "mainwindow/MyDialogs.h"
#include "mainwindow/Users.h"
#include "sections/DM.h"
#include "sections/SData2.h"

#include <QCoreApplication>

namespace vx {

bool CheckRight(const QString& ident, bool showMessage)
{
    QuerySlot& s1 = DtModMain()->SQ1;
    bool isNumber = false;
    const qint64 user = CurUserId.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return false;
    s1.open(QStringLiteral("select min(id) as mid from users"));
    try {
        if (s1.clientSet().RecordCount() > 0 && !s1.query().FieldByName(QStringLiteral("mid")).isNull()
            && s1.query().FieldByName(QStringLiteral("mid")).asInteger() == user)
            return true;
    } catch (const std::exception&) {
    }
    s1.open(QStringLiteral(" SELECT  ur.bit_read  as br, ur.bit_write as bw  FROM  users_rule ur left join users us ON "
                           "ur.id_users=us.id  left join users_point up ON ur.id_users_point=up.id  WHERE  us.id = %1 "
                           "and  up.ident=\"%2\"")
                .arg(user)
                .arg(QuoteSql(ident)));
    try {
        if (s1.clientSet().RecordCount() > 0 && s1.query().FieldByName(QStringLiteral("br")).asString() == QLatin1String("y")
            && s1.query().FieldByName(QStringLiteral("bw")).asString() == QLatin1String("y"))
            return true;
    } catch (const std::exception&) {
    }
    s1.open(QStringLiteral("Select descr From users_point Where ident = \"%1\"").arg(QuoteSql(ident)));
    if (showMessage) {
        bool found = false;
        QString descr;
        try {
            found = s1.clientSet().RecordCount() > 0;
            if (found)
                descr = UnicodeToStr(s1.query().FieldByName(QStringLiteral("descr")).asString());
        } catch (const std::exception&) {
        }
        if (found)
            SkinMessageDlg(QStringLiteral("Вы не имеете прав на совершение операции: \"%1\"").arg(descr), ftInformation, {bOK});
        else
            SkinMessageDlg(QStringLiteral("Вы не имеете прав на совершение операции.\n\rИдентификатор \"%1\" отсутствует в таблице прав.").arg(ident),
                ftInformation, {bOK});
        QCoreApplication::processEvents();
    }
    return false;
}

} // namespace vx
