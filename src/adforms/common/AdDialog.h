#pragma once
// The ad dialogs of the vehicle sections run on one engine. A dialog (one
// section, new or edit) is described as data: its pages and controls, the
// columns it stores and how each value goes from the controls to the column
// and back, the settings keys it remembers, what its reset puts back, and its
// ordered checks. TAdDialog builds the window from that description and runs
// it; a section's dialog class only adds hooks for what really differs.
//
// Declaring a dialog: fill a DialogDesc (see FormNewAuto.cpp), derive from
// TAdDialog when a hook is needed, and add the window to the window table.
// Reference lists name the loader step that fills them (HandBooks.h).
#include "adforms/common/HandBooks.h"
#include "platform/LazyWindow.h"

#include <QDialog>
#include <array>
#include <QList>
#include <QMargins>
#include <QSize>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;

namespace vx {

class TErrorBox;
class TPhotoList;
class TAdDialog;
struct AdRows;

enum class AdMode { New, Edit };

// The room every ad dialog fits in with its window frame: a 1366 x 768
// screen above a 40-pixel task bar, and what a window manager's title bar
// and borders add round a dialog.
constexpr QSize AdDialogWorkArea {1366, 728};
constexpr QMargins AdDialogFrame {8, 32, 8, 8};

// ---- Controls -------------------------------------------------------------

enum class CtlKind {
    Edit,      // one-line edit
    Memo,      // several lines; Enter saves, Ctrl+Enter breaks the line
    RefList,   // reference list; every item carries its reference id (IdRole)
    EnumList,  // reference list; every item carries a TDataEnum
    FixedList, // the items of ControlDesc::items
    PickList,  // box with an edit part that refuses typing, showing a placeholder
               // when nothing is picked; items fixed or the years (yearItems)
    Check,     // check box
    Radio,     // radio box of the exclusive group ControlDesc::group
    PairCheck, // check box of the exclusive group ControlDesc::group
    Label,     // a text of the page (notes)
    Photos,    // the photo block's first row, its add button and its caption
};

// Keys a field accepts (the dialog filters them before the control).
enum class KeyFilter {
    None,
    NoPipe,          // "|" refused
    Digits,          // only "0" to "9" (Backspace and Esc pass)
    Decimal,         // digits and ","; a typed "." becomes ","
    DecimalOneComma, // as Decimal, and a second "," is refused
    DigitsComma,     // digits and ","; a "." stays refused
};

// The keyboard layout a list puts on when it takes a key (before the
// first-letter jump); Keep: the list only refuses typing.
enum class KbLayout { Keep, Russian, NotRussian };

struct ControlDesc {
    QString name;        // objectName
    CtlKind kind = CtlKind::Edit;
    QString page;        // objectName of its tab page
    int column = 0;      // 0 left, 1 right; placed below the previous control of that column
    bool sameRow = false;// beside the previous control instead of below it
    QString caption;     // caption label text; empty: none
    QString captionName; // caption label objectName (default "lbl" + name)
    QString text;        // box or label text
    int width = 0;       // control width (0: the column's field width)
    int lines = 1;       // height in rows (memos, option grids; a label of more rows wraps its words)
    int maxLength = 0;
    KeyFilter filter = KeyFilter::None;
    KbLayout layout = KbLayout::Keep;
    QStringList items;   // FixedList / PickList
    bool yearItems = false; // list of the years, current year down to 1970
    QString placeholder; // PickList: the text shown with nothing picked, also after a refill of a dependent list
    QString group;       // Radio / PairCheck
    int tag = 0;         // "Tag" property
    QString value;       // Choice codec: the column value this box stands for
    qint64 bit = 0;      // BitSum codec
    QString hint;        // tool tip
    bool preview = false;    // live preview of its text while edited
    QString previewCurrency; // a price: the currency list that ends its preview
    QString dependsOn;   // RefList refilled when this list changes ...
    QString dependentSql;// ... with this SELECT ("%1" = parent id): id, NAME
    int handbookStep = 0;// loader step filling the list (0: none)
    // After loading: "" the first item, "-" none, else the last item of that
    // text (first when none). A list left without an item by "-" empties the
    // lists that follow it; only a pick is guarded.
    QString handbookPick;
    // A loaded list's first item before the rows ("<Нет в списке>", "-1");
    // in a year list, the item before the years ("-").
    QString leadText, leadId;
    // A dependent list whose parent has no rows shows only this item,
    // selected and without an id, and is disabled ("<нет значений>").
    QString noRowsText;
    bool hidden = false; // laid out but not shown
    QString enabledWhile;// enabled only while this check box is checked
    bool ownKeys = false;// a list whose own type-ahead also takes a typed key (after the jump; not a refused "|")
    // A list with an edit part that takes typed text: the beginning of an
    // item proposes its rest; the save takes the item the text names (case
    // aside), and a text naming none stays for the checks to refuse.
    bool typedText = false;
    // A list that drops down when it gets the focus (the mouse, Tab, a failed
    // check giving it the focus), not when its own drop-down closes or the
    // dialog comes back active.
    bool opensOnEntry = false;
};

// ---- Columns --------------------------------------------------------------

enum class Codec {
    Text,            // the edit's text
    Memo,            // the memo's text, lines joined by CR LF
    MemoLines,       // every line of the memo followed by CR LF
    Id,              // RefList: the picked item's reference id
    EnumId,          // EnumList: ComboSelectedId
    Position,        // list position; `none` when below `minPosition`
    PositionPlusOne, // list position + 1
    ShownText,       // the text the list shows
    Choice,          // boxes: the value of the checked box, `none` when none (a disabled box counts as unchecked)
    RadioTag,        // presence boxes: GetRadioTag / SetRadioByTag
    BitSum,          // option boxes: the sum of the bits of the checked boxes
    Photos,          // the photo block's list
    Video,           // the photo block's video link
    Fixed,           // `value`
    ProgramId,       // GetProgramId
    Integer,         // the edit's text read as a whole number (0 when none), written back as text
    Joined,          // the texts of the controls joined by `separator`; empty when every one is
    ValueList,       // a list of a value list (Filters.h): the stored value of the shown text,
                     // read back as the item of that value (compared trimmed); ColumnDesc::valueList
    Composed,        // ColumnDesc::compose gives the value, ColumnDesc::restore puts it back
};

enum class When {
    Always,
    NotEmpty, // only when the value is not empty
    Selected, // only while its list is enabled and has an item chosen
};

// What a settings key keeps of a column.
enum class Remember {
    None,
    Index, // the list position
    Text,  // the text the list shows
    Value, // the column value
    Flag,  // a check box: "-1" checked, "0" not; any number but 0 checks it again
};

struct SettingDesc {
    QString section, key;
    Remember what = Remember::None;
    QString def;           // read on reset with this default
    bool readOnReset = true;
    bool writeOnSave = true;
    QString control;       // keeps the text of this control of the column instead
};

enum class ResetKind {
    Keep,    // the reset leaves it (contacts)
    Clear,   // edits emptied, boxes cleared, lists show their placeholder
    Text,    // ResetDesc::value
    Index,   // list position ResetDesc::fallback
    Id,      // the item with reference id ResetDesc::value, else position fallback
    Setting, // from the column's settings key
    CurrentYear, // the years refilled, the current one chosen
};

struct ResetDesc {
    ResetKind kind = ResetKind::Keep;
    QString value;
    int fallback = 0;
    // Setting of a list position: a remembered position the list does not
    // have selects position `fallback` instead of nothing.
    bool fallbackOnBadIndex = false;
    // Setting of a list position: while the settings lack the key the list
    // keeps its item (the first when it has none).
    bool keepWithoutKey = false;
};

struct ColumnDesc {
    QString column;         // empty: a list kept only in the settings (reset and remembered, not stored)
    QStringList controls;   // the controls holding its value
    Codec codec = Codec::Text;
    When when = When::Always;
    bool bare = false;      // written without double quotes
    bool pipeToBlank = false; // "|" replaced by a blank (contact texts)
    bool trim = false;
    QString empty;          // written for an empty text
    QString none;           // Choice / Position: nothing chosen
    int minPosition = 0;    // Position: positions below it count as none
    QString otherwise;      // Choice: the box a stored value of no box checks
    QString value;          // Fixed
    QString separator;      // Joined
    int valueList = 0;      // ValueList: the number of the value list
    bool load = true;       // read back by the edit opener
    // Id / EnumId / ShownText lists: a stored value that names no item (an
    // id that is no number reads as 0), or a remembered position past the
    // end, selects the first item instead of none.
    bool firstWhenNone = false;
    // ShownText: a stored text the list lacks (a year outside the year list)
    // is shown as an item of its own until the next reset, so that an
    // unchanged save stores it again.
    bool keepStoredText = false;
    // Read back after every other column: its value needs the lists those
    // fill (the sizes of the stored tyre category).
    bool loadLast = false;
    // Composed: a value made of several controls in a way no codec says (a
    // tyre size of three lists and a suffix).
    std::function<QString(const TAdDialog&)> compose;
    std::function<void(TAdDialog&, const QString&)> restore;
    QList<SettingDesc> settings;
    ResetDesc reset;
};

// ---- Checks ---------------------------------------------------------------

struct RuleDesc {
    QString word;    // "null", "not_int", "bigger_than=10000" ...
    QString message;
    bool group = false;
};

struct CheckDesc {
    QString control;
    QString signLabel; // caption label getting the red sign; empty: none
    QString sign;      // "*", "**"
    int group = 0;
    bool byName = false; // created at run time: found by name on the first page
    QList<RuleDesc> rules;
};

// ---- Dialog ---------------------------------------------------------------

// The edit save's refusal when a list is empty (the models of a maker).
struct ListGuard {
    QString list;
    QString message;
};

struct PageDesc {
    QString name;
    QString caption;
};

struct DialogDesc {
    QString window;      // objectName and window variable name
    AdMode mode = AdMode::New;
    int section = 0;
    QString title;
    QString pageControl;
    QList<PageDesc> pages;
    QString saveButton, saveCaption;
    QString cancelButton;
    QString cancelCaption = QStringLiteral("Отмена");
    QString resetButton;  // "Очистить форму"; shown in new dialogs only
    QString focusOnActivate;
    QString contactsSection; // new save: section of the remembered contacts
    // The new-ad opener's fill of the contact block; unset: from
    // "CONTACTS_<KEY>" when the settings have it, else the common contacts.
    std::function<void(TAdDialog&)> contactPrefill;
    bool resetClearsMarks = true; // "Очистить форму" also clears the marks of a failed check
    bool pipeRefused = false;     // "|" typed into any field is refused
    bool escCancelsAtOnce = false; // Esc cancels also while a field preview is shown
    // When not empty, Enter saves only in these fields; elsewhere it does
    // nothing (a memo breaks no line; Ctrl+Enter still does).
    QStringList enterSavesIn;
    // When not empty, Esc acts only in these fields (it hides a shown
    // preview, else cancels); elsewhere it does nothing and the dialog stays.
    QStringList escIn;
    // False: Esc only hides a shown preview; the dialog is left by its
    // buttons or its title bar, never by a key.
    bool escCancels = true;
    // Groups of boxes in which ticking one clears the others, while the
    // ticked one can be cleared again (no box need stay ticked).
    QStringList freeGroups;
    // The reset leaves the photo rows (and, with a Keep column, the link).
    bool resetKeepsPhotos = false;
    // Enter saves from any field; false: Enter does nothing (a memo breaks
    // its lines on Ctrl+Enter only).
    bool enterSaves = true;
    // False: a dialog of one page shows it as a panel, without its tab.
    bool tabsShown = true;
    ListGuard emptyListGuard;     // edit save: refused while this list is empty
    QSize size; // the least client size; the dialog is as large as its content needs
    // The photo block of the dialog (its own empty subclass of TPhotoList).
    std::function<TPhotoList*(QWidget* page)> photoBlock;
    QList<ControlDesc> controls;
    QList<ColumnDesc> columns; // in save order
    QList<CheckDesc> checks;   // in test order

