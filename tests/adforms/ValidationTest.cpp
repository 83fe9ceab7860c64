// The validation box: the rules on their own, then on the controls of a
// small two-page form laid out the way the ad dialogs are.
#include "adforms/common/ErrorBox.h"
#include "adforms/common/ErrorRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace vx;

namespace {

// ---- the rules without widgets -------------------------------------------

ControlValue edit(const QString& text) { return {ControlKind::Edit, text, false, {}}; }
ControlValue memo(const QString& text) { return {ControlKind::Memo, text, false, {}}; }
ControlValue box(bool checked) { return {ControlKind::CheckBox, {}, checked, {}}; }
ControlValue combo(const QString& text)
{
    // These two items are what the "null" rows compare a combo's text with: "2010" and "москва"
    // find a match and pass, while "" and "Год" find none and fail.
    return {ControlKind::ComboBox, text, false, {QStringLiteral("2010"), QStringLiteral("Москва")}};
}

TEST(ValidationRules, EveryRuleWithItsEdgeValues)
{
    // A row fails or passes on the bare rule text and value, so no widget is built here. The third
    // member is true when the rule must reject the value.
    struct Row {
        const char* rule;
        ControlValue value;
        bool fails;
    };
    // Blank input passes "not_float", "not_int" and "zero", so an optional field may stay empty; a
    // required one needs "null" beside them. The limits read text that is no integer as 0:
    // "99999x" gives 0 > 10000, which passes, but "abc" gives 0 < 500, which fails. Plain rule
    // words are matched by case ("NULL" is unknown), whereas " Bigger_Than = 5 " is accepted in
    // mixed case and with spaces.
    const Row rows[] = {
        {"null", edit(""), true},
        {"null", edit("   "), true},
        {"null", edit(" a "), false},
        {"null", memo("\r\n  \t"), true},
        {"null", memo("x"), false},
        {"null", combo(""), true},
        {"null", combo("Год"), true}, // a placeholder text is not an item
        {"null", combo("2010"), false},
        {"null", combo("москва"), false}, // items compare without regard to case
        {"null", box(false), true},
        {"null", box(true), false},
        {"null", {ControlKind::Other, "", false, {}}, false},

        {"zero", edit(""), false},
        {"zero", edit("0"), true},
        {"zero", edit("0,00"), true},
        {"zero", edit("abc"), true}, // no number reads as 0
        {"zero", edit("0,5"), false},
        {"zero", edit("-3"), false},

        {"not_float", edit(""), false},
        {"not_float", edit("12,5"), false},
        {"not_float", edit(" 7 "), false},
        {"not_float", edit("-1,5E3"), false},
        {"not_float", edit("12,5,1"), true},
        {"not_float", edit("1 000"), true},
        {"not_float", edit("abc"), true},
        {"not_float", edit(","), true},
        {"not_float", edit("-"), true},
        {"not_float_sp", edit("-"), false},
        {"not_float_sp", edit("--"), true},
        {"not_float_sp", edit("3,25"), false},

        {"not_int", edit(""), false},
        {"not_int", edit("12"), false},
        {"not_int", edit("-12"), false},
        {"not_int", edit("12,5"), true},
        {"not_int", edit("12a"), true},
        {"not_int", edit("-"), true},
        {"not_int", edit("99999999999"), true}, // beyond 32 bits
        {"not_int_sp", edit("-"), false},
        {"not_int_sp", edit("x"), true},

        {"incorrect_value", edit("a|b"), true},
        {"incorrect_value", edit("ab"), false},
        {"incorrect_value", combo("x|"), true},
        {"incorrect_value", memo("line\n|"), true},

        {"bigger_than=10000", edit("10000"), false},
        {"bigger_than=10000", edit("10001"), true},
        {"bigger_than=10000", edit(""), false},
        {"bigger_than=10000", edit("99999x"), false}, // no integer reads as 0
        {"smaller_than=500", edit("499"), true},
        {"smaller_than=500", edit("500"), false},
        {"smaller_than=500", edit(""), true}, // empty reads as 0
        {"smaller_than=500", edit("abc"), true},
        {"smaller_than=0", edit("-1"), true}, // "0" as written is a limit
        {"bigger_than=0", edit("1"), true},
        {"bigger_than=abc", edit("5"), false}, // a limit that is no number is none
        {" Bigger_Than = 5 ", edit("6"), true},

        // Rules on controls of another kind, and unknown words, never fail.
        {"not_int", combo("x"), false},
        {"bigger_than=1", memo("5"), false},
        {"incorrect_value", box(false), false},
        {"NULL", edit(""), false},
        {"mandatory", edit(""), false},
    };
    for (const Row& r : rows) {
        // Every row reaches the same expectation, so the trace is what tells a failing row from
        // the others.
        SCOPED_TRACE(std::string(r.rule) + " on \"" + r.value.text.toStdString() + "\"");
        EXPECT_EQ(RuleFails(QString::fromUtf8(r.rule), r.value), r.fails);
    }
}

// The limit in the message comes from the split rule with its blanks trimmed: "smaller_than= 500"
// yields "500" in the text. A message for a rule without a value comes back unchanged.
TEST(ValidationRules, MessagesTakeTheRuleValue)
{
    EXPECT_EQ(RuleMessage(MsgBiggerThan, SplitRule("bigger_than=10000")), QStringLiteral("значение больше чем 10000"));
    EXPECT_EQ(RuleMessage(MsgSmallerThan, SplitRule("smaller_than= 500")), QStringLiteral("значение меньше чем 500"));
    EXPECT_EQ(RuleMessage(MsgRequired, SplitRule("null")), MsgRequired);
}

// ---- the box on a form ------------------------------------------------------

template <class W>
W* add(QWidget* parent, const char* name, int x, int y, int w = 160, int h = 22)
{
    // The Qt parent owns the new control, so callers keep plain pointers. The geometry is fixed
    // because the tests compute label positions from it, and the object name is what named lookups
    // and resets search for. A control added under a parent that is already visible stays hidden
    // until show() is called.
    auto* c = new W(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(x, y, w, h);
    return c;
}

QLabel* caption(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    auto* l = add<QLabel>(parent, name, x, y, 90, 16);
    l->setText(text);
    return l;
}

// Two pages like the car dialog's first and contact pages.
struct AdForm {
    // Leaves the form in a state that passes every rule of declare(), so a test has to spoil just
    // the field it is about. A new rule in declare() needs a matching valid value here, or the
    // tests that expect a pass will break.
    AdForm()
    {
        form->setObjectName(QStringLiteral("FrmTest"));
        form->resize(520, 360);
        AutoPC = add<QTabWidget>(form.get(), "AutoPC", 4, 4, 510, 340);
        // The pages start without a parent; addTab() puts them into the tab widget's tree, which
        // then frees them together with the form.
        NoticeTS = new QWidget;
        NoticeTS->setObjectName(QStringLiteral("NoticeTS"));
        PrivateTS = new QWidget;
        PrivateTS->setObjectName(QStringLiteral("PrivateTS"));
        AutoPC->addTab(NoticeTS, QStringLiteral("Основные параметры"));
        AutoPC->addTab(PrivateTS, QStringLiteral("Контактная информация"));

        lblYear = caption(NoticeTS, "lblYear", QStringLiteral("Дата выпуска:"), 10, 14);
        fAYEAR = add<QComboBox>(NoticeTS, "fAYEAR", 110, 10, 100);
        fAYEAR->addItems({QStringLiteral("2024"), QStringLiteral("2023")});
        fAYEAR->setPlaceholderText(QStringLiteral("Год"));
        fAYEAR->setCurrentIndex(-1);
        lblVolume = caption(NoticeTS, "lblVolume", QStringLiteral("Объем, cc:"), 10, 54);
        fVOLUME = add<QLineEdit>(NoticeTS, "fVOLUME", 110, 50);
        fVOLUME->setText(QStringLiteral("1500"));
        fPRICEIN = add<QLineEdit>(NoticeTS, "fPRICEIN", 110, 90);
        fNOTE = add<QPlainTextEdit>(NoticeTS, "fNOTE", 110, 130, 300, 60);

        // Both radio buttons have the same parent, so Qt makes them mutually exclusive: checking
        // one unchecks the other.
        cb_use_new = add<QRadioButton>(NoticeTS, "cb_use_new", 110, 210, 80);
        cb_use_use = add<QRadioButton>(NoticeTS, "cb_use_use", 200, 210, 80);

        lblName = caption(PrivateTS, "lblName", QStringLiteral("Имя / название:"), 10, 14);
        edtnew_maincontact = add<QLineEdit>(PrivateTS, "edtnew_maincontact", 110, 10);
        lblPhone = caption(PrivateTS, "lblPhone", QStringLiteral("Телефон:"), 10, 54);
        edtnew_contact_phone = add<QLineEdit>(PrivateTS, "edtnew_contact_phone", 110, 50);
        lblEmail = caption(PrivateTS, "lblEmail", QStringLiteral("E-mail:"), 10, 94);
        edtnew_contact_email = add<QLineEdit>(PrivateTS, "edtnew_contact_email", 110, 90);
        edtnew_maincontact->setText(QStringLiteral("Иван"));
        edtnew_contact_phone->setText(QStringLiteral("+7 423 000"));
        cb_use_new->setChecked(true);
        fAYEAR->setCurrentIndex(0);
    }

    // The car dialog's rules for these fields, in its order.
    void declare()
    {
        // A rule flagged true is satisfied as soon as one field with the same group number meets
        // it; the unflagged rules are tested for each field alone. Group 1 has a single member, so
        // its flagged rule acts like an ordinary one. The contact fields come before those of the
        // first page, and the focus test depends on that order.
        eb.AddField(edtnew_maincontact, {{"null", MsgRequired, true}, {"incorrect_value", MsgIncorrectValue}}, 1,
            lblName, "*");
        eb.AddField(edtnew_contact_phone, {{"null", MsgPhoneOrEmail, true}, {"incorrect_value", MsgIncorrectValue}},
            6, lblPhone, "**");
        eb.AddField(edtnew_contact_email, {{"null", "", true}, {"incorrect_value", MsgIncorrectValue}}, 6, lblEmail,
            "**");
        eb.AddField(cb_use_new, {{"null", MsgChooseOne, true}}, 3);
        // The message is a single blank, so when neither button is checked the readable text
        // appears once, under cb_use_new.
        eb.AddField(cb_use_use, {{"null", " ", true}}, 3);
        eb.AddField(fPRICEIN, {{"not_float", MsgIncorrectValue}});
        eb.AddField(fAYEAR, {{"null", MsgRequired}, {"incorrect_value", MsgIncorrectValue}}, 0, lblYear, "*");
        // The order of the rules decides the message. "12a" has to stop at "not_int"; if the
        // limits came first it would read as 0 and be reported as smaller than 500.
        eb.AddField(fVOLUME, {{"null", MsgRequired}, {"not_int", MsgIncorrectValue},
                                 {"bigger_than=10000", MsgBiggerThan}, {"smaller_than=500", MsgSmallerThan}},
            0, lblVolume, "*");
        eb.AddField(fNOTE, {{"incorrect_value", MsgIncorrectValue}});
    }

    // Finds the handler whose first element is the given control, and gives null when the control
    // was not declared. Several tests use the result without a check, so they may only ask for
    // declared fields.
    TErrorHandler* handlerOf(QWidget* w) const
    {
        for (int i = 0; i < eb.Count(); ++i)
            if (eb.GetErrorHandler(i)->GetHandler(0)->Element() == w)
                return eb.GetErrorHandler(i);
        return nullptr;
    }
    // The message shown under the field; null when none is shown.
    std::optional<QString> message(QWidget* w) const
    {
        TErrorHandler* h = handlerOf(w);
        // Uses isHidden() and not isVisible(), since a label on a page that is not current is
        // invisible though it has not been hidden itself. A shown label with empty text gives an
        // empty string, which differs from no value.
        QLabel* l = h ? h->MessageLabel() : nullptr;
        if (!l || l->isHidden())
            return std::nullopt;
        return l->text();
    }
    // Gives the object names of the marked pages in the order in which Alerts() holds them.
    QStringList marks() const
    {
        QStringList names;
        for (const auto& a : eb.Alerts())
            names << a.first;
        return names;
    }
    int markLabels() const
    {
        int n = 0;
        // The marks are direct children of the tab widget, while captions and messages lie deeper,
        // inside the pages. Counting the real labels, apart from Alerts(), also catches a mark
        // that was left behind after its entry was dropped.
        for (QLabel* l : AutoPC->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            if (l->text() == QLatin1String("!"))
                ++n;
        return n;
    }
    void showForm()
    {
        form->show();
        form->activateWindow();
    }

    // This initializer runs before the constructor body, so the form already exists when the first
    // control is added to it. The raw pointers below refer into its tree and own nothing.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QTabWidget* AutoPC;
    QWidget *NoticeTS, *PrivateTS;
    QLabel *lblYear, *lblVolume, *lblName, *lblPhone, *lblEmail;
    QComboBox* fAYEAR;
    QLineEdit *fVOLUME, *fPRICEIN, *edtnew_maincontact, *edtnew_contact_phone, *edtnew_contact_email;
    QPlainTextEdit* fNOTE;
    QRadioButton *cb_use_new, *cb_use_use;
    TErrorBox eb; // declared last: freed before the form
};

TEST(ValidationBox, AFilledFormPasses)
{
    AdForm f;
    f.declare();
    f.showForm();
    EXPECT_TRUE(f.eb.Check());
    EXPECT_TRUE(f.marks().isEmpty());
    for (QWidget* w : {static_cast<QWidget*>(f.fVOLUME), static_cast<QWidget*>(f.edtnew_contact_phone)})
        EXPECT_FALSE(f.message(w).has_value());
}

TEST(ValidationBox, OnlyTheFirstFailingRuleOfAFieldIsReported)
{
    // A null message stands for a value that passes and must leave no message showing.
    struct Row {
        const char* volume;
        bool passes;
        const char* message;
    };
    const Row rows[] = {
        {"", false, "обязательно для заполнения"},
        {"12a", false, "неверное значение"},
        {"499", false, "значение меньше чем 500"},
        {"0", false, "значение меньше чем 500"},
        {"10001", false, "значение больше чем 10000"},
        {"500", true, nullptr},
        {"10000", true, nullptr},
    };
    AdForm f;
    f.declare();
    f.showForm();
    // The rows run on one form in sequence, so "500" after the failing "10001" also proves that a
    // message from the previous check is taken away.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.volume);
        f.fVOLUME->setText(QString::fromUtf8(r.volume));
        EXPECT_EQ(f.eb.Check(), r.passes);
        if (r.message)
            EXPECT_EQ(f.message(f.fVOLUME), QString::fromUtf8(r.message));
        else
            EXPECT_FALSE(f.message(f.fVOLUME).has_value());
    }
}

TEST(ValidationBox, MessageLabelSitsUnderItsField)
{
    AdForm f;
    f.declare();
    f.showForm();
    f.fVOLUME->clear();
    f.handlerOf(f.fVOLUME)->fVerticalOffset = 4;
    ASSERT_FALSE(f.eb.Check());
    QLabel* l = f.handlerOf(f.fVOLUME)->MessageLabel();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->parentWidget(), f.NoticeTS);
    // With the field at (110, 50), 22 high, and the offset set to 4, the label belongs at y = 50 +
    // 22 + 4 + 2 = 78, with x = 110.
    EXPECT_EQ(l->pos(), QPoint(f.fVOLUME->x(), f.fVOLUME->y() + f.fVOLUME->height() + 4 + 2));
    EXPECT_EQ(l->property("skinElement").toString(), QStringLiteral("vx_stdlabel_r"));
}

TEST(ValidationBox, FloatRulesLeaveACommaInTheField)
{
    AdForm f;
    f.declare();
    f.showForm();
    f.fPRICEIN->setText(QStringLiteral("12.5"));
    EXPECT_TRUE(f.eb.Check());
    EXPECT_EQ(f.fPRICEIN->text(), QStringLiteral("12,5"));

    // The points are replaced even when the rule then fails: "1.2.3" becomes "1,2,3", which has
    // two commas and is no number.
    f.fPRICEIN->setText(QStringLiteral("1.2.3"));
    EXPECT_FALSE(f.eb.Check());
    EXPECT_EQ(f.fPRICEIN->text(), QStringLiteral("1,2,3"));
    EXPECT_EQ(f.message(f.fPRICEIN), MsgIncorrectValue);
}

TEST(ValidationBox, OneFieldOfAGroupSuffices)
{
    struct Row {
        const char* phone;
        const char* email;
        bool passes;
        // An empty brace means that no message is shown, while QString() means that a label is
        // shown with empty text. The two must not be swapped in the rows.
        std::optional<QString> phoneMessage, emailMessage;
    };
    const Row rows[] = {
        {"", "", false, MsgPhoneOrEmail, QString()}, // the e-mail's empty message still shows
        {"123", "", true, {}, {}},
        {"", "a@b.ru", true, {}, {}},
        {"1|2", "", false, MsgIncorrectValue, {}},
        {"", "a|b", false, {}, MsgIncorrectValue},
        {"   ", "", false, MsgPhoneOrEmail, QString()},
    };
    AdForm f;
    f.declare();
    f.showForm();
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.phone) + " / " + r.email);
        f.edtnew_contact_phone->setText(QString::fromUtf8(r.phone));
        f.edtnew_contact_email->setText(QString::fromUtf8(r.email));
        EXPECT_EQ(f.eb.Check(), r.passes);
        EXPECT_EQ(f.message(f.edtnew_contact_phone), r.phoneMessage);
        EXPECT_EQ(f.message(f.edtnew_contact_email), r.emailMessage);
    }
}

