#pragma once
// The keys of a push button on this platform: a focused button takes its own
// Enter (Return and the keypad's Enter) as a click, as it takes Space. A
// window's own Enter rule (its key handler: Enter acts as "Ок", as "Найти")
// then acts only where the focus is not on a button.
class QKeyEvent;
class QPushButton;

namespace vx {

// Makes the button take its own Enter while it has the focus and is enabled.
// It does not become the window's default button: Enter with the focus
// elsewhere goes to the window's own rule, as before.
void TakesOwnEnter(QPushButton* button);

// The same for a window's key filter that sees a key before the focused
// button: true when the key is the button's own Enter (Return or the
// keypad's Enter, no other modifier, the button enabled and shown), which
// then has clicked it once (not again for a held key's repeats).
bool PressedByOwnEnter(QPushButton* button, QKeyEvent* key);

} // namespace vx
