// The field preview, the key filters, the first-letter jump, the type-ahead,
// the named edits and the keyboard layout switch.
#include "adforms/common/ComboBoxSel.h"
#include "adforms/common/FieldHint.h"
#include "adforms/common/InputHelpers.h"
#include "platform/KeyboardLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace vx;

namespace {

// ---- price preview ----------------------------------------------------------

TEST(FieldPreview, PriceText)
{
    // Both texts are UTF-8, since the currency is Cyrillic; the loop decodes them with fromUtf8
    // before comparing.
    struct Row {
        const char* price;
        const char* shown;
    };
    // The preview shows two decimals after a comma and groups thousands by blanks, so 999 gets no
    // blank and 1000 becomes 1 000,00. Half a kopeck rounds up: 0,005 gives 0,01. Empty text,
    // letters and a number with blanks inside count as zero instead of hiding the preview.
    const Row rows[] = {
        {"1500000", "1 500 000,00 руб."},
        {"1500000,5", "1 500 000,50 руб."},
        {"999", "999,00 руб."},
        {"1000", "1 000,00 руб."},
        {"0,005", "0,01 руб."},
        {"-2500", "-2 500,00 руб."},
        {"", "0,00 руб."},
        {"abc", "0,00 руб."},
        {"12 000", "0,00 руб."}, // blanks inside: no number
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.price);
        EXPECT_EQ(PricePreviewText(QString::fromUtf8(r.price), QStringLiteral("руб.")), QString::fromUtf8(r.shown));
    }
}

// ---- key filters --------------------------------------------------------------

TEST(KeyFilters, TypedCharacters)
{
    // One typed key: the text already in the field goes in as before, because DecimalOneComma
    // decides by it whether another comma may come.
    struct Row {
        KeyFilterKind kind;
        char typed;
        const char* before;
        char result; // 0: refused
    };
    // Decimal and DecimalOneComma differ in one case: a point typed after "1,2" becomes a comma
    // under the first and is refused under the second. Both turn a point into a comma when the
    // text has none. Control characters such as backspace and escape have to pass, or the field
    // could not be edited.
    const Row rows[] = {
        {KeyFilterKind::Decimal, '.', "12", ','},
        {KeyFilterKind::Decimal, ',', "1,2", ','}, // a second comma is left to the "not_float" rule
        {KeyFilterKind::Decimal, '7', "", '7'},
        {KeyFilterKind::Decimal, 'a', "", 0},
        {KeyFilterKind::Decimal, '-', "", 0},
        {KeyFilterKind::Decimal, '\b', "1", '\b'},
        {KeyFilterKind::DecimalOneComma, '.', "1,2", 0},
        {KeyFilterKind::DecimalOneComma, '.', "12", ','},
        {KeyFilterKind::Digits, '5', "", '5'},
        {KeyFilterKind::Digits, ',', "", 0},
        {KeyFilterKind::Digits, '\x1b', "", '\x1b'},
        {KeyFilterKind::DigitsComma, ',', "1,2", ','}, // every comma passes
        {KeyFilterKind::DigitsComma, '.', "12", 0},   // a point is not made a comma
        {KeyFilterKind::DigitsComma, '4', "", '4'},
        {KeyFilterKind::DigitsComma, '|', "", 0},
        {KeyFilterKind::NoBar, '|', "", 0},
        {KeyFilterKind::NoBar, 'x', "", 'x'},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(1, r.typed) + " after " + r.before);
        const QChar got = FilterTypedChar(r.kind, QLatin1Char(r.typed), QString::fromLatin1(r.before));
        // A refused key comes back as a null QChar, which is what the table's 0 is turned into
        // here.
        EXPECT_EQ(got, r.result ? QChar(QLatin1Char(r.result)) : QChar());
    }
}