    ControlDesc* control(const QString& name);
    ColumnDesc* column(const QString& name);
    CheckDesc* check(const QString& control);
    const ColumnDesc* column(const QString& name) const { return const_cast<DialogDesc*>(this)->column(name); }
    const CheckDesc* check(const QString& control) const { return const_cast<DialogDesc*>(this)->check(control); }
};

// ---- Writing the tables ---------------------------------------------------
// Short builders for the description tables:
//   Ctl("fVOLUME", CtlKind::Edit, "NoticeTS", 0, "Объем, cc:").max(9).keys(KeyFilter::Digits)
//   Col("volume", {"fVOLUME"}).notEmpty()
//   Chk("fVOLUME", {{"null", MsgRequired}, {"not_int", MsgIncorrectValue}}).signAt("lblfVOLUME")

struct Ctl : ControlDesc {
    Ctl(const QString& name_, CtlKind kind_, const QString& page_, int column_, const QString& caption_ = {})
    {
        name = name_;
        kind = kind_;
        page = page_;
        column = column_;
        caption = caption_;
    }
    Ctl& max(int n) { maxLength = n; return *this; }
    Ctl& keys(KeyFilter f) { filter = f; return *this; }
    Ctl& kb(KbLayout l) { layout = l; return *this; }
    Ctl& list(const QStringList& i) { items = i; return *this; }
    Ctl& beside(int w = 0) { sameRow = true; width = w; return *this; }
    Ctl& wide(int w) { width = w; return *this; }
    Ctl& rows(int n) { lines = n; return *this; }
    Ctl& says(const QString& t) { text = t; return *this; }
    Ctl& inGroup(const QString& g, const QString& v = {}) { group = g; value = v; return *this; }
    Ctl& tagged(int t) { tag = t; return *this; }
    Ctl& stands(const QString& v) { value = v; return *this; }
    Ctl& option(qint64 b) { bit = b; return *this; }
    Ctl& tip(const QString& h) { hint = h; return *this; }
    Ctl& previewed(const QString& currency = {}) { preview = true; previewCurrency = currency; return *this; }
    Ctl& loadedBy(int step, const QString& pick = {}) { handbookStep = step; handbookPick = pick; return *this; }
    Ctl& follows(const QString& parent, const QString& sql) { dependsOn = parent; dependentSql = sql; return *this; }
    Ctl& placeholderText(const QString& p) { placeholder = p; return *this; }
    Ctl& enabledWith(const QString& box) { enabledWhile = box; return *this; }
    Ctl& typeAhead() { ownKeys = true; return *this; }
    Ctl& editable() { typedText = true; return *this; }
    Ctl& dropsOnEntry() { opensOnEntry = true; return *this; }
    Ctl& years() { yearItems = true; return *this; }
    Ctl& captionObject(const QString& n) { captionName = n; return *this; }
    Ctl& invisible() { hidden = true; return *this; }
    // A reference list's leading item with its id, before the loaded rows
    // (or, for a dependent list, before the rows of the picked parent).
    Ctl& leading(const QString& t, const QString& id) { leadText = t; leadId = id; return *this; }
    Ctl& noRows(const QString& t) { noRowsText = t; return *this; }
};

struct Col : ColumnDesc {
    Col(const QString& column_, const QStringList& controls_, Codec codec_ = Codec::Text)
    {
        column = column_;
        controls = controls_;
        codec = codec_;
    }
    Col& notEmpty() { when = When::NotEmpty; return *this; }
    Col& whenSelected() { when = When::Selected; return *this; }
    Col& asIs() { bare = true; return *this; }
    Col& contactText() { pipeToBlank = true; return *this; }
    Col& trimmed() { trim = true; return *this; }
    Col& emptyAs(const QString& v) { empty = v; return *this; }
    Col& noneAs(const QString& v, int minPos = 0) { none = v; minPosition = minPos; return *this; }
    Col& elseBox(const QString& b) { otherwise = b; return *this; }
    Col& orFirst() { firstWhenNone = true; return *this; }
    Col& fixed(const QString& v) { codec = Codec::Fixed; value = v; load = false; return *this; }
    Col& remember(const QString& section, const QString& key, Remember what, const QString& def = {},
        bool readOnReset = true, bool writeOnSave = true)
    {
        settings << SettingDesc {section, key, what, def, readOnReset, writeOnSave, {}};
        return *this;
    }
    Col& joinedBy(const QString& s) { codec = Codec::Joined; separator = s; return *this; }
    Col& keepsStoredText() { keepStoredText = true; return *this; }
    Col& ofValueList(int n) { codec = Codec::ValueList; valueList = n; return *this; }
    // The new save remembers one control's text (read back by the opener's prefill).
    Col& rememberPart(const QString& section, const QString& key, const QString& control)
    {
        settings << SettingDesc {section, key, Remember::Value, {}, false, true, control};
        return *this;
    }
    Col& reset(ResetKind k, const QString& v = {}, int fallback = 0) { ColumnDesc::reset = {k, v, fallback}; return *this; }
    // The reset takes the remembered list position, `item` when the list has no such position.
    Col& resetOr(int item) { ColumnDesc::reset = {ResetKind::Setting, {}, item, true}; return *this; }
    // The reset takes the remembered list position; without the key the list keeps its item.
    Col& resetOrKeep() { ColumnDesc::reset = {ResetKind::Setting, {}, 0, false, true}; return *this; }
    Col& composedBy(std::function<QString(const TAdDialog&)> c, std::function<void(TAdDialog&, const QString&)> r)
    {
        codec = Codec::Composed;
        compose = std::move(c);
        restore = std::move(r);
        return *this;
    }
    Col& readLast() { loadLast = true; return *this; }
};

struct Chk : CheckDesc {
    Chk(const QString& control_, const QList<RuleDesc>& rules_, int group_ = 0)
    {
        control = control_;
        rules = rules_;
        group = group_;
    }
    Chk& signAt(const QString& label, const QString& s = QStringLiteral("*")) { signLabel = label; sign = s; return *this; }
    Chk& named() { byName = true; return *this; }
};

// How FillContactPage fills the contact page from the settings.
struct ContactFill {
    // "Частное лицо " is ticked before NCL_COMPANY is read, so that a
    // section without that key shows a private person.
    bool privateFirst = false;
    // The [COMMON] fallback leaves the web, ICQ and Skype editors as they are
    // (else they are emptied).
    bool keepWebOnCommon = false;
};

// The item data role of a reference list item's id.
constexpr int IdRole = 0x0101; // Qt::UserRole + 1

// The reference ids of a list's items, in item order.
QStringList ListIds(const QComboBox* list);
// The position of the item with that id: the last one when several, -1 when
// none (every item is searched).
int IndexOfListId(const QComboBox* list, const QString& id);
// Appends an item carrying its reference id as the loaded items do (the id
// and a TDataEnum): an item the program puts in for the time a dialog is
// shown, such as an edited ad's maker that the list no longer holds. Its
// position; -1 without a list.
int AddListItem(QComboBox* list, const QString& text, const QString& id);

// The waiting mark of an edited ad from its stored mark: sent ads ("1", "2")
// wait again as "update" or "update_photo"; a waiting update becomes
// "update_photo" when the photos changed; a new unsent ad stays "add".
struct PendingMark {
    std::optional<QString> localValue;
    std::optional<QString> localParam;
};
PendingMark EditPendingMark(const QString& storedValue, const QString& storedParam, bool photosChanged);

// A stored whole number ("3"); def for text that is none.
int StoredInt(const QString& text, int def);

// The reference lists a dialog of that description registers with the
// loader, without their list widgets and models hook: what the loader needs
// to know of a dialog not built yet.
QList<HandbookTarget> DialogHandbookLists(const DialogDesc& desc);

// Points a window variable at its window for as long as that window lives.
template <class T>
class WindowVariable {
public:
    WindowVariable(T*& variable, T* window)
        : m_plain(&variable)
        , m_window(window)
    {
        variable = window;
    }
    WindowVariable(LazyWindow<T>& variable, T* window)
        : m_lazy(&variable)
        , m_window(window)
    {
        variable = window;
    }
    ~WindowVariable()
    {
        if (m_plain && *m_plain == m_window)
            *m_plain = nullptr;
        if (m_lazy && m_lazy->created() == m_window)
            *m_lazy = nullptr;
    }
    WindowVariable(const WindowVariable&) = delete;
    WindowVariable& operator=(const WindowVariable&) = delete;

private:
    T** m_plain = nullptr;
    LazyWindow<T>* m_lazy = nullptr;
    T* m_window;
};

class TAdDialog : public QDialog {
    Q_OBJECT
public:
    TAdDialog(DialogDesc desc, QWidget* parent);
    // One window for both modes: the mode word the openers write ("add" or
    // "edit") picks, at each show, the description of that mode: the
    // caption, the save button's caption, whether "Очистить форму" shows,
    // the columns and the checks. Both descriptions hold the same controls.
    // In add mode the show resets the dialog and takes the contacts and the
    // town; in edit mode it fills the dialog from the selected ad, starting
    // from a reset one, so that nothing of an earlier ad stays.
    TAdDialog(DialogDesc addDesc, DialogDesc editDesc, const QString* modeWord, QWidget* parent);
    ~TAdDialog() override;

