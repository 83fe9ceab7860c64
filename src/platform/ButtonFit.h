#pragma once
// The room a push button's caption takes: the caption in the button's own
// font and the margins its style keeps between the caption and the edges.
#include <QStringList>
#include <QStyleOptionButton>

class QPushButton;

namespace vx {

// The style option the button paints itself with, over its own rectangle.
QStyleOptionButton ButtonStyleOption(const QPushButton* button);

// The smallest width at which the button shows its whole caption (and icon).
int CaptionFitWidth(const QPushButton* button);

// The smallest width at which the button shows each of the captions it may
// take, one at a time.
int CaptionsFitWidth(const QPushButton* button, const QStringList& captions);

// The width for a button laid out at `width`: that width, or the caption's
// fit width where the caption needs more.
int FittedButtonWidth(const QPushButton* button, int width);

} // namespace vx