// Runs the same rules through real key events, so that the character replaced or dropped by the
// filter is also what ends up in the widget.
TEST(KeyFilters, OnRealFields)
{
    struct Row {
        KeyFilterKind kind;
        bool memo;
        const char* typed;
        const char* text;
    };
    // Each key is judged against the text left by the keys before it. With DecimalOneComma,
    // "1.2.3" goes 1, then a comma for the point, then 2; the second point is dropped and 3
    // follows, giving "1,23". With DigitsComma, "1.2,5x" loses its point and its x but keeps the
    // comma, giving "12,5".
    const Row rows[] = {
        {KeyFilterKind::Decimal, false, "12.5", "12,5"},
        {KeyFilterKind::Decimal, false, "1a2b", "12"},
        {KeyFilterKind::DecimalOneComma, false, "1.2.3", "1,23"},
        {KeyFilterKind::Digits, false, "12,5x", "125"},
        {KeyFilterKind::DigitsComma, false, "1.2,5x", "12,5"},
        {KeyFilterKind::NoBar, false, "a|b", "ab"},
        {KeyFilterKind::NoBar, true, "a|b c", "ab c"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        QWidget form;
        // The field belongs to the form, which is local to the loop, so each row starts with an
        // empty field and a newly installed filter.
        QWidget* field = r.memo ? static_cast<QWidget*>(new QPlainTextEdit(&form)) : new QLineEdit(&form);
        InstallKeyFilter(field, r.kind);
        QTest::keyClicks(field, QString::fromLatin1(r.typed));
        const QString text = r.memo ? static_cast<QPlainTextEdit*>(field)->toPlainText()
                                    : static_cast<QLineEdit*>(field)->text();
        EXPECT_EQ(text, QString::fromLatin1(r.text));
    }
    // Editing keys pass every filter.
    QLineEdit e;
    InstallKeyFilter(&e, KeyFilterKind::Digits);
    QTest::keyClicks(&e, QStringLiteral("123"));
    // Backspace turns "123" into "12", Home puts the cursor before the 1, and Delete removes it,
    // leaving "2". A filter that swallowed one of the three keys would give another text.
    QTest::keyClick(&e, Qt::Key_Backspace);
    QTest::keyClick(&e, Qt::Key_Home);
    QTest::keyClick(&e, Qt::Key_Delete);
    EXPECT_EQ(e.text(), QStringLiteral("2"));
}

// ---- first-letter jump ------------------------------------------------------

TEST(TypingLimit, HoldsWhatIsAddedAndKeepsWhatWasThere)
{
    // before -> after (the edit's result, "|" marking where it left the
    // cursor) with a limit: the text kept and where the cursor goes.
    struct Row {
        const char* what;
        // The bar only marks the cursor in the table; it is taken out before the call and put back
        // into the result.
        QString before, after;
        int limit;
        QString kept;
    };
    // Two QChars long, a surrogate pair, while the limit counts QChars.
    const QString smile = QStringLiteral("😀");
    // The effective limit is the larger of the given one and the old text's length, so a stored
    // text of 10 with a limit of 9 may be changed at length 10 but not grow to 11. What is too
    // much goes from just before the cursor: "12x|345" with limit 5 loses the x, not the 5. In the
    // surrogate row the text has 5 QChars; cutting one would leave half a pair, so the whole
    // second character goes and 3 remain.
    const Row rows[] = {
        {"typing within the limit", "123", "1234|", 5, "1234|"},
        {"typing at the end of a full field", "12345", "123456|", 5, "12345|"},
        {"typing in the middle of a full field", "12345", "12x|345", 5, "12|345"},
        {"a paste longer than the room left", "12", "12abcdef|", 5, "12abc|"},
        {"a paste over a selection", "12345", "1ab|45", 5, "1ab|45"},
        {"a stored text longer than the limit stays", "1234567890", "1234567890|", 9, "1234567890|"},
        {"typing into it is refused", "1234567890", "12345678901|", 9, "1234567890|"},
        {"deleting from it works", "1234567890", "123456789|", 9, "123456789|"},
        {"one character replaced in it", "1234567890", "1x|34567890", 9, "1x|34567890"},
        {"a longer text set in place of a short one", "ab", "abcdefgh|", 4, "abcd|"},
        {"a cut inside a character outside 16 bits", "a", "a" + smile + smile + "|", 4, "a" + smile + "|"},
        {"repeated letters: refused where it was typed", "aaa", "aa|aa", 3, "a|aa"},
        {"no limit", "", "abcdef|", 0, "abcdef|"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The marker's index equals the cursor position in the text without it. The call takes
        // this position and changes it to where the cursor belongs after the cut.
        int cursor = int(r.after.indexOf(u'|'));
        const QString after = QString(r.after).remove(u'|');
        QString kept = LimitEditedText(r.before, after, r.limit, &cursor);
        // With the marker back in place, one comparison checks both the kept text and the cursor,
        // and a failure shows the two together.
        kept.insert(cursor, u'|');
        EXPECT_EQ(kept.toStdString(), r.kept.toStdString());
    }
}

TEST(FirstLetterJump, SelectsTheNextItemWithThatLetter)
{
    struct Row {
        int selected;
        const char* key; // UTF-8, one character
        int expected;
    };
    const QStringList firms = {"Audi", "Toyota", "Tatra", "BMW", "Москва", "Магадан"};
    // The search begins after the selected item and wraps. From Toyota (1) the key t finds Tatra
    // (2); from Tatra it runs past the end and comes back to Toyota. The last item is the
    // exception: from Магадан (5) the key м stays at 5 and does not go on to Москва (4).
    const Row rows[] = {
        {1, "t", 2},  {2, "t", 1},  {2, "T", 1},   // wraps to the first item with the letter
        {1, "z", 1},                               // no item with that letter: nothing changes
        {-1, "b", 3},                              // no selection: from the first item
        {0, "a", 0},                               // the only item with the letter
        {4, "м", 5},  {3, "М", 4},                 // Cyrillic, either case
        {5, "м", 5},                               // the last item: the search starts at it
        {5, "q", 5},
    };
    QComboBox combo;
    combo.addItems(firms);
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.selected) + " " + r.key);
        combo.setCurrentIndex(r.selected);
        // The first QChar is the whole character here, as Latin and Cyrillic letters take one
        // QChar each.
        FireChar(QString::fromUtf8(r.key).at(0), &combo);
        EXPECT_EQ(combo.currentIndex(), r.expected);
    }
    // With no items there is nothing to search, and the index has to stay at -1.
    QComboBox empty;
    FireChar(QLatin1Char('a'), &empty);
    EXPECT_EQ(empty.currentIndex(), -1);
}

