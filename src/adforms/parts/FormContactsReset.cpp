/*
 * Builds the default contacts dialog from a description and ties its section list to the contact
 * editors. Showing the window or picking a single section refills the editors from that section's
 * settings, while the item for all sections changes only the comment. On save the editors are
 * gathered into a DefaultContacts and handed to SaveDefaultContacts, with the field checks passed
 * as a callback so that they run after its own refusals. Fills made by the dialog itself run with
 * the ready flag off.
 */
#include "adforms/parts/FormContactsReset.h"

#include "adforms/common/ContactBlock.h"
#include "adforms/common/ErrorBox.h"
#include "adforms/common/HandBooks.h"
#include "mainwindow/MyDialogs.h"
#include "sections/Catalogue.h"
#include "sections/SData2.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace vx {

LazyWindow<TFrmContactsReset> FrmContactsReset;

namespace {

// These names both create the controls in the description and find them again at run time, so the
// two uses must stay identical.
const QString kPanel = QStringLiteral("pnl_contact");
const QString kList = QStringLiteral("lb_ChapterList");
const QString kComment = QStringLiteral("lbl_comment");
const QString kApplyToOld = QStringLiteral("cb_apply_to_old");
// The contact columns name their settings keys under this prefix; the
// section they are read from follows the list.
const QString kContactsPrefix = QStringLiteral("CONTACTS_");

// The hourglass while the contacts are written, also when the work stops
// with an error.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack: a copy would restore twice for one push.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

DialogDesc ContactsResetDialogDesc()
{
    DialogDesc d;
    d.window = QStringLiteral("FrmContactsReset");
    d.mode = AdMode::Edit; // no "Очистить форму"
    d.title = QStringLiteral("Контактные данные");
    d.pageControl = QStringLiteral("ContactsPC");
    d.pages = {{kPanel, QStringLiteral("Контактные данные")}};
    d.tabsShown = false;
    d.enterSaves = false;
    // No key leaves it: Esc only hides a shown preview, so nothing typed is
    // lost to a stray key; "Закрыть" and the title bar close it.
    d.escCancels = false;
    d.saveButton = QStringLiteral("btn_reset_contacts");
    d.saveCaption = QStringLiteral("Сохранить контактные данные");
    d.cancelButton = QStringLiteral("btn_close");
    d.cancelCaption = QStringLiteral("Закрыть");
    d.contactsSection = kContactsPrefix;

    d.controls = {
        Ctl(kList, CtlKind::EnumList, kPanel, 0, QStringLiteral("Раздел объявлений:"))
            .wide(420).loadedBy(HbContactChapters).typeAhead(),
        Ctl(kApplyToOld, CtlKind::Check, kPanel, 0).says(QStringLiteral("  Изменять контакты в объявлениях")),
        Ctl(kComment, CtlKind::Label, kPanel, 2).rows(2).wide(640),
    };
    d.controls << ModernContactControls(kPanel);
    // The columns are taken in their New form although the dialog's mode is Edit. TypedContacts
    // finds its values through these columns by name.
    d.columns = ModernContactColumns(AdMode::New, kContactsPrefix);
    d.checks = ModernContactChecks();
    return d;
}

TFrmContactsReset::TFrmContactsReset(QWidget* parent)
    : TAdDialog(ContactsResetDialogDesc(), parent)
    , m_variable(FrmContactsReset, this)
{
    QComboBox* list = combo(kList);
    list->setMaxVisibleItems(28);
    // Fires for changes made by code as well as by the user, so the setCurrentIndex in formShown
    // also runs the handler.
    connect(list, &QComboBox::currentIndexChanged, this, [this] { lb_ChapterListChange(); });
    if (auto* comment = qobject_cast<QLabel*>(control(kComment)))
        comment->setStyleSheet(QStringLiteral("QLabel { color: #ff0000; font-size: 7pt; }"));
}

int TFrmContactsReset::chosenSection() const
{
    const QComboBox* list = combo(kList);
    // An absent list and an empty selection both give -1, which SaveDefaultContacts refuses as no
    // section.
    if (!list || list->currentIndex() < 0)
        return -1;
    const QVariant item = list->itemData(list->currentIndex());
    if (item.typeId() != qMetaTypeId<TDataEnum>())
        return -1;
    const TDataEnum e = item.value<TDataEnum>();
    // The item for all sections is known by its tag, not its Id, so that Id is never taken for a
    // section index.
    return e.StrTag == QLatin1String("all") ? AllContactSections : e.Id;
}

void TFrmContactsReset::fillFor(int section, bool keepWeb)
{
    // Guards the SectionKeys lookup below; -1 leaves the editors untouched.
    if (section < 0 || section >= SectionCount)
        return;
    ContactFill how;
    how.privateFirst = true;
    how.keepWebOnCommon = keepWeb;
    // The earlier state is put back rather than simply switched on: called from formShown it is
    // already false and has to stay false until that method ends.
    const bool ready = Ready();
    setReady(false); // no preview for what the dialog puts in
    FillContactPage(kContactsPrefix + SectionKeys[section], how);
    setReady(ready);
}

void TFrmContactsReset::lb_ChapterListChange()
{
    auto* comment = qobject_cast<QLabel*>(control(kComment));
    const int section = chosenSection();
    if (section == AllContactSections) {
        comment->setText(QStringLiteral("Если эта опция включена, то контакты во всех объявлениях во всех разделах "
                                        "будут заменены на те, которые указаны здесь"));
    } else if (section >= 0) {
        comment->setText(QStringLiteral("Если эта опция включена, то контакты во всех объявлениях в разделе \"%1\" "
                                        "будут заменены на те, которые указаны здесь")
                             .arg(combo(kList)->currentText()));
        // Only a single section is loaded; for all sections the editors keep their texts. With
        // false, the web, ICQ and Skype editors are not held back from the fallback.
        fillFor(section, false);
    }
    // Paints the new text at once instead of waiting for the event loop.
    comment->repaint();
}

void TFrmContactsReset::formShown()
{
    setReady(false);
    QComboBox* list = combo(kList);
    saveButton()->setEnabled(list->isEnabled());
    // The dialog opens on one section: "Все разделы" gives way to the cars.
    if (chosenSection() == AllContactSections)
        list->setCurrentIndex(IndexOfListId(list, QStringLiteral("0")));
    // Read again, because the switch above may have moved the list from all sections to one.
    const int section = chosenSection();
    if (section != AllContactSections)
        fillFor(section, true);
    setReady(true);
}

DefaultContacts TFrmContactsReset::TypedContacts() const
{
    // A column missing from the description reads as an empty text instead of failing, so a
    // misspelt name here would silently save a blank.
    const auto value = [this](const char* column) {
        const ColumnDesc* c = desc().column(QString::fromLatin1(column));
        return c ? columnValue(*c) : QString();
    };
    DefaultContacts c;
    c.maincontact = value("maincontact");
    // Anything but "1", an empty value included, means a private person.
    c.company = value("contact_company") == QLatin1String("1");
    c.phone = value("contact_phone");
    c.email = value("contact_email");
    c.web = value("contact_web");
    c.icq = value("contact_icq");
    c.skype = value("contact_skype");
    c.contact = value("contact");
    return c;
}

std::optional<bool> TFrmContactsReset::ownSave()
{
    // Lives outside the callback so that the hourglass lasts through the whole write. It stays
    // empty when the save is refused before or by the checks, and its destructor restores the
    // cursor if an exception passes through.
    std::optional<WaitCursor> wait;
    const bool applyToOld = box(kApplyToOld) && box(kApplyToOld)->isChecked();
    const ContactsSaveOutcome out = SaveDefaultContacts(chosenSection(), TypedContacts(), applyToOld, [&] {
        if (ErrorBox() && !ErrorBox()->Check())
            return false;
        // Set only after the checks have passed, so a refused field is shown under the normal
        // cursor.
        wait.emplace();
        return true;
    });
    // Ended before the message boxes below, which wait for the user.
    wait.reset();
    switch (out.result) {
    case ContactsSaveResult::Saved:
        SkinMessageDlg(QStringLiteral("Контакты успешно изменены"), ftInformation, {bOK});
        return true;
    case ContactsSaveResult::Failed:
        // Nothing was changed; what was typed stays for another try.
        SkinMessageDlg(out.error, ftError, {bOK});
        return false;
    default:
        return false;
    }
}

} // namespace vx
