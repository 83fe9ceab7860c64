/*
 * Moves values between the controls of an ad dialog and the stored text of its columns, led by the
 * column descriptors. columnValue reads the controls and setColumnValue writes them, both
 * switching on the same codec, so a format changed in one has to change in the other. Loading a
 * row, filling the contacts and resetting the form mostly end in setColumnValue. A list that
 * depends on another is refilled by SetMarks from the parent's selected item, so the parent has to
 * be set first; this is why loading and resetting run over the columns more than once.
 */
#include "adforms/common/AdDialog.h"
#include "adforms/common/AdDialogShared.h"

#include "adforms/common/InputHelpers.h"
#include "adforms/common/PhotoList.h"
#include "mainwindow/Settings.h"
#include "mainwindow/Users.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "sections/DM.h"
#include "sections/Filters.h"
#include "sections/Records.h"
#include "sections/SData2.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace vx {

using namespace addialog;

namespace {

// The role lies above Qt::UserRole, clear of Qt's own. setColumnValue marks such an item with it,
// and ClearNoticeForm finds the item by it for removal.
constexpr int kStoredOnlyRole = 0x0107; // an item only a stored text put in

} // namespace

// ---- values -----------------------------------------------------------------------

QString TAdDialog::columnValue(const ColumnDesc& c) const
{
    const QString first = c.controls.value(0);
    QString v;
    // When the hook returns true its value is final: the trimming, pipe and empty-value steps at
    // the end are skipped for it.
    if (saveColumn(c, v))
        return v;
    switch (c.codec) {
    case Codec::Text:
        if (auto* e = edit(first))
            v = e->text();
        break;
    case Codec::Memo:
        // Here the line break stands between lines, in MemoLines after each one: "a" and "b" give
        // "a\r\nb" here and "a\r\nb\r\n" there. memoLines has already dropped one empty last line.
        v = memoLines(memo(first)).join(kCrLf);
        break;
    case Codec::MemoLines:
        for (const QString& line : memoLines(memo(first)))
            v += line + kCrLf;
        break;
    case Codec::Id:
        if (auto* b = combo(first); b && b->currentIndex() >= 0)
            v = b->itemData(b->currentIndex(), IdRole).toString();
        break;
    case Codec::EnumId:
        v = QString::number(ComboSelectedId(combo(first)));
        break;
    case Codec::Position: {
        const int i = combo(first) ? combo(first)->currentIndex() : -1;
        // Positions below minPosition count as no choice. With minPosition 1 both an empty
        // selection (-1) and item 0 store c.none, while item 2 stores "2".
        v = i < c.minPosition ? c.none : QString::number(i);
        break;
    }
    case Codec::PositionPlusOne:
        // No selection stores "0" and the first item "1", so a missing combo box also reads as
        // "0".
        v = QString::number((combo(first) ? combo(first)->currentIndex() : -1) + 1);
        break;
    case Codec::ShownText:
        if (auto* b = combo(first))
            v = b->currentText();
        break;
    case Codec::Choice:
        // The first checked box in descriptor order wins. isEnabledTo(this) passes over a box
        // disabled by itself or by a container inside the dialog, but ignores whether the dialog
        // as a whole is disabled.
        v = c.none;
        for (const QString& n : c.controls)
            if (auto* b = box(n); b && b->isChecked() && b->isEnabledTo(this)) {
                v = descOf(n)->value;
                break;
            }
        break;
    case Codec::RadioTag: {
        QList<QWidget*> boxes;
        for (const QString& n : c.controls)
            boxes << control(n);
        v = QString::number(GetRadioTag(boxes));
        break;
    }
    case Codec::BitSum: {
        // The bits are added, not or-ed, so they have to be distinct for the sum to be read back.
        // Boxes with bits 1, 2 and 8, the first and last checked, give "9".
        qint64 sum = 0;
        for (const QString& n : c.controls)
            if (auto* b = box(n); b && b->isChecked())
                sum += descOf(n)->bit;
        v = QString::number(sum);
        break;
    }
    case Codec::Photos:
        if (m_photoBlock)
            v = m_photoBlock->GetPathString();
        break;
    case Codec::Video:
        v = GetEditTextByName(this, QStringLiteral("fVideo"));
        break;
    case Codec::Fixed:
        v = c.value;
        break;
    case Codec::ProgramId:
        v = GetProgramId();
        break;
    case Codec::Integer:
        v = QString::number(StoredInt(edit(first) ? edit(first)->text() : QString(), 0));
        break;
    case Codec::Joined: {
        // Empty parts keep their place: "a" and an empty text with separator ";" give "a;". If all
        // parts are empty the value stays empty instead of a bare separator, so c.empty can still
        // replace it.
        QStringList parts;
        bool any = false;
        for (const QString& n : c.controls) {
            parts << textOf(n);
            any = any || !parts.last().isEmpty();
        }
        if (any)
            v = parts.join(c.separator);
        break;
    }
    case Codec::ValueList:
        if (auto* b = combo(first))
            v = NTCBListToReal(b->currentText(), c.valueList);
        break;
    case Codec::Composed:
        if (c.compose)
            v = c.compose(*this);
        break;
    }
    // Trimming comes before the empty test, so a text of blanks alone also turns into c.empty.
    // Pipes are replaced after trimming, so a leading "|" leaves a leading blank.
    if (c.trim)
        v = v.trimmed();
    if (c.pipeToBlank)
        v.replace(QLatin1Char('|'), QLatin1Char(' '));
    if (v.isEmpty() && !c.empty.isEmpty())
        v = c.empty;
    return v;
}