// ---- named edits ------------------------------------------------------------

TEST(NamedEdits, ReadAndWriteByName)
{
    QWidget form;
    // Makes the edit a grandchild of the form, so a lookup among direct children alone would miss
    // it.
    auto* page = new QWidget(&form); // the photo block puts its rows on a page
    auto* video = new QLineEdit(page);
    video->setObjectName(QStringLiteral("fVideo"));
    video->setText(QStringLiteral("  http://video/1 "));
    auto* combo = new QComboBox(&form);
    combo->setObjectName(QStringLiteral("fTypeCurr"));
    // An editable combo box has text of its own, yet it must not answer to its name as an edit:
    // reading gives an empty string and writing leaves "руб." in place.
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("руб."));

    // Reading trims the blanks around the stored text, and the name is matched without regard to
    // case.
    EXPECT_EQ(GetEditTextByName(&form, QStringLiteral("fVideo")), QStringLiteral("http://video/1"));
    EXPECT_EQ(GetEditTextByName(&form, QStringLiteral("fvideo")), QStringLiteral("http://video/1"));
    EXPECT_EQ(GetEditTextByName(&form, QStringLiteral("fTypeCurr")), QString()) << "not an edit";
    EXPECT_EQ(GetEditTextByName(&form, QStringLiteral("fNone")), QString());
    EXPECT_EQ(GetEditTextByName(nullptr, QStringLiteral("fVideo")), QString());

    // Writing trims too, line ends included, so the field itself holds the clean text.
    SetEditTextByName(&form, QStringLiteral("fVideo"), QStringLiteral(" http://other \r\n"));
    EXPECT_EQ(video->text(), QStringLiteral("http://other"));
    SetEditTextByName(&form, QStringLiteral("fTypeCurr"), QStringLiteral("x"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("руб."));
    SetEditTextByName(&form, QStringLiteral("fNone"), QStringLiteral("x")); // nothing happens
}

