#include "adforms/common/AdDialog.h"
#include "adforms/common/AdDialogShared.h"

#include "adforms/common/ErrorBox.h"
#include "adforms/common/FieldHint.h"
#include "adforms/common/InputHelpers.h"
#include "adforms/common/PhotoList.h"
#include "platform/ButtonKeys.h"
#include "sections/Records.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>

namespace vx {

using namespace addialog;

namespace {

void switchLayout(KbLayout l)
{
    if (l == KbLayout::Russian)
        SwitchToRussianLayout();
    else if (l == KbLayout::NotRussian)
        SwitchFromRussianLayout();
}

} // namespace

// ---- showing and closing ------------------------------------------------------------------

void TAdDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous() || m_open)
        return;
    FormShow();
    FormActivate();
}

void TAdDialog::takeMode()
{
    // The word is compared without regard to case ("Edit" edits too).
    const bool edit = m_modeWord->compare(QLatin1String("edit"), Qt::CaseInsensitive) == 0;
    m_desc = edit ? m_editDesc : m_addDesc;
    setWindowTitle(m_desc.title);
    m_save->setText(m_desc.saveCaption);
    m_cancel->setText(m_desc.cancelCaption);
    m_reset->setVisible(!edit);
}

void TAdDialog::FormShow()
{
    if (m_modeWord)
        takeMode();
    m_open = true;
    qApp->installEventFilter(this);
    m_ready = false;
    m_pages->tabBar()->setContentsMargins(0, 0, 0, 0);
    if (m_photoBlock)
        m_photoBlock->Create(1);
    m_save->setEnabled(true);
    m_cancel->setEnabled(true);
    if (m_desc.mode == AdMode::New) {
        ClearNoticeForm();
        if (m_modeWord) {
            // The town is the reset's: the town column's own remembered
            // town, else its first item.
            FillContactsFromSettings(false);
            if (QComboBox* town = combo(QStringLiteral("CBTown")); town && town->currentIndex() < 0 && town->count() > 0)
                town->setCurrentIndex(0);
        }
        m_ready = false;
    } else {
        if (m_modeWord) {
            // The add description's reset clears every field first.
            std::swap(m_desc, m_addDesc);
            ClearNoticeForm();
            std::swap(m_desc, m_addDesc);
            LoadFromRow();
        }
        for (const ColumnDesc& c : m_desc.columns) {
            if (c.codec == Codec::Photos && m_photoBlock) {
                m_photoBlock->FillAllBoxes();
            } else if (c.codec == Codec::Video) {
                QString v;
                GetCurrentRowField(m_desc.section, c.column, v);
                setColumnValue(c, v);
            }
        }
    }
    beforeChecks();
    buildChecks();
    formShown();
    if (m_desc.mode == AdMode::New)
        m_ready = true;
}

void TAdDialog::FormActivate()
{
    m_pages->setCurrentIndex(0);
    if (QWidget* w = control(m_desc.focusOnActivate))
        w->setFocus();
    if (m_desc.mode == AdMode::Edit)
        m_ready = true;
}

void TAdDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (FieldHintWindow && isVisible() && isAncestorOf(FieldHintWindow->Field()))
        FieldHintWindow->SetHintRect();
}

void TAdDialog::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TAdDialog::FormClose()
{
    if (!m_open)
        return;
    m_open = false;
    qApp->removeEventFilter(this);
    m_pages->setCurrentIndex(0);
    previewClose();
    m_errorBox.reset();
    if (m_photoBlock)
        m_photoBlock->KillMF();
    m_ready = false;
}

// ---- keys and preview ----------------------------------------------------------------------

QString TAdDialog::previewText(QWidget* field) const
{
    const ControlDesc* s = descOf(field->objectName());
    auto* e = qobject_cast<QLineEdit*>(field);
    if (!s || !e)
        return QString();
    if (!s->previewCurrency.isEmpty()) {
        QComboBox* currency = combo(s->previewCurrency);
        return PricePreviewText(e->text(), currency ? currency->currentText() : QString());
    }
    return e->text();
}

void TAdDialog::previewEnter(QWidget* field) { previewShow(field, previewText(field)); }

void TAdDialog::previewChange(QWidget* field)
{
    const ControlDesc* s = descOf(field->objectName());
    if (!m_ready || !s || !s->preview)
        return;
    previewShow(field, previewText(field));
}

QString TAdDialog::PreviewShown()
{
    return FieldHintWindow ? FieldHintWindow->HintCaption() : QString();
}