void TAdDialog::clearGroup(const QString& group)
{
    auto it = m_groups.find(group);
    if (it == m_groups.end())
        return;
    // An exclusive QButtonGroup does not let its checked button be unchecked, so exclusivity is
    // switched off for the loop and then put back to what it was.
    QButtonGroup* g = it->second;
    const bool exclusive = g->exclusive();
    g->setExclusive(false);
    for (QAbstractButton* b : g->buttons())
        b->setChecked(false);
    g->setExclusive(exclusive);
}

void TAdDialog::setColumnValue(const ColumnDesc& c, const QString& value)
{
    // The scope lasts until the method returns and so covers the restore hook too. Scopes can
    // nest: FillContactPage already holds one when it calls here.
    const FillScope filling(m_fillDepth);
    const QString first = c.controls.value(0);
    // Grouped boxes go through clearGroup, as setChecked(false) alone would not release the
    // checked one of an exclusive group. This clears the whole group, including members that the
    // column does not list.
    auto uncheckAll = [&] {
        for (const QString& n : c.controls) {
            const ControlDesc* s = descOf(n);
            if (s && !s->group.isEmpty())
                clearGroup(s->group);
            else if (auto* b = box(n))
                b->setChecked(false);
        }
    };
    switch (c.codec) {
    case Codec::Text:
    case Codec::Integer:
        if (auto* e = edit(first))
            e->setText(value);
        break;
    case Codec::Memo:
    case Codec::MemoLines:
        if (auto* m = memo(first)) {
            QString t = value;
            // The pairs have to go first; replacing single "\r" before them would turn one stored
            // line break into two.
            t.replace(kCrLf, QStringLiteral("\n"));
            t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            m->setPlainText(t);
        }
        break;
    case Codec::Id:
        if (auto* b = combo(first)) {
            // The exact text is tried first. Only with firstWhenNone does the search go on, to the
            // value read as a number and then to the first item; otherwise an unknown id leaves
            // nothing selected.
            int i = IndexOfListId(b, value);
            if (i < 0 && c.firstWhenNone && b->count() > 0)
                i = IndexOfListId(b, QString::number(StoredInt(value, 0)));
            if (i < 0 && c.firstWhenNone && b->count() > 0)
                i = 0;
            // Qt sends no currentIndexChanged for an unchanged index, so the dependent lists are
            // refilled by hand in that case.
            const bool same = b->currentIndex() == i;
            b->setCurrentIndex(i);
            if (same) // the models follow the maker even when it did not change
                for (const ControlDesc& d : m_desc.controls)
                    if (d.dependsOn == first)
                        SetMarks(d.name);
        }
        break;
    case Codec::EnumId:
        if (auto* b = combo(first)) {
            const int id = StoredInt(value, c.firstWhenNone ? 0 : -1);
            int found = -1;
            for (int i = 0; i < b->count() && found < 0; ++i) {
                // The type is tested before the value is taken, because QVariant hands back a
                // default-built TDataEnum for other data and its Id could match by chance.
                const QVariant d = b->itemData(i);
                if (d.typeId() == qMetaTypeId<TDataEnum>() && d.value<TDataEnum>().Id == id)
                    found = i;
            }
            if (found < 0 && c.firstWhenNone && b->count() > 0)
                found = 0;
            b->setCurrentIndex(found);
        }
        break;
    case Codec::Position:
    case Codec::PositionPlusOne:
        if (auto* b = combo(first)) {
            // A stored value that is no number reads as nothing chosen.
            int i = StoredInt(value, 0) - (c.codec == Codec::PositionPlusOne ? 1 : 0);
            // A position past the end selects nothing. With 5 items under PositionPlusOne, "3"
            // selects index 2, while "6" becomes 5 and then -1; "0" becomes -1 directly.
            if (i >= b->count())
                i = -1;
            b->setCurrentIndex(std::max(-1, i));
            if (i < 0 && b->isEditable())
                b->setEditText(QString());
        }
        break;
    case Codec::ShownText:
        if (auto* b = combo(first)) {
            const ControlDesc* s = descOf(first);
            // The years are rebuilt before the search, which also drops an item that an earlier
            // stored text added to this list.
            if (s && s->yearItems)
                FillYears(first);
            int i = b->findText(value, Qt::MatchExactly);
            // This comes before the firstWhenNone step, so an unknown text is kept as an item of
            // its own and not replaced by the first one. A year such as "1965", older than
            // FillYears offers, gets in this way.
            if (i < 0 && c.keepStoredText && !value.isEmpty()) {
                i = b->count();
                b->addItem(value);
                b->setItemData(i, true, kStoredOnlyRole);
            }
            if (i < 0 && c.firstWhenNone && b->count() > 0)
                i = 0;
            b->setCurrentIndex(i);
            if (i < 0 && b->isEditable())
                b->setEditText(QString());
        }
        break;
    case Codec::Choice: {
        uncheckAll();
        // A value that no control carries falls back to c.otherwise; if that names no box, all
        // stay unchecked. If two controls carry the same value, the later one is checked.
        QString target = c.otherwise;
        for (const QString& n : c.controls)
            if (const ControlDesc* s = descOf(n); s && s->value == value)
                target = n;
        if (auto* b = box(target))
            b->setChecked(true);
        break;
    }
    case Codec::RadioTag: {
        uncheckAll();
        QList<QWidget*> boxes;
        for (const QString& n : c.controls)
            boxes << control(n);
        SetRadioByTag(boxes, value);
        break;
    }
    case Codec::BitSum: {
        bool ok = false;
        // Text that is no number counts as 0. The value 9 over bits 1, 2 and 8 checks the first
        // and third box; a control whose mask has several bits needs all of them set.
        qint64 bits = value.trimmed().toLongLong(&ok);
        if (!ok)
            bits = 0;
        for (const QString& n : c.controls)
            if (auto* b = box(n)) {
                const qint64 bit = descOf(n)->bit;
                b->setChecked((bits & bit) == bit);
            }
        break;
    }
    case Codec::Video:
        SetEditTextByName(this, QStringLiteral("fVideo"), value);
        break;
    case Codec::Joined: {
        // One part per control, the last one keeping the rest.
        QStringList parts = value.split(c.separator);
        for (qsizetype i = 0; i < c.controls.size(); ++i) {
            // With separator ";" and three controls, "a;b;c;d" gives "a", "b" and "c;d", so a
            // separator typed into the last field survives. Missing parts come out as empty text
            // and overwrite what the field held.
            const QString part = i + 1 < c.controls.size() ? parts.value(i) : parts.mid(i).join(c.separator);
            if (auto* e = edit(c.controls[i]))
                e->setText(part);
            else if (auto* m = memo(c.controls[i]))
                m->setPlainText(QString(part).replace(kCrLf, QStringLiteral("\n")));
        }
        break;
    }
    case Codec::ValueList:
        // The record layer stores values trimmed (" - " comes back as "-").
        if (auto* b = combo(first))
            b->setCurrentIndex(b->findText(NTCBRealToList(value, c.valueList), Qt::MatchExactly));
        break;
    case Codec::Composed:
        if (c.restore)
            c.restore(*this, value);
        break;
    // Nothing is written for these. Photos are emptied through m_photoBlock in ClearNoticeForm,
    // and the other two values come from the descriptor and from GetProgramId when they are read.
    case Codec::Photos:
    case Codec::Fixed:
    case Codec::ProgramId:
        break;
    }
}