// ---- keyboard layout ----------------------------------------------------------

class FakeLayout : public KeyboardLayout {
public:
    QStringList names;
    int current = -1;
    // The indexes passed to activate(), in order; an empty list proves that no switch was asked
    // for.
    QList<int> activated;
    QStringList layouts() override { return names; }
    int active() override { return current; }
    void activate(int index) override
    {
        activated << index;
        // Makes active() report the new layout, as a real switch would.
        current = index;
    }
};

TEST(KeyboardLayouts, RussianOnAndOff)
{
    const QStringList three = {"English (US)", "German", "Russian"};
    struct Row {
        QStringList names;
        int active;
        bool toRussian;
        QList<int> activated;
    };
    // A layout counts as Russian by its name, be it "Russian", "Russian (phonetic)" or "ru". With
    // the phonetic one at 2 and Russian active at 1, leaving Russian has to skip 2 as well and
    // wrap to 0. If the wanted kind is already active, or no such layout exists, activate() is not
    // called.
    const Row rows[] = {
        {three, 0, true, {2}},   // straight to Russian, not merely the next layout
        {three, 1, true, {2}},
        {three, 2, true, {}},    // already Russian
        {three, 2, false, {0}},  // the next layout that is not Russian, wrapping round
        {three, 0, false, {}},
        {{"Russian", "English (US)"}, 0, false, {1}},
        {{"English (US)", "Russian", "Russian (phonetic)"}, 1, false, {0}},
        {{"us", "ru"}, 0, true, {1}},
        {{"English (US)"}, 0, true, {}},  // no Russian layout installed
        {{}, -1, true, {}},               // nothing to switch
        {{}, -1, false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.names.join(",").toStdString() + (r.toRussian ? " to" : " from"));
        FakeLayout fake;
        fake.names = r.names;
        fake.current = r.active;
        // The fake lives for one pass of the loop, so it is taken out again below before it is
        // destroyed.
        setKeyboardLayout(&fake);
        if (r.toRussian)
            SwitchToRussianLayout();
        else
            SwitchFromRussianLayout();
        setKeyboardLayout(nullptr);
        EXPECT_EQ(fake.activated, r.activated);
    }
}

// ---- type-ahead ---------------------------------------------------------------