    const DialogDesc& desc() const { return m_desc; }
    int section() const { return m_desc.section; }
    AdMode mode() const { return m_desc.mode; }

    // True while the user works in the dialog; false while the program fills it.
    bool Ready() const { return m_ready; }
    void setReady(bool ready) { m_ready = ready; }

    // Controls by objectName.
    QWidget* control(const QString& name) const;
    QComboBox* combo(const QString& name) const;
    // The lists the reference loader fills.
    QList<QComboBox*> handbookLists() const;
    QLineEdit* edit(const QString& name) const;
    QPlainTextEdit* memo(const QString& name) const;
    QAbstractButton* box(const QString& name) const;
    QTabWidget* pageControl() const { return m_pages; }
    QWidget* page(const QString& name) const;
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* resetButton() const { return m_reset; }

    // Reference ids of a list (the parallel id array).
    QStringList ids(const QString& list) const;
    // The same, read whenever asked while the dialog lives (nothing after),
    // after `skip` empty entries: what the grid look-ups read.
    std::function<QStringList()> idSource(const QString& list, int skip = 0);

    // The column value the controls hold now, as it would be stored (without quotes).
    QString columnValue(const ColumnDesc& c) const;
    // Puts a stored value into the column's controls.
    void setColumnValue(const ColumnDesc& c, const QString& value);