void TAdDialog::FillYears(const QString& list)
{
    QComboBox* b = combo(list);
    if (!b)
        return;
    // Without the blocker, clearing and refilling would report index changes that no user made.
    QSignalBlocker block(b);
    b->clear();
    if (const ControlDesc* s = descOf(list); s && !s->leadText.isEmpty())
        b->addItem(s->leadText);
    // Newest first: a clock in 2024 gives 55 items, 2024 down to 1970.
    for (int year = clock().now().date().year(); year >= 1970; --year)
        b->addItem(QString::number(year));
    // Qt selects the first item added to an empty combo box, so the selection is taken back.
    // Callers choose an item afterwards.
    b->setCurrentIndex(-1);
}

// Refills a dependent list from the selected item of its parent. False means that a combo box is
// missing or the parent has no selection, in which case the list is left empty; true also covers a
// refill without a data module, which leaves at most the lead item.
bool TAdDialog::SetMarks(const QString& list)
{
    const ControlDesc* s = descOf(list);
    QComboBox* marks = combo(list);
    QComboBox* parent = s ? combo(s->dependsOn) : nullptr;
    if (!marks || !parent)
        return false;
    QSignalBlocker block(marks);
    marks->clear();
    // A pick list with a placeholder shows it until the user picks an item.
    const bool placeholder = s->kind == CtlKind::PickList && !s->placeholder.isEmpty();
    // Set already here so that the text also shows when the parent has no selection. Filling the
    // list and setting its index can overwrite it, hence the second call at the end.
    if (placeholder)
        marks->setEditText(s->placeholder);
    if (parent->currentIndex() < 0)
        return false;
    // A leading item ("Не имеет значения") stands before the rows.
    if (!s->leadText.isEmpty())
        AddListItem(marks, s->leadText, s->leadId);
    const QString id = parent->itemData(parent->currentIndex(), IdRole).toString();
    if (!DtModMain())
        return true;
    QuerySlot& slot = DtModMain()->SQ1;
    slot.open(s->dependentSql.arg(id));
    if (slot.clientSet().Active()) {
        const Rows& rows = slot.clientSet().rows();
        const int name = rows.columnIndex(QStringLiteral("NAME"));
        const int rid = rows.columnIndex(QStringLiteral("id"));
        // Each item carries its id and its reference object, as the loaded lists do.
        for (const auto& r : rows.data)
            AddListItem(marks, UnicodeToStr(Field(r.value(name)).asString()), Field(r.value(rid)).asString());
    }
    if (!s->noRowsText.isEmpty()) {
        // The lead item does not count as a row, so with one the list is "empty" at a count of 1.
        // The notice then replaces the lead item too and the list is disabled; the next refill
        // that finds rows enables it again.
        const bool none = marks->count() == (s->leadText.isEmpty() ? 0 : 1);
        if (none) {
            marks->clear();
            marks->addItem(s->noRowsText);
        }
        marks->setEnabled(!none);
    }
    // Item 0 is the lead item where there is one, otherwise the first row.
    marks->setCurrentIndex(marks->count() > 0 && !placeholder ? 0 : -1);
    if (placeholder)
        marks->setEditText(s->placeholder);
    return true;
}