void sendKey(QWidget* w, int key, const QString& text = {})
{
    // Sent straight to the widget, so the form needs neither to be shown nor to have the focus.
    // Keys that type nothing, such as Return, carry an empty text.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}
void typeText(QWidget* w, const QString& text)
{
    // The key code is that of the capital letter, as Qt numbers its letter keys, while the text
    // keeps the case in which the letter was typed.
    for (QChar c : text)
        sendKey(w, c.toUpper().unicode(), QString(c));
}

QComboBox* editableCombo(QWidget* parent, const char* name, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    // Has to follow setEditable(), which gives the box a completer of its own.
    c->setCompleter(nullptr); // only the type-ahead completes here
    c->addItems(items);
    // Adding items to an empty box selects the first one, so both the selection and the text are
    // cleared to start from nothing.
    c->setCurrentIndex(-1);
    c->lineEdit()->clear();
    return c;
}

// Two boxes on a tab page and one directly on the form, which the type-ahead must leave alone. The
// form owns them all.
struct TyreForm {
    TyreForm()
    {
        auto* tabs = new QTabWidget(&form);
        auto* page = new QWidget;
        tabs->addTab(page, QStringLiteral("Параметры"));
        // The order matters: 215 stands before 205, so "2" finds 215 and "20" has to move on to
        // 205; and 205 is the beginning of 2055, so a full match must still allow more typing.
        CBSize = editableCombo(page, "CBSize", {"195", "215", "205", "2055"});
        CBTown = editableCombo(page, "CBTown", {"Владивосток", "Москва", "Мурманск"});
        outside = editableCombo(&form, "CBOutside", {"195", "205"});
    }
    QWidget form;
    QComboBox *CBSize, *CBTown, *outside;
};

// The text together with its selected part: the typed beginning is what is not selected, and the
// completion is the selected rest that the next key replaces.
struct EditState {
    QString text;
    QString selected;
    bool operator==(const EditState&) const = default;
};
EditState stateOf(QComboBox* c) { return {c->lineEdit()->text(), c->lineEdit()->selectedText()}; }
// Lets gtest print a failed comparison as the text followed by its selection in brackets.
std::ostream& operator<<(std::ostream& os, const EditState& s)
{
    return os << '"' << s.text.toStdString() << "\" [" << s.selected.toStdString() << ']';
}

TEST(TypeAhead, CompletesFromTheTypedBeginning)
{
    TyreForm f;
    // Declared after the form, so it is destroyed first, while the boxes it watches still exist.
    TComboBoxSel sel(&f.form);
    EXPECT_EQ(sel.Targets(), (QList<QComboBox*>{f.CBSize, f.CBTown}));
    QLineEdit* size = f.CBSize->lineEdit();

    // The first item beginning with "2" is 215, so "15" is added and selected. The 0 typed next
    // replaces that selection, and "20" then finds 205.
    typeText(size, "2");
    EXPECT_EQ(stateOf(f.CBSize), (EditState{"215", "15"}));
    typeText(size, "0");
    EXPECT_EQ(stateOf(f.CBSize), (EditState{"205", "5"}));
    EXPECT_EQ(f.CBSize->currentIndex(), 2);
    // A plain line edit would only delete the selected 5 and leave "20". Here the key also takes
    // the last typed character, and the remaining "2" is completed anew.
    sendKey(size, Qt::Key_Backspace);
    EXPECT_EQ(stateOf(f.CBSize), (EditState{"215", "15"})) << "2 with its completion";
    typeText(size, "0");
    // The first 5 completes the item 205 with nothing left to select; the second goes on to 2055.
    typeText(size, "55");
    EXPECT_EQ(stateOf(f.CBSize), (EditState{"2055", ""}));
    EXPECT_EQ(f.CBSize->currentIndex(), 3);

    size->clear();
    typeText(size, "x");
    EXPECT_EQ(stateOf(f.CBSize), (EditState{"195", "195"})) << "no match: the first item, all selected";
    EXPECT_EQ(f.CBSize->currentIndex(), 0);

    QLineEdit* town = f.CBTown->lineEdit();
    // The small letter finds "Москва", and the item's own spelling replaces what was typed. The
    // capital У then continues it as "му", matched without regard to case.
    typeText(town, "м");
    EXPECT_EQ(stateOf(f.CBTown), (EditState{"Москва", "осква"}));
    typeText(town, "У");
    EXPECT_EQ(stateOf(f.CBTown), (EditState{"Мурманск", "рманск"}));
    // Return accepts the completion: the item stays current and its whole text becomes selected.
    sendKey(town, Qt::Key_Return);
    EXPECT_EQ(stateOf(f.CBTown), (EditState{"Мурманск", "Мурманск"}));
    EXPECT_EQ(f.CBTown->currentIndex(), 2);
}

TEST(TypeAhead, WatchesOnlyItsOwnBoxesAndPassesEverythingOn)
{
    // An application-wide filter of someone else still sees every key.
    struct Counter : QObject {
        int keys = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                ++keys;
            // Lets the key go on to its widget; the counter only observes.
            return false;
        }
    } counter;
    // Qt calls the filter installed last first. Installed before the type-ahead, the counter would
    // miss keys if an application-wide filter of the type-ahead swallowed them.
    qApp->installEventFilter(&counter);

    TyreForm f;
    TyreForm other;
    // Made with new because KillMF() destroys the object, which the QPointer below confirms.
    auto* sel = new TComboBoxSel(&f.form);
    typeText(f.CBSize->lineEdit(), "2");
    EXPECT_EQ(f.CBSize->currentText(), QStringLiteral("215"));
    EXPECT_GE(counter.keys, 1);

    typeText(f.outside->lineEdit(), "2");
    EXPECT_EQ(f.outside->currentText(), QStringLiteral("2")) << "not on a tab page";
    typeText(other.CBSize->lineEdit(), "2");
    EXPECT_EQ(other.CBSize->currentText(), QStringLiteral("2")) << "another dialog";

    QPointer<TComboBoxSel> alive(sel);
    sel->KillMF();
    EXPECT_TRUE(alive.isNull());
    // Removes the completed 215, so that the next "2" goes into an empty field and stays alone if
    // nothing completes it any more.
    f.CBSize->lineEdit()->clear();
    typeText(f.CBSize->lineEdit(), "2");
    EXPECT_EQ(f.CBSize->currentText(), QStringLiteral("2")) << "after KillMF";
    qApp->removeEventFilter(&counter);
}

