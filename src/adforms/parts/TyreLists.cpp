#include "adforms/parts/TyreLists.h"

#include <QComboBox>

namespace vx {

bool SelectBySeparatorSwap(const QString& text, QComboBox* list)
{
    if (!list)
        return false;
    QString swapped;
    if (text.contains(QLatin1Char(',')))
        swapped = QString(text).replace(QLatin1Char(','), QLatin1Char('.'));
    else if (text.contains(QLatin1Char('.')))
        swapped = QString(text).replace(QLatin1Char('.'), QLatin1Char(','));
    else
        return false;
    const int at = list->findText(swapped, Qt::MatchExactly);
    list->setCurrentIndex(at);
    return at >= 0;
}

} // namespace vx