TEST(ValidationBox, RadioGroupNeedsOneBoxAndHiddenGroupsPass)
{
    AdForm f;
    f.declare();
    f.showForm();
    // Qt ignores unchecking the checked button of an exclusive set, so exclusivity has to be
    // switched off first to reach a state with neither button checked.
    f.cb_use_new->setAutoExclusive(false);
    f.cb_use_new->setChecked(false);
    EXPECT_FALSE(f.eb.Check());
    EXPECT_EQ(f.message(f.cb_use_new), MsgChooseOne);
    EXPECT_EQ(f.message(f.cb_use_use), QStringLiteral(" "));

    f.cb_use_use->setChecked(true);
    EXPECT_TRUE(f.eb.Check());

    // Clears the choice before hiding, so that the group has no checked member and the pass must
    // come from the hidden state.
    f.cb_use_use->setChecked(false);
    f.cb_use_new->hide();
    f.cb_use_use->hide();
    EXPECT_TRUE(f.eb.Check()) << "a group whose members are all hidden passes";
}

TEST(ValidationBox, OwnHiddenAndDisabledFlagsDecideNotThePage)
{
    // Fields on a page that is not shown, on a form shown or never shown, are
    // tested; a field hidden or disabled by the dialog is not.
    struct Row {
        // The field under test is on page 1, so page 0 leaves it out of sight without its own
        // hidden flag being set. It is emptied in every row; only hiding or disabling it may turn
        // the failure into a pass.
        const char* what;
        bool showForm;
        int page;
        bool hide, disable;
        bool passes;
    };
    const Row rows[] = {
        {"page not shown, form shown", true, 0, false, false, false},
        {"page shown", true, 1, false, false, false},
        {"form never shown", false, 0, false, false, false},
        {"hidden field", true, 1, true, false, true},
        {"hidden field, form never shown", false, 0, true, false, true},
        {"disabled field", true, 0, false, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        AdForm f;
        f.declare();
        f.AutoPC->setCurrentIndex(r.page);
        if (r.showForm)
            f.showForm();
        f.edtnew_maincontact->clear();
        if (r.hide)
            f.edtnew_maincontact->hide();
        if (r.disable)
            f.edtnew_maincontact->setEnabled(false);
        EXPECT_EQ(f.eb.Check(), r.passes);
        EXPECT_EQ(f.message(f.edtnew_maincontact).has_value(), !r.passes);
    }
}

TEST(ValidationBox, FieldsOfADisabledPanelAreStillTested)
{
    // Only the field's own flag counts, as for hidden pages.
    AdForm f;
    f.declare();
    f.showForm();
    f.fVOLUME->clear();
    // Disabling the page makes isEnabled() false for the fields on it as well. A check that relied
    // on isEnabled() would skip the empty volume and pass.
    f.NoticeTS->setEnabled(false);
    EXPECT_FALSE(f.eb.Check());
    EXPECT_EQ(f.message(f.fVOLUME), MsgRequired);
}

TEST(ValidationBox, FocusGoesToTheActivePageFirstAndMarksBothPages)
{
    AdForm f;
    f.declare();
    f.showForm();
    f.edtnew_contact_phone->setText("|"); // contact page, declared early
    f.fVOLUME->clear();                  // first page, declared late
    f.AutoPC->setCurrentWidget(f.NoticeTS);

    // The focus is put on a field that does not fail, so the expectation below can hold only if
    // the check moves it.
    f.fPRICEIN->setFocus();
    EXPECT_FALSE(f.eb.Check());
    EXPECT_EQ(f.AutoPC->currentWidget(), f.NoticeTS);
    // focusWidget() on the form reports the child that last received setFocus(), so the result
    // does not depend on the window really becoming active.
    EXPECT_EQ(f.form->focusWidget(), f.fVOLUME);
    // The phone was declared before the volume, yet the first page is listed first: the marks do
    // not follow the order of declaration.
    EXPECT_EQ(f.marks(), (QStringList{"NoticeTS", "PrivateTS"}));
    EXPECT_EQ(f.markLabels(), 2);

    // Nothing failing on the shown page: the first failing field elsewhere
    // gets the focus and its page is shown.
    f.AutoPC->setCurrentWidget(f.PrivateTS);
    // This clears the last failure on the contact page, while the volume is still empty from
    // above. The note fails too but is declared after the volume, so the volume gets the focus.
    f.edtnew_contact_phone->setText("1");
    f.fNOTE->setPlainText("a|b");
    f.edtnew_maincontact->setFocus();
    EXPECT_FALSE(f.eb.Check());
    EXPECT_EQ(f.AutoPC->currentWidget(), f.NoticeTS);
    EXPECT_EQ(f.form->focusWidget(), f.fVOLUME);
    EXPECT_EQ(f.marks(), QStringList{"NoticeTS"});
    // The check goes on past the field that takes the focus, so later failing fields get their
    // messages in the same run.
    EXPECT_EQ(f.message(f.fNOTE), MsgIncorrectValue);
}

TEST(ValidationBox, MarkSitsOnItsTabHeader)
{
    AdForm f;
    f.declare();
    f.showForm();
    f.edtnew_maincontact->clear();
    ASSERT_FALSE(f.eb.Check());
    const auto alerts = f.eb.Alerts();
    ASSERT_EQ(alerts.size(), 1);
    QLabel* mark = alerts.front().second;
    EXPECT_EQ(mark->parentWidget(), f.AutoPC);
    EXPECT_EQ(mark->property("skinElement").toString(), QStringLiteral("vx_label_error"));
    const QRect tab = f.AutoPC->tabBar()->tabRect(1);
    // tabRect() is relative to the tab bar but the mark is a child of the tab widget, so the bar's
    // own x has to be added to the tab's left edge.
    EXPECT_EQ(mark->pos(), QPoint(f.AutoPC->tabBar()->x() + tab.left() + 5, 3));
}

TEST(ValidationBox, YearPlaceholderFailsAndTakesTheFocusOnItsPage)
{
    AdForm f;
    f.declare();
    f.showForm();
    f.fAYEAR->setCurrentIndex(-1); // shows "Год"
    f.AutoPC->setCurrentWidget(f.PrivateTS);
    EXPECT_FALSE(f.eb.Check());
    EXPECT_EQ(f.message(f.fAYEAR), MsgRequired);
    EXPECT_EQ(f.AutoPC->currentWidget(), f.NoticeTS);
    EXPECT_EQ(f.form->focusWidget(), f.fAYEAR);

    // An editable year box with the placeholder typed in fails the same way.
    f.fAYEAR->setEditable(true);
    // The typed text matches neither "2024" nor "2023", and "null" goes by the items, so a
    // non-empty text still counts as not filled in.
    f.fAYEAR->setEditText(QStringLiteral("Год"));
    EXPECT_FALSE(f.eb.Check());
    EXPECT_EQ(f.message(f.fAYEAR), MsgRequired);
}

TEST(ValidationBox, RepeatedChecksShowEachMarkOnce)
{
    AdForm f;
    f.declare();
    f.showForm();
    f.fVOLUME->clear();
    f.edtnew_maincontact->clear();
    EXPECT_FALSE(f.eb.Check());
    QLabel* first = f.handlerOf(f.fVOLUME)->MessageLabel();
    // Counts captions, red signs and messages together; a second check that made a new label where
    // it could reuse one would raise this number.
    const int labelsAfterFirst = static_cast<int>(f.NoticeTS->findChildren<QLabel*>().size());
    EXPECT_FALSE(f.eb.Check());
    EXPECT_EQ(f.handlerOf(f.fVOLUME)->MessageLabel(), first);
    EXPECT_EQ(f.NoticeTS->findChildren<QLabel*>().size(), labelsAfterFirst);
    EXPECT_EQ(f.markLabels(), 2);
    EXPECT_EQ(f.eb.Alerts().size(), 2);

    f.fVOLUME->setText("2000");
    f.edtnew_maincontact->setText("Иван");
    EXPECT_TRUE(f.eb.Check());
    // findChildren() returns hidden labels too, so the marks have to leave the tab widget; merely
    // hiding them would still count 2 here.
    EXPECT_EQ(f.markLabels(), 0);
    EXPECT_FALSE(f.message(f.fVOLUME).has_value());
}

TEST(ValidationBox, ResetsClearMessagesAndMarks)
{
    AdForm f;
    f.declare();
    f.showForm();
    f.fVOLUME->clear();
    f.edtnew_maincontact->clear();
    ASSERT_FALSE(f.eb.Check());

    // Resetting one field takes away its message but leaves the page marks alone, even though this
    // was the failing field of its page. They go with ResetAllHandlers() or a later check that
    // passes.
    f.eb.ResetHandlerByName(QStringLiteral("fVOLUME"));
    EXPECT_FALSE(f.message(f.fVOLUME).has_value());
    EXPECT_EQ(f.message(f.edtnew_maincontact), MsgRequired);
    EXPECT_EQ(f.markLabels(), 2) << "the marks stay";

    f.eb.ResetHandlerByName(QStringLiteral("fvolume")); // names match exactly
    EXPECT_EQ(f.markLabels(), 2);

    f.eb.ResetAllHandlers();
    EXPECT_FALSE(f.message(f.edtnew_maincontact).has_value());
    EXPECT_EQ(f.markLabels(), 0);
    EXPECT_TRUE(f.eb.Alerts().isEmpty());
    // The red sign is tied to the declaration of a required field and not to the outcome of a
    // check, so a reset must leave it in place.
    ASSERT_NE(f.handlerOf(f.fVOLUME)->GetHandler(0)->RedSign(), nullptr);
    EXPECT_FALSE(f.handlerOf(f.fVOLUME)->GetHandler(0)->RedSign()->isHidden()) << "red signs stay";
}

TEST(ValidationBox, RedSignsStandBesideShownCaptions)
{
    AdForm f;
    f.lblEmail->hide();
    f.declare();
    f.showForm();
    struct Row {
        QWidget* field;
        QLabel* caption;
        // A null caption in a row means that no sign is expected, and the sign text is then not
        // read.
        const char* sign;
    };
    const Row rows[] = {
        {f.fVOLUME, f.lblVolume, "*"},
        {f.edtnew_contact_phone, f.lblPhone, "**"},
        {f.edtnew_contact_email, nullptr, nullptr}, // its caption is hidden
        {f.fPRICEIN, nullptr, nullptr},             // no caption given
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.field->objectName().toStdString());
        QLabel* sign = f.handlerOf(r.field)->GetHandler(0)->RedSign();
        if (!r.caption) {
            EXPECT_EQ(sign, nullptr);
            continue;
        }
        ASSERT_NE(sign, nullptr);
        EXPECT_EQ(sign->text(), QString::fromLatin1(r.sign));
        EXPECT_EQ(sign->parentWidget(), r.caption->parentWidget());
        // For the volume the caption starts at x = 10 and is 90 wide, so the sign belongs at (10 +
        // 90 + 2, 54) = (102, 54).
        EXPECT_EQ(sign->pos(), QPoint(r.caption->x() + r.caption->width() + 2, r.caption->y()));
    }
    // A blank sign becomes "*"; the sign follows its caption when it moves.
    TErrorBox other;
    // A second box can watch controls that another box already has. It is declared after the form,
    // so it is destroyed first, while the labels it works with still exist.
    TErrorHandler* h = other.AddField(f.fPRICEIN, {}, 0, f.lblName, "  ");
    QLabel* sign = h->GetHandler(0)->RedSign();
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->text(), QStringLiteral("*"));
    f.lblName->move(30, 40);
    f.AutoPC->setCurrentWidget(f.PrivateTS); // the move reaches the label when its page shows
    EXPECT_EQ(sign->pos(), QPoint(30 + f.lblName->width() + 2, 40));
}