// ---- openers --------------------------------------------------------------------------

void TAdDialog::LoadFromRow()
{
    m_ready = false; // the dialog sets it once it is shown
    // Columns are loaded in descriptor order. A value set in a dependent list before its parent
    // would be lost when the parent refills that list; such columns belong in the loadLast pass.
    for (const ColumnDesc& c : m_desc.columns) {
        if (c.loadLast || c.column.isEmpty() || !c.load || c.codec == Codec::Photos || c.codec == Codec::Video || c.codec == Codec::Fixed
            || c.codec == Codec::ProgramId)
            continue;
        QString v;
        GetCurrentRowField(m_desc.section, c.column, v);
        // A hook that returns true has placed the value itself, but the firstWhenNone fallback
        // below still applies to its list.
        if (!loadColumn(c, v))
            setColumnValue(c, v);
        if (QComboBox* list = combo(c.controls.value(0)); c.firstWhenNone && list && list->currentIndex() < 0)
            list->setCurrentIndex(list->count() > 0 ? 0 : -1);
    }
    // Then the columns whose values need the lists the others filled.
    for (const ColumnDesc& c : m_desc.columns)
        if (c.loadLast && !c.column.isEmpty() && c.load) {
            QString v;
            GetCurrentRowField(m_desc.section, c.column, v);
            if (!loadColumn(c, v))
                setColumnValue(c, v);
        }
}

