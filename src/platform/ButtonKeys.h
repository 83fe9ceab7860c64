#pragma once
// The keys of a push button on this platform: a focused button takes its own
// Enter (Return and the keypad's Enter) as a click, as it takes Space. A
// window's own Enter rule (its key handler: Enter acts as "Ок", as "Найти")
// then acts only where the focus is not on a button.
class QPushButton;

namespace vx {

// Makes the button take its own Enter while it has the focus and is enabled.
// It does not become the window's default button: Enter with the focus
// elsewhere goes to the window's own rule, as before.
void TakesOwnEnter(QPushButton* button);

} // namespace vx
