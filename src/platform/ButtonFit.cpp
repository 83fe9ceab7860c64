#include "platform/ButtonFit.h"

#include <QPushButton>
#include <QStringList>
#include <QStyle>

#include <algorithm>

namespace vx {

QStyleOptionButton ButtonStyleOption(const QPushButton* button)
{
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    opt.icon = button->icon();
    opt.iconSize = button->iconSize();
    if (button->isDefault())
        opt.features |= QStyleOptionButton::DefaultButton;
    if (button->autoDefault())
        opt.features |= QStyleOptionButton::AutoDefaultButton;
    if (button->isFlat())
        opt.features |= QStyleOptionButton::Flat;
    return opt;
}

namespace {

int fitWidth(const QPushButton* button, const QString& caption)
{
    // The style sheet in force sets the font and the margins on polishing.
    const_cast<QPushButton*>(button)->ensurePolished();
    QStyleOptionButton opt = ButtonStyleOption(button);
    opt.text = caption;
    // The caption's room is the contents rectangle; the rest of the button's
    // width is the style's margins, whatever width it is asked for.
    opt.rect = QRect(0, 0, 1000, std::max(button->height(), 1));
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
    int need = button->fontMetrics().size(Qt::TextShowMnemonic, opt.text).width();
    if (!opt.icon.isNull())
        need += opt.iconSize.width() + 4;
    return need + (opt.rect.width() - contents.width());
}

} // namespace

int CaptionFitWidth(const QPushButton* button) { return fitWidth(button, button->text()); }

int CaptionsFitWidth(const QPushButton* button, const QStringList& captions)
{
    int width = 0;
    for (const QString& caption : captions)
        width = std::max(width, fitWidth(button, caption));
    return width;
}

int FittedButtonWidth(const QPushButton* button, int width) { return std::max(width, CaptionFitWidth(button)); }

} // namespace vx