void TAdDialog::FillContactsFromSettings(bool withTown)
{
    // A dialog's own prefill replaces the standard one entirely. It gets a fill scope here, while
    // FillContactPage opens its own.
    if (m_desc.contactPrefill) {
        const FillScope filling(m_fillDepth);
        m_desc.contactPrefill(*this);
    } else {
        FillContactPage(m_desc.contactsSection);
    }
    // The town is set after either prefill. A remembered town that is not in the list leaves
    // nothing selected.
    if (auto* town = combo(QStringLiteral("CBTown")); town && withTown)
        town->setCurrentIndex(
            town->findText(InfoGet(QStringLiteral("Common"), QStringLiteral("last_town"), QStringLiteral("Владивосток"))));
}

void TAdDialog::FillContactPage(const QString& section, const ContactFill& how)
{
    const FillScope filling(m_fillDepth);
    auto* privatePerson = box(QStringLiteral("chk_private"));
    // If the settings file has the section, its values fill the page and the method returns; the
    // COMMON values further down serve only when it is absent.
    if (IniFile(SettingsFilePath()).sectionExists(section)) {
        // Checked before the stored values are read, so that a stored choice can still override
        // it.
        if (how.privateFirst && privatePerson)
            privatePerson->setChecked(true);
        for (const ColumnDesc& c : m_desc.columns)
            for (const SettingDesc& s : c.settings) {
                // The descriptors name the dialog's own contacts section, but the value is read
                // from the section passed in. A caller can thus fill the page from another section
                // that uses the same keys.
                if (s.section.compare(m_desc.contactsSection, Qt::CaseInsensitive) != 0)
                    continue;
                const QString v = InfoGet(section, s.key, QString());
                // setColumnValue is avoided for choices because it would uncheck all boxes first
                // and fall back to c.otherwise on an unknown value.
                if (c.codec == Codec::Choice) {
                    // Only a known value changes the boxes.
                    for (const QString& n : c.controls)
                        if (descOf(n) && descOf(n)->value == v)
                            if (auto* b = box(n))
                                b->setChecked(true);
                } else {
                    // The default is empty, so a missing key empties the field.
                    setColumnValue(c, v);
                }
            }
        return;
    }
    const QString common = QStringLiteral("COMMON");
    // Looks for a line edit first and then for a memo; a name that is neither in this dialog is
    // passed over.
    auto set = [this](const char* name, const QString& text) {
        if (auto* e = edit(QString::fromLatin1(name)))
            e->setText(text);
        else if (auto* m = memo(QString::fromLatin1(name)))
            m->setPlainText(QString(text).replace(kCrLf, QStringLiteral("\n")));
    };
    set("edtnew_maincontact", InfoGet(common, QStringLiteral("CL_NAME"), QString()));
    set("edtnew_contact_phone", InfoGet(common, QStringLiteral("CL_MAINNAME"), QString()));
    set("edtnew_contact_email", InfoGet(common, QStringLiteral("CL_EMAIL"), QString()));
    set("memnew_contact", InfoGet(common, QStringLiteral("CL_REM"), QString()));
    // These three have no COMMON value here, so they are emptied unless the caller wants to keep
    // them.
    if (!how.keepWebOnCommon)
        for (const char* n : {"edtnew_contact_web", "edtnew_contact_icq", "edtnew_contact_skype"})
            set(n, QString());
    if (privatePerson)
        privatePerson->setChecked(true);
}

// ---- reset ----------------------------------------------------------------------------