    // The edit opener: every loadable column of the selected ad of the section.
    void LoadFromRow();
    // After the edit dialog closed (the edit opener).
    void EditClosed() { editClosed(); }
    // The new-ad opener: the contact block from "CONTACTS_<KEY>", else from
    // the common contacts; then, with withTown, the last town. The window of
    // both modes leaves the town to its reset, which takes the town column's
    // own default and the first item when the remembered town is not there.
    void FillContactsFromSettings(bool withTown = true);
    // The contact page alone, from the settings section `section` ("CONTACTS_"
    // and a section key; the keys are those the contact columns remember in
    // the description's contactsSection) when the settings file has it, else
    // from [COMMON] CL_NAME, CL_MAINNAME, CL_EMAIL, CL_REM with "Частное лицо "
    // ticked. A missing key reads as empty.
    void FillContactPage(const QString& section, const ContactFill& how = {});

    // Refills a dependent list (the models of the picked maker); false when
    // no maker is picked.
    bool SetMarks(const QString& list = QStringLiteral("CBMarks"));
    // Refills the year list from the current year down to 1970.
    void FillYears(const QString& list);
    // Puts every resettable field back (new dialogs).
    void ClearNoticeForm();

    // The save button: checks, then stores. True when stored.
    bool SaveClick();