// ---- preview window -----------------------------------------------------------

struct PreviewForm {
    // The window must be shown and active before setFocus(), since QApplication::focusWidget()
    // reports the focus of the active window. The fields are 22 pixels high, a number the position
    // checks rely on.
    PreviewForm()
    {
        form.setObjectName(QStringLiteral("FrmTest"));
        form.resize(300, 120);
        form.move(40, 40);
        edtnew_contact_phone = new QLineEdit(&form);
        edtnew_contact_phone->setObjectName(QStringLiteral("edtnew_contact_phone"));
        edtnew_contact_phone->setGeometry(10, 20, 150, 22);
        other = new QLineEdit(&form);
        other->setGeometry(10, 60, 150, 22);
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        edtnew_contact_phone->setFocus();
    }
    // The window pointer is shared by the tests, so the preview is closed here, before the form
    // and its fields go, and the next test starts without one.
    ~PreviewForm() { CloseFieldHint(FieldHintWindow); }
    QWidget form;
    QLineEdit* edtnew_contact_phone;
    QLineEdit* other;
};

// The first column past the right edge of the whole desktop, all screens together; QRect::right()
// would be one less.
int desktopRight()
{
    const QRect d = QGuiApplication::primaryScreen()->virtualGeometry();
    return d.x() + d.width();
}