void TAdDialog::resetColumn(const ColumnDesc& c)
{
    const QString first = c.controls.value(0);
    QComboBox* list = combo(first);
    // Brings any index into range. With 3 items, 5 or -1 selects the first item under
    // firstWhenNone and nothing otherwise.
    auto select = [list, &c](int i) {
        if (list)
            list->setCurrentIndex(i >= 0 && i < list->count() ? i : (c.firstWhenNone && list->count() > 0 ? 0 : -1));
    };
    switch (c.reset.kind) {
    case ResetKind::Keep:
        return;
    case ResetKind::Clear: {
        const ControlDesc* s = descOf(first);
        if (list && s && s->kind == CtlKind::PickList) {
            // Stepping to item 0 and then to -1 makes the index change even if nothing was
            // selected before, so a filled list reports the change.
            if (s->yearItems)
                FillYears(first);
            else
                list->setCurrentIndex(list->count() > 0 ? 0 : -1);
            list->setCurrentIndex(-1);
            // The placeholder is written last, as a change of index replaces the edit text.
            list->setEditText(s->placeholder);
        } else if (c.codec == Codec::Choice || c.codec == Codec::RadioTag || c.codec == Codec::BitSum) {
            // Unchecks directly, since setColumnValue with an empty text would check the
            // c.otherwise box of a choice.
            for (const QString& n : c.controls) {
                const ControlDesc* cs = descOf(n);
                if (cs && !cs->group.isEmpty())
                    clearGroup(cs->group);
                else if (auto* b = box(n))
                    b->setChecked(false);
            }
        } else if (c.codec == Codec::Video) {
            SetEditTextByName(this, QStringLiteral("fVideo"), QString());
        } else if (list) {
            // Goes past setColumnValue, which could select the first item under firstWhenNone.
            list->setCurrentIndex(-1);
        } else {
            setColumnValue(c, QString());
        }
        return;
    }
    case ResetKind::Text:
        setColumnValue(c, c.reset.value);
        return;
    case ResetKind::Index:
        select(c.reset.fallback);
        return;
    case ResetKind::CurrentYear:
        FillYears(first);
        // Item 0 is the current year only if the list has no lead text; otherwise the lead text is
        // selected.
        select(0);
        return;
    case ResetKind::Id: {
        const int i = IndexOfListId(list, c.reset.value);
        select(i >= 0 ? i : c.reset.fallback);
        return;
    }
    case ResetKind::Setting:
        // Only the first setting marked readOnReset is used. If there is none, the column stays as
        // it is.
        for (const SettingDesc& s : c.settings) {
            if (!s.readOnReset)
                continue;
            const QString v = InfoGet(s.section, s.key, s.def);
            if (s.what == Remember::Flag) {
                if (QAbstractButton* b = box(first))
                    b->setChecked(StoredInt(v, 0) != 0);
            } else if (s.what == Remember::Index) {
                // A missing key keeps the present selection, and only a list without one moves to
                // its first item.
                if (c.reset.keepWithoutKey && !InfoExists(s.section, s.key)) {
                    if (list && list->currentIndex() < 0 && list->count() > 0)
                        list->setCurrentIndex(0);
                    return;
                }
                // A stored text that is no number falls back to the setting's default, and to 0 if
                // that is none either. Stored 7 in a list of 4 selects c.reset.fallback with
                // fallbackOnBadIndex; without it, select settles the bad index by firstWhenNone.
                const int i = StoredInt(v, StoredInt(s.def, 0));
                const bool bad = !list || i < 0 || i >= list->count();
                select(bad && c.reset.fallbackOnBadIndex ? c.reset.fallback : i);
            } else if (s.what == Remember::Text) {
                // A remembered text that is no longer in the list selects the first item.
                const int i = list ? list->findText(v, Qt::MatchExactly) : -1;
                select(i >= 0 ? i : 0);
            } else if (c.codec == Codec::BitSum && StoredInt(v, 0) <= 0) {
                // Only a remembered sum above 0 checks boxes.
                setColumnValue(c, QStringLiteral("0"));
            } else {
                setColumnValue(c, v);
            }
            return;
        }
        return;
    }
}

void TAdDialog::ClearNoticeForm()
{
    m_ready = false;
    // The items an edited ad's stored texts put in go again.
    for (const ColumnDesc& c : m_desc.columns)
        if (QComboBox* list = combo(c.controls.value(0)); c.keepStoredText && list) {
            QSignalBlocker block(list);
            // Runs backwards so that a removal does not shift the items still to be looked at.
            for (int i = list->count() - 1; i >= 0; --i)
                if (list->itemData(i, kStoredOnlyRole).toBool())
                    list->removeItem(i);
        }
    if (m_photoBlock && !m_desc.resetKeepsPhotos)
        m_photoBlock->ClearAllBoxes();
    // Dependent lists are reset here against their old items, which is why they get a second reset
    // once SetMarks has refilled them.
    for (const ColumnDesc& c : m_desc.columns)
        resetColumn(c);
    // The model lists follow the makers the reset picked.
    for (const ControlDesc& d : m_desc.controls)
        if (!d.dependsOn.isEmpty())
            SetMarks(d.name);
    // A dependent list's own default (a remembered position) applies to the
    // items of the parent the reset picked.
    for (const ColumnDesc& c : m_desc.columns)
        if (const ControlDesc* s = descOf(c.controls.value(0));
            s && !s->dependsOn.isEmpty() && c.reset.kind != ResetKind::Keep)
            resetColumn(c);
    // Runs after both reset passes, so its changes are not overwritten, and while m_ready is still
    // false.
    afterReset();
    m_ready = true;
}

} // namespace vx