    // Runs a user action of the dialog; a modal window shown meanwhile (a
    // message box, the file chooser, the photo viewer) activates the dialog
    // again when it closes: the first page is shown and its first field
    // gets the focus (FormActivate).
    void runAction(const std::function<void()>& action);

    // The last lists handed to the record operations (names, values).
    QString lastNames() const { return m_lastNames; }
    QString lastValues() const { return m_lastValues; }

    // The first-letter jump in a list.
    static void FireChar(QChar key, QComboBox* list);

    // The validation box and the photo block (the box exists while the dialog is shown).
    TErrorBox* ErrorBox() const { return m_errorBox.get(); }
    TPhotoList* photoBlock() const { return m_photoBlock; }
    // The text of the live preview shown by any dialog; empty when none is shown.
    static QString PreviewShown();

protected:
    // Hooks.
    virtual void afterReset() {}     // end of every reset
    virtual void beforeChecks() {}   // FormShow, before the checks are built
    // Edit save, after the lists are built: false stops the save (and closes).
    virtual bool editChecks() { return true; }
    virtual void formShown() {}
    // Edit opener: loads a column itself; false leaves it to the description.
    virtual bool loadColumn(const ColumnDesc&, const QString&) { return false; }
    // The edit dialog has closed.
    virtual void editClosed() {}
    // The save: puts a column's value itself; false leaves it to the description.
    virtual bool saveColumn(const ColumnDesc&, QString&) const { return false; }
    // After a store that succeeded (an add after its reset; an edit before it closes).
    virtual void stored() {}
    // A dialog that keeps something other than an ad saves here: a value
    // replaces the checks and the store of the record and is the save's
    // result (the validation box is ErrorBox()); none saves the ad.
    virtual std::optional<bool> ownSave() { return std::nullopt; }
    // Rows of another table that belong to the ad (AdRows, sections/Records.h), asked
    // for by every save once the checks passed: a new ad's are stored with
    // it, an edit's replace the ad's earlier ones, in the ad's transaction.
    // None by default (an empty table: no other table is touched).
    virtual AdRows storedRows() const;

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

public slots:
    void done(int result) override;

private:
    void build();
    void fitToContent(const std::map<QString, std::array<int, 3>>& ys, const std::map<QString, int>& rights);
    void buildControl(const ControlDesc& c, int x, int y, int fieldWidth);
    void FormShow();
    void takeMode();
    void FormActivate();
    void FormClose();
    void buildChecks();
    bool handleKey(QObject* watched, class QKeyEvent* key);
    void previewEnter(QWidget* field);
    void previewChange(QWidget* field);
    QString previewText(QWidget* field) const;
    void resetColumn(const ColumnDesc& c);
    bool buildLists(QString& names, QString& values, bool& photosChanged);
    bool collectLists(QString& names, QString& values, bool& photosChanged);
    bool saveNow();
    bool StoreNewNotice();
    bool StoreEditedNotice();
    void dropNewCopies();
    void clearGroup(const QString& group);
    const ControlDesc* descOf(const QString& name) const;
    QString keepLimit(QWidget* field, const QString& text, int limit, int* cursor);
    QString textOf(const QString& control) const;