// While the dialog is shown it sees the events of all its widgets (the photo
// rows and the video link are made at run time) through one filter on the
// application, and only there: a second filter on a widget would see each of
// its events twice.
bool TAdDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    // A window of its own coming up during a user action (the photo viewer,
    // a box) is a modal child of the dialog.
    if (event->type() == QEvent::Show && m_actionDepth > 0 && w && w != this && w->isWindow()
        && (w->windowType() == Qt::Dialog || w->windowType() == Qt::Window))
        m_childShown = true;
    const bool mine = w && (w == this || isAncestorOf(w));
    if (!mine)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (m_open && handleKey(watched, static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::FocusIn: {
        // In scrolled pages the field taking the focus comes into view.
        if (m_scroll && m_pages->isAncestorOf(w))
            m_scroll->ensureWidgetVisible(w);
        const ControlDesc* s = descOf(w->objectName());
        if (!s)
            break;
        if (s->kind == CtlKind::Edit && s->layout != KbLayout::Keep)
            switchLayout(s->layout);
        if (s->preview)
            previewEnter(w);
        // A list that opens on entry drops down on every entry (the mouse,
        // Tab, a failed check giving it the focus), not when its own
        // drop-down closes or the dialog comes back active.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (s->opensOnEntry && isList(s->kind) && m_ready && reason != Qt::PopupFocusReason
            && reason != Qt::ActiveWindowFocusReason)
            if (auto* b = qobject_cast<QComboBox*>(w))
                b->showPopup();
        break;
    }
    case QEvent::FocusOut: {
        // A list's own drop-down does not leave the list.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
            break;
        const ControlDesc* s = descOf(w->objectName());
        QWidget* shown = previewField();
        const ControlDesc* owner = shown ? descOf(shown->objectName()) : nullptr;
        if (s && shown && (shown == w || (owner && owner->previewCurrency == s->name)))
            previewClose();
        break;
    }
    case QEvent::MouseButtonPress:
        if (qobject_cast<QLabel*>(w)) {
            // The caption of a lone check box toggles it.
            for (const ControlDesc& c : m_desc.controls)
                if (c.kind == CtlKind::Check && !c.caption.isEmpty()
                    && (c.captionName.isEmpty() ? QStringLiteral("lbl") + c.name : c.captionName) == w->objectName())
                    if (auto* b = box(c.name); b && b->isVisible())
                        b->toggle();
        } else if (w == this || m_pages->indexOf(w) >= 0) {
            previewClose();
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

bool TAdDialog::handleKey(QObject* watched, QKeyEvent* key)
{
    const int k = key->key();
    QWidget* w = qobject_cast<QWidget*>(watched);
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        // A focused button takes its own Enter, as it takes its Space; the
        // dialog's Enter rule is for the fields. Not the button's own Enter
        // (Ctrl held, say), the key does nothing there.
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            PressedByOwnEnter(button, key);
            return true;
        }
        if (key->modifiers() & Qt::ControlModifier) {
            if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
                m->insertPlainText(QStringLiteral("\n"));
                return true;
            }
            if (auto* m = qobject_cast<QPlainTextEdit*>(w ? w->parentWidget() : nullptr)) {
                m->insertPlainText(QStringLiteral("\n"));
                return true;
            }
        }
        // A dialog that saves on Enter in some fields only.
        if (!m_desc.enterSavesIn.isEmpty() && !(w && m_desc.enterSavesIn.contains(w->objectName())))
            return true;
        if (m_desc.enterSaves && m_save->isEnabled())
            m_save->click();
        return true;
    }
    // A dialog whose fields all refuse "|".
    if (m_desc.pipeRefused && key->text() == QLatin1String("|"))
        return true;
    if (k == Qt::Key_Escape) {
        // A dialog whose Esc acts in some fields only.
        if (!m_desc.escIn.isEmpty() && !(w && m_desc.escIn.contains(w->objectName())))
            return true;
        // Esc first hides a shown preview, unless the dialog cancels at once.
        // Taken here, the key never reaches QDialog, which would close.
        if (FieldHintWindow && !m_desc.escCancelsAtOnce)
            previewClose();
        else if (m_desc.escCancels)
            m_cancel->click();
        return true;
    }
    // A list takes no typed characters: the key switches the keyboard layout
    // and jumps to the next item starting with it.
    QComboBox* list = qobject_cast<QComboBox*>(w);
    if (!list && w && qobject_cast<QLineEdit*>(w))
        list = qobject_cast<QComboBox*>(w->parentWidget());
    const ControlDesc* s = list ? descOf(list->objectName()) : nullptr;
    if (s && isList(s->kind)) {
        const QString text = key->text();
        if (text.isEmpty() || !text.at(0).isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        if (s->layout != KbLayout::Keep) {
            switchLayout(s->layout);
            FireChar(text.at(0), list);
        }
        const bool refused = s->filter == KeyFilter::NoPipe && text == QLatin1String("|");
        return !(s->ownKeys || s->typedText) || refused;
    }
    return false;
}

void TAdDialog::FireChar(QChar key, QComboBox* list) { vx::FireChar(key, list); }

} // namespace vx
