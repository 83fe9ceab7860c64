/*
 * Builds what the parts dialogs have in common and opens their windows. A dialog's builder starts
 * from the frame, adds its own controls and columns, then appends the trailer columns and the
 * presence checks made here. The page names tie the pieces together: the frame declares the pages,
 * and the dialogs place their controls on them by the same constants.
 */
#include "adforms/parts/PartsDialog.h"

#include "adforms/common/ContactBlock.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/Windows.h"
#include "sections/Catalogue.h"
#include "sections/Records.h"

namespace vx {

const QString NoticePage = QStringLiteral("NoticeTS");
const QString MorePage = QStringLiteral("AdditionalTS");
const QString ContactsPage = QStringLiteral("PrivateTS");

DialogDesc PartsDialogFrame(AdMode mode, int section, const QString& window, const QString& name,
    const QString& pageControl, std::function<TPhotoList*(QWidget* page)> photoBlock)
{
    const bool isNew = mode == AdMode::New;
    DialogDesc d;
    d.window = window;
    d.mode = mode;
    d.section = section;
    d.title = (isNew ? QStringLiteral("Добавление объявления ") : QStringLiteral("Редактирование объявления "))
        + QLatin1Char('"') + name + QLatin1Char('"');
    d.pageControl = pageControl;
    d.pages = {{NoticePage, QStringLiteral("Основные параметры")}, {MorePage, QStringLiteral("Дополнительные параметры")},
        {ContactsPage, QStringLiteral("Контактная информация")}};
    d.saveButton = QStringLiteral("SaveBtn");
    d.saveCaption = isNew ? QStringLiteral("Добавить") : QStringLiteral("Сохранить");
    d.cancelButton = QStringLiteral("CancelBtn");
    d.resetButton = QStringLiteral("ClearFormBtn");
    // The section number must be a valid index into SectionKeys.
    d.contactsSection = QStringLiteral("CONTACTS_") + SectionKeys[section];
    d.size = {677, 480};
    d.photoBlock = std::move(photoBlock);
    return d;
}

QList<ColumnDesc> PartsTrailerColumns(AdMode mode, const QString& contactsSection, const QString& newPhotoColumn,
    const QString& soldColumn)
{
    const bool isNew = mode == AdMode::New;
    QList<ColumnDesc> columns;
    columns << (isNew ? Col(newPhotoColumn, {"PhotoBlock"}, Codec::Photos).notEmpty()
                      : Col("photo", {"PhotoBlock"}, Codec::Photos));
    columns << ModernContactColumns(mode, contactsSection);
    // The user id, the "0" in soldColumn and the LOCAL_ pair go in with a new ad only; the columns
    // for an edit leave them out.
    if (isNew) {
        Col user("id_user", {}, Codec::ProgramId);
        user.load = false;
        columns << user << Col(soldColumn, {}).fixed(QStringLiteral("0"))
                << Col("LOCAL_PARAM", {}).fixed(QStringLiteral("add")) << Col("LOCAL_VALUE", {}).fixed(QStringLiteral("0"));
    }
    return columns;
}

QList<ControlDesc> PartsPresenceControls(const QString& page)
{
    QList<ControlDesc> presence = PresenceControls(page, {"rb_present", "rb_byorder", "rb_ontheway"});
    // The first control carries the group's caption; naming its label here lets
    // PartsPresenceChecks put its sign there by the same name.
    presence[0].captionName = QStringLiteral("lbl_presence");
    return presence;
}

QList<CheckDesc> PartsPresenceChecks()
{
    QList<CheckDesc> checks = PresenceChecks(QStringLiteral("rb_present"));
    checks[0].signLabel = QStringLiteral("lbl_presence");
    return checks;
}

QList<ControlDesc> PartsStatePresencePhotos(const QString& page)
{
    return StateControls(page) << PartsPresenceControls(page) << Ctl("PhotoBlock", CtlKind::Photos, page, 2);
}

Ctl PartsText(const QString& page, const char* name, const char* caption, int column)
{
    // The caption is decoded as UTF-8 because it holds Cyrillic letters, which Latin-1 would
    // garble; the control names are plain ASCII.
    Ctl c(QString::fromLatin1(name), CtlKind::Edit, page, column, QString::fromUtf8(caption));
    c.max(255).keys(KeyFilter::NoPipe);
    return c;
}

Col TypedColumn(AdMode mode, const char* column, const char* control, Codec codec)
{
    Col c(QString::fromLatin1(column), {QString::fromLatin1(control)}, codec);
    // Only a new ad gets the mark, so the same field has different column rules in the two
    // descriptions.
    if (mode == AdMode::New)
        c.notEmpty();
    return c;
}

void OpenForNew(TAdDialog* dialog, QString& modeWord)
{
    if (!dialog)
        return;
    // Must precede RunModal: the window takes its job from this word when it is shown.
    modeWord = QStringLiteral("add");
    RunModal(dialog);
    if (FrmMain)
        FrmMain->UpdateFace();
}

void OpenForEdit(TAdDialog* dialog, QString& modeWord)
{
    // Tested before the mode word is written, so a call with nothing selected leaves it as it was.
    if (!dialog || SelectedAdId(dialog->section()).isEmpty())
        return;
    dialog->setReady(false);
    modeWord = QStringLiteral("edit");
    RunModal(dialog);
    if (FrmMain)
        FrmMain->UpdateFace();
}

} // namespace vx