    // Marks the program putting values in (the typing limits let them whole).
    struct FillScope {
        explicit FillScope(int& depth) : m_depth(depth) { ++m_depth; }
        ~FillScope() { --m_depth; }
        FillScope(const FillScope&) = delete;
        FillScope& operator=(const FillScope&) = delete;
        int& m_depth;
    };

    DialogDesc m_desc;
    // A window of both modes: the two descriptions and the mode word.
    const QString* m_modeWord = nullptr;
    DialogDesc m_addDesc, m_editDesc;
    bool m_ready = false;
    bool m_open = false;
    QTabWidget* m_pages = nullptr;
    QScrollArea* m_scroll = nullptr; // the pages' room when they are larger than the screen
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_reset = nullptr;
    std::map<QString, QPointer<QWidget>> m_controls;
    std::map<QString, QButtonGroup*> m_groups;
    QString m_lastNames, m_lastValues;
    QStringList m_newCopies; // photo files copied by the save under way
    std::unique_ptr<TErrorBox> m_errorBox; // from show to close
    TPhotoList* m_photoBlock = nullptr;
    int m_fillDepth = 0;
    int m_actionDepth = 0;
    bool m_childShown = false; // a modal window came up during the running action
    std::map<QWidget*, QString> m_shownText; // the text each limited field holds
};

} // namespace vx
