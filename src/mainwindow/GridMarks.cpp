#include "mainwindow/GridMarks.h"

namespace vx {

const QPixmap& ImageList1(int)
{
    static const QPixmap none;
    return none;
}

} // namespace vx