TEST(FieldPreview, NeverTakesTheFocus)
{
    PreviewForm f;
    // The window is returned to the caller, who keeps it in FieldHintWindow, the pointer the
    // application state handler also works with.
    FieldHintWindow = ShowFieldHint(f.edtnew_contact_phone);
    SetFieldHintText(FieldHintWindow, QStringLiteral("+7 (423) 200-00-00"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(FieldHintWindow);
    TMyHintWindow* w = FieldHintWindow;
    EXPECT_TRUE(w->isWindow());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(QApplication::focusWidget(), f.edtnew_contact_phone);
    EXPECT_EQ(QApplication::activeWindow(), &f.form);

    // Typing goes on in the field while the preview is shown.
    QTest::keyClicks(f.edtnew_contact_phone, QStringLiteral("12"));
    EXPECT_EQ(f.edtnew_contact_phone->text(), QStringLiteral("12"));
    EXPECT_EQ(QApplication::focusWidget(), f.edtnew_contact_phone);
}

TEST(FieldPreview, SitsUnderItsFieldAndFollowsIt)
{
    PreviewForm f;
    FieldHintWindow = ShowFieldHint(f.edtnew_contact_phone);
    SetFieldHintText(FieldHintWindow, QStringLiteral("Иван"));
    TMyHintWindow* w = FieldHintWindow;
    const QPoint origin = f.edtnew_contact_phone->mapToGlobal(QPoint(0, 0));
    // The window starts at the field's left edge, 6 pixels below its 22 pixels of height.
    EXPECT_EQ(w->geometry().topLeft(), QPoint(origin.x(), origin.y() + 22 + 6));
    const QFontMetrics fm(w->CanvasFont());
    // The width is the text's advance in the window's own font plus 42 pixels, so it has to be set
    // again with each new text.
    EXPECT_EQ(w->width(), fm.horizontalAdvance(QStringLiteral("Иван")) + 42);
    EXPECT_EQ(w->HintCaption(), QStringLiteral("Иван"));

    const int narrow = w->width();
    SetFieldHintText(w, QStringLiteral("Иван Петрович"));
    EXPECT_GT(w->width(), narrow);

    f.form.move(90, 70);
    QCoreApplication::processEvents();
    // Places the window again from the field's present position. The gap is then 5 pixels, not the
    // 6 of the first placement.
    w->SetHintRect();
    EXPECT_EQ(w->geometry().topLeft(), f.edtnew_contact_phone->mapToGlobal(QPoint(0, 22 + 5)));

    // Painted in its own colours.
    const QImage shot = w->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor(243, 242, 235));
}

TEST(FieldPreview, StaysInsideTheRightEdge)
{
    PreviewForm f;
    // The field now begins about 190 pixels before the edge, 200 less its own offset of 10, which
    // leaves too little room for the long price.
    f.form.move(desktopRight() - 200, 40);
    QCoreApplication::processEvents();
    FieldHintWindow = ShowFieldHint(f.edtnew_contact_phone);
    TMyHintWindow* w = FieldHintWindow;
    SetFieldHintText(w, PricePreviewText(QStringLiteral("1500000"), QStringLiteral("руб.")));
    EXPECT_EQ(w->geometry().x() + w->width(), desktopRight() - 5);
    // Shows that the window was pushed left of its base point to keep the 5 pixels free at the
    // edge.
    EXPECT_LT(w->x(), w->BasePoint().x());

    SetFieldHintText(w, QStringLiteral("1,00"));
    EXPECT_EQ(w->geometry().x() + w->width(), desktopRight() - 5) << "a shorter text stays flush with the edge";
}

TEST(FieldPreview, OneAtATimeAndClosing)
{
    PreviewForm f;
    FieldHintWindow = ShowFieldHint(f.edtnew_contact_phone);
    // A second pointer to the same window, since FieldHintWindow is about to be overwritten. It
    // turns null when the window is destroyed, and as no events are processed in between, that has
    // to happen within the call.
    QPointer<TMyHintWindow> first = FieldHintWindow.data();
    FieldHintWindow = ShowFieldHint(f.other);
    EXPECT_TRUE(first.isNull()) << "the earlier preview is closed";
    QPointer<TMyHintWindow> second = FieldHintWindow.data();
    CloseFieldHint(FieldHintWindow);
    EXPECT_TRUE(FieldHintWindow.isNull());
    EXPECT_TRUE(second.isNull());
    CloseFieldHint(FieldHintWindow); // closing nothing is harmless
    // A null window is accepted and ignored, so callers need not check whether a preview is open.
    SetFieldHintText(nullptr, QStringLiteral("x"));

    // The preview goes with its field.
    FieldHintWindow = ShowFieldHint(f.other);
    delete f.other;
    // The form no longer owns the deleted field; clearing the pointer keeps a dangling one from
    // staying in the fixture.
    f.other = nullptr;
    EXPECT_TRUE(FieldHintWindow.isNull());
}

TEST(FieldPreview, LeavesTheScreenWhileAnotherProgramIsActive)
{
    PreviewForm f;
    FieldHintWindow = ShowFieldHint(f.edtnew_contact_phone);
    SetFieldHintText(FieldHintWindow, QStringLiteral("Иван"));
    QPointer<TMyHintWindow> w = FieldHintWindow.data();
    const QRect bounds = w->geometry();
    // Called directly in place of a real switch to another program, which a test could not bring
    // about reliably.
    FieldHintApplicationState(Qt::ApplicationInactive);
    // Stops the test here if the window is gone, because the next lines use it.
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(FieldHintWindow.data(), w.data()) << "the preview is kept, only off the screen";
    FieldHintApplicationState(Qt::ApplicationActive);
    EXPECT_TRUE(w->isVisible());
    // Coming back restores the same place and text without a new ShowFieldHint().
    EXPECT_EQ(w->geometry(), bounds);
    EXPECT_EQ(w->HintCaption(), QStringLiteral("Иван"));
    CloseFieldHint(FieldHintWindow);
    FieldHintApplicationState(Qt::ApplicationActive); // no preview: nothing to show
    EXPECT_TRUE(FieldHintWindow.isNull());
}

} // namespace