TEST(ValidationBox, EmptyMessageStillMarksAndFocuses)
{
    AdForm f;
    // This is the sole field declared, so the mark, the page change and the focus can come from
    // nothing but the rule with the empty message.
    f.eb.AddField(f.edtnew_contact_email, {{"null", ""}});
    f.showForm();
    f.edtnew_contact_email->clear();
    EXPECT_FALSE(f.eb.Check());
    EXPECT_EQ(f.message(f.edtnew_contact_email), QString());
    EXPECT_EQ(f.marks(), QStringList{"PrivateTS"});
    EXPECT_EQ(f.AutoPC->currentWidget(), f.PrivateTS);
    EXPECT_EQ(f.form->focusWidget(), f.edtnew_contact_email);
}

TEST(ValidationBox, NamedFieldsAreLookedUpAtEveryCheck)
{
    AdForm f;
    f.eb.AddNamedField(f.NoticeTS, QStringLiteral("fPhoto_1"), {{"incorrect_value", MsgIncorrectValue}});
    f.eb.AddNamedField(f.NoticeTS, QStringLiteral("fVideo"), {{"incorrect_value", MsgIncorrectValue}});
    f.showForm();
    EXPECT_TRUE(f.eb.Check()) << "missing rows are skipped";

    auto* photo = add<QLineEdit>(f.NoticeTS, "fphoto_1", 10, 260); // names compare without regard to case
    photo->setText(QStringLiteral("C:\\a|b.jpg"));
    // The page is already visible, so the new edit counts as hidden until shown, and a hidden
    // field would be skipped by the check.
    photo->show();
    EXPECT_FALSE(f.eb.Check());
    TErrorHandler* h = f.eb.GetErrorHandler(0);
    EXPECT_EQ(h->GetHandler(0)->Element(), photo);
    ASSERT_NE(h->MessageLabel(), nullptr);
    EXPECT_EQ(h->MessageLabel()->text(), MsgIncorrectValue);

    // The handler outlives the control it found. It must look the name up again at the next check
    // and never use the old pointer.
    delete photo; // the photo block rebuilds its rows
    auto* again = add<QLineEdit>(f.NoticeTS, "fPhoto_1", 10, 260);
    again->setText(QStringLiteral("C:\\ok.jpg"));
    EXPECT_TRUE(f.eb.Check());
    // The new edit has not been shown, yet the handler already refers to it: the lookup takes
    // place for a hidden field as well.
    EXPECT_EQ(h->GetHandler(0)->Element(), again);

    // A reset clears the state of the field but keeps its registration, so the name is still known
    // afterwards.
    f.eb.ResetHandlerByName(QStringLiteral("fPhoto_1"));
    EXPECT_TRUE(h->HasElement(QStringLiteral("fPhoto_1")));
}

TEST(ValidationBox, MemosAndCheckBoxesFollowTheirRules)
{
    AdForm f;
    auto* memo = add<QTextEdit>(f.NoticeTS, "memnew_contact", 10, 280);
    auto* check = add<QCheckBox>(f.NoticeTS, "chk_agree", 200, 280);
    // An empty memo stops at "null"; once it holds "a|b" that rule passes and the second one
    // reports the separator.
    f.eb.AddField(memo, {{"null", MsgNotFilled}, {"incorrect_value", MsgIncorrectValue}});
    f.eb.AddField(check, {{"null", MsgChooseOne}});
    f.showForm();
    EXPECT_FALSE(f.eb.Check());
    EXPECT_EQ(f.message(memo), MsgNotFilled);
    EXPECT_EQ(f.message(check), MsgChooseOne);
    memo->setPlainText(QStringLiteral("a|b"));
    check->setChecked(true);
    EXPECT_FALSE(f.eb.Check());
    EXPECT_EQ(f.message(memo), MsgIncorrectValue);
    EXPECT_FALSE(f.message(check).has_value());
}

} // namespace
