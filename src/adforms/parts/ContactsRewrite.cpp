/*
 * Applies one set of contact texts to one or several ad sections, first in the stored ads when
 * asked, then in the settings. SaveDefaultContacts resolves the choice to section indexes through
 * AffectedContactSections and runs rewriteSection for each of them under one savepoint. A refused
 * statement leaves rewriteSection as an exception, and SaveDefaultContacts turns it into a
 * ContactsSaveOutcome carrying the reason. The settings loop is reached only after the commit, or
 * directly when old ads are left alone.
 */
#include "adforms/parts/ContactsRewrite.h"

#include "mainwindow/MyDialogs.h"
#include "mainwindow/SectionViews.h"
#include "mainwindow/Users.h"
#include "mainwindow/Settings.h"
#include "sections/Catalogue.h"
#include "sections/DM.h"
#include "sections/Records.h"
#include "sections/ReserveUnit.h"
#include "sections/Rights.h"

#include <stdexcept>

namespace vx {

namespace {

bool isTyreSection(int k) { return k >= 8 && k <= 10; }

// Takes the text by value because replace() works in place; the caller's string keeps its pipes.
// "a|b" becomes "a b".
QString noPipes(QString text) { return text.replace(QLatin1Char('|'), QLatin1Char(' ')); }

// The contact columns, the update marks and the marker row of one section.
// Throws on the first statement the database refuses.
void rewriteSection(Database& db, int k, const DefaultContacts& c, const QString& company, const QString& now)
{
    QString error;
    if (!UpdateSectionContacts(k, c.maincontact, c.contact, company, c.phone, c.email, c.web, c.icq, c.skype, &error))
        throw std::runtime_error(error.toStdString());

    // The three tyre sections share one table: only the rewritten kind's ads
    // are marked, so no wheel ad is sent again for a tyre rewrite.
    QString marks = QStringLiteral("UPDATE %1 SET  local_value = \"0\", local_param=\"update\" "
                                   "WHERE (local_param <> \"del\") and (local_value <> \"0\") ")
                        .arg(SectionTables[k]);
    // Stays empty outside the tyre sections, so the number of binds matches the number of "?" in
    // the statement.
    QVariantList markBinds;
    if (isTyreSection(k)) {
        marks += QStringLiteral("and (id_s_typetyre = ?) ");
        // The table counts its tyre kinds from 1: section 8 binds 1, section 9 binds 2, section 10
        // binds 3.
        markBinds << k - 7;
    }
    db.exec(marks, markBinds);

    // Columns, placeholders and binds must grow in step and in the same order: three of each, four
    // for a tyre section.
    QVariantList binds {QStringLiteral("-1"), QStringLiteral("contacts_update"), now};
    QString columns = QStringLiteral("par_id,pr,dateres");
    QString values = QStringLiteral("?,?,?");
    if (isTyreSection(k)) {
        columns += QStringLiteral(",id_s_typetyre");
        values += QStringLiteral(",?");
        binds << k - 7;
    }
    db.exec(QStringLiteral("insert into %1 (%2) values(%3)").arg(ReserveTables[k], columns, values), binds);
}

} // namespace

QVector<int> DefaultContactSections()
{
    QVector<int> sections;
    for (int k = 0; k < SectionCount; ++k)
        if (k != 4 && k != 6)
            sections << k;
    return sections;
}

QVector<int> AffectedContactSections(int choice)
{
    if (choice == AllContactSections)
        return DefaultContactSections();
    // 4, 6 and -1 are not in the list and fall through to the empty result, which the save answers
    // as no section chosen.
    if (DefaultContactSections().contains(choice))
        return {choice};
    return {};
}

ContactsSaveOutcome SaveDefaultContacts(int choice, const DefaultContacts& contacts, bool applyToOld,
    const std::function<bool()>& check)
{
    if (!CheckRight(QStringLiteral("adv_edit"), true))
        return {ContactsSaveResult::NoRight, {}};
    const QVector<int> sections = AffectedContactSections(choice);
    if (sections.isEmpty()) {
        SkinMessageDlg(QStringLiteral("Выберите раздел"), ftWarning, {bOK});
        return {ContactsSaveResult::NoSection, {}};
    }
    // Last of the three gates, so whatever the callback starts on success begins only when the
    // save really goes on. An empty function counts as passed.
    if (check && !check())
        return {ContactsSaveResult::Invalid, {}};

    // Only the texts are copied; the flag travels separately as "1" or "0" in company, and
    // c.company keeps its default.
    DefaultContacts c;
    c.maincontact = noPipes(contacts.maincontact);
    c.phone = noPipes(contacts.phone);
    c.email = noPipes(contacts.email);
    c.web = noPipes(contacts.web);
    c.icq = noPipes(contacts.icq);
    c.skype = noPipes(contacts.skype);
    c.contact = noPipes(contacts.contact);
    const QString company = contacts.company ? QStringLiteral("1") : QStringLiteral("0");

    if (applyToOld) {
        if (!DtModMain())
            return {ContactsSaveResult::Failed, QStringLiteral("Нет соединения с базой данных.")};
        Database& db = DtModMain()->DB1;
        // Taken once, so the marker rows of all sections carry the same time.
        const QString now = NowDayNumberText();
        try {
            DbSavepoint tx(db);
            for (int k : sections)
                rewriteSection(db, k, c, company, now);
            tx.commit();
        } catch (const std::exception& e) {
            // The reason was packed with toStdString, which yields UTF-8; reading it back the same
            // way keeps Cyrillic text intact.
            const QString reason = QString::fromUtf8(e.what());
            WriteToLogSQ(reason);
            return {ContactsSaveResult::Failed, reason};
        }
        // The grids show the rewritten ads, the sent ones as waiting again.
        for (int k : sections)
            LoadSection(k);
    }

    try {
        for (int k : sections) {
            const QString section = QStringLiteral("CONTACTS_") + SectionKeys[k];
            InfoSave(section, QStringLiteral("NCL_MAINCONTACT"), c.maincontact);
            InfoSave(section, QStringLiteral("NCL_COMPANY"), company);
            InfoSave(section, QStringLiteral("NCL_PHONE"), c.phone);
            InfoSave(section, QStringLiteral("NCL_EMAIL"), c.email);
            InfoSave(section, QStringLiteral("NCL_WEB"), c.web);
            InfoSave(section, QStringLiteral("NCL_ICQ"), c.icq);
            InfoSave(section, QStringLiteral("NCL_SKYPE"), c.skype);
            InfoSave(section, QStringLiteral("NCL_CONTACT"), c.contact);
        }
    } catch (const std::exception& e) {
        return {ContactsSaveResult::Failed, QString::fromUtf8(e.what())};
    }
    return {ContactsSaveResult::Saved, {}};
}

} // namespace vx
