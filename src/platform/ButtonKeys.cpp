#include "platform/ButtonKeys.h"

#include <QKeyEvent>
#include <QPushButton>

namespace vx {

namespace {

// Lives as the button's child and watches only that button.
class OwnEnter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        return PressedByOwnEnter(static_cast<QPushButton*>(watched), static_cast<QKeyEvent*>(event));
    }
};

} // namespace

bool PressedByOwnEnter(QPushButton* button, QKeyEvent* key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    if (!button->isEnabled() || !button->isVisible())
        return false;
    key->accept();
    // A held key repeats: the button is pressed once.
    if (!key->isAutoRepeat())
        button->click();
    return true;
}

void TakesOwnEnter(QPushButton* button)
{
    button->setAutoDefault(false);
    button->installEventFilter(new OwnEnter(button));
}

} // namespace vx
