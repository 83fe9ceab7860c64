#pragma once
// The default contacts of the ad sections: kept in the settings file per
// section ("CONTACTS_" + the section's key), and on request written into
// every stored ad of those sections, the ads already on the site marked for
// an update so that the next sending carries the new contacts.
//
// No widgets here: the contacts dialog gathers the texts and calls
// SaveDefaultContacts; the message boxes of the refusals go through
// CheckRight and SkinMessageDlg.
#include <QString>
#include <QVector>

#include <functional>

namespace vx {

// The section list's item that stands for every listed section.
constexpr int AllContactSections = 14;

// The sections whose contacts are kept, in list order: every section but the
// half-cuts (4) and the constructor sets (6).
QVector<int> DefaultContactSections();

// The sections a save of `choice` touches: the one section, every listed
// section for AllContactSections, none for anything else.
QVector<int> AffectedContactSections(int choice);

struct DefaultContacts {
    QString maincontact;  // "Имя / название"
    bool company = false; // organisation rather than private person
    QString phone;
    QString email;
    QString web;
    QString icq;
    QString skype;
    QString contact;      // the additional information, may hold line breaks
};

enum class ContactsSaveResult {
    Saved,     // settings written (and ads rewritten when asked)
    NoRight,   // "adv_edit" refused; CheckRight has said so
    NoSection, // nothing chosen; "Выберите раздел" has been shown
    Invalid,   // the caller's check of the fields failed
    Failed,    // the database or the settings file refused; see error
};

struct ContactsSaveOutcome {
    ContactsSaveResult result = ContactsSaveResult::Failed;
    QString error; // the reason of a failure, for the caller's box
};

// Saves the default contacts for `choice` (a section index from the list or
// AllContactSections; -1 when none is chosen):
//   1. the right "adv_edit" (refusal explained by CheckRight), then a chosen
//      section ("Выберите раздел"), then `check` when given (the dialog's
//      field checks, which mark the fields themselves);
//   2. every "|" of the texts becomes a blank;
//   3. with applyToOld, for each affected section in order: the contact
//      columns of its ads, the ads already sent and not deleted marked
//      "update" / "0" (for a tyre section only the ads of its own kind), and a
//      marker row "contacts_update" in its history table (with its tyre
//      kind); all sections in one transaction, so a refusal half-way changes
//      nothing and is returned with the database's reason; after the commit
//      the affected sections are read again into their grids;
//   4. the settings section of every affected section gets NCL_MAINCONTACT,
//      NCL_COMPANY ("1" organisation, "0" private), NCL_PHONE, NCL_EMAIL,
//      NCL_WEB, NCL_ICQ, NCL_SKYPE, NCL_CONTACT, in this order; written only
//      once the ads are stored.
// The success message is the caller's.
ContactsSaveOutcome SaveDefaultContacts(int choice, const DefaultContacts& contacts, bool applyToOld,
    const std::function<bool()>& check = {});

} // namespace vx
