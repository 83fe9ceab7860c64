#pragma once
// The 15 x 15 marks the section grids draw (the main window's image list).
#include <QPixmap>

namespace vx {

enum GridMark {
    MarkSortAscending = 0,  // sort entry of direction 0
    MarkSortDescending = 1, // sort entry of direction 1
    MarkFilter = 2,         // a column with a filter editor
    MarkFilterPressed = 3,  // the same while its header cell is pressed
    MarkCamera = 4,         // a row with photos, not selected
    MarkCameraSelected = 5, // a row with photos, selected
};

// The picture of a mark; a null pixmap for any other index.
const QPixmap& ImageList1(int index);

} // namespace vx
