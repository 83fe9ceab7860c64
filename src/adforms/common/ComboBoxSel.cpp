/*
 * Completes typed text in editable combo boxes from their own items by filtering the key events of
 * their line edits. A key press records the lengths before the edit changes; the matching release
 * reads the changed text, finds an item and selects the proposed rest. The filter returns false
 * throughout, so the edits still handle each key themselves.
 */
#include "adforms/common/ComboBoxSel.h"

#include "adforms/common/ErrorBox.h"

#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

namespace vx {

namespace {

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}

} // namespace

TComboBoxSel::TComboBoxSel(QWidget* form)
    : QObject(form)
    , fForm(form)
{
    if (!form)
        return;
    const auto combos = form->findChildren<QComboBox*>();
    for (QComboBox* combo : combos) {
        if (!combo->isEditable() || !combo->lineEdit() || !EnclosingTabPage(combo))
            continue;
        Target t{combo, combo->lineEdit(), combo->completer()};
        // The box's own inline completion would fight with this one.
        combo->setCompleter(nullptr);
        t.edit->installEventFilter(this);
        m_targets.append(t);
    }
}

TComboBoxSel::~TComboBoxSel()
{
    release();
}

void TComboBoxSel::release()
{
    // The pointers turn null when Qt deletes a widget or completer, so only what still exists is
    // touched. A second call finds an empty list.
    for (const Target& t : m_targets) {
        if (t.edit)
            t.edit->removeEventFilter(this);
        if (t.combo && t.completer)
            t.combo->setCompleter(t.completer);
    }
    m_targets.clear();
    sCnt = wCnt = 0;
}

void TComboBoxSel::KillMF()
{
    // The object has to come from new, and the caller's pointer is dead afterwards.
    release();
    delete this;
}

QList<QComboBox*> TComboBoxSel::Targets() const
{
    QList<QComboBox*> out;
    for (const Target& t : m_targets)
        if (t.combo)
            out << t.combo;
    return out;
}

QComboBox* TComboBoxSel::comboOf(QObject* edit) const
{
    for (const Target& t : m_targets)
        if (t.edit == edit)
            return t.combo;
    return nullptr;
}

bool TComboBoxSel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Otherwise letting go of Shift after a capital letter would start another search, and
    // pressing it would overwrite the counts.
    if (isModifierKey(key->key()))
        return false;
    QComboBox* combo = comboOf(watched);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!combo || !edit)
        return false;

    if (type == QEvent::KeyPress) {
        sCnt = static_cast<int>(edit->selectedText().size());
        wCnt = static_cast<int>(edit->text().size());
        return false;
    }
    if (key->isAutoRepeat() || combo->count() == 0)
        return false;

    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const int index = combo->currentIndex() >= 0 ? combo->currentIndex() : 0;
        combo->setCurrentIndex(index);
        combo->setEditText(combo->itemText(index));
        edit->selectAll();
        return false;
    }

    const bool backspace = key->key() == Qt::Key_Backspace;
    QString text = edit->text();
    // Typed "To" with "yota" proposed gives sCnt 4 and wCnt 6. Backspace leaves "To", the chop
    // makes it "T", and if "Toyota" matches again the selection starts at 6 - 4 - 1 = 1.
    if (sCnt > 0 && backspace)
        text.chop(1); // the first Backspace only took the proposal away
    const int typed = static_cast<int>(text.size());
    for (int i = 0; i < combo->count(); ++i) {
        const QString item = combo->itemText(i);
        // An empty text matches the first item, which is then selected whole.
        if (item.size() < typed || QStringView(item).left(typed).compare(text, Qt::CaseInsensitive) != 0)
            continue;
        combo->setCurrentIndex(i);
        combo->setEditText(item);
        const int from = std::clamp(backspace ? wCnt - sCnt - 1 : typed, 0, static_cast<int>(item.size()));
        edit->setSelection(from, static_cast<int>(item.size()) - from);
        return false;
    }
    // Text that begins no item is replaced by the first item.
    combo->setCurrentIndex(0);
    combo->setEditText(combo->itemText(0));
    edit->selectAll();
    return false;
}

} // namespace vx
