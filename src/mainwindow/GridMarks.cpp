#include "mainwindow/GridMarks.h"

#include <array>

// The pictures live in the static core library's resources; register them
// before the first one is read.
static void initGridMarkResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace vx {

const QPixmap& ImageList1(int index)
{
    static const std::array<QPixmap, 6> marks = [] {
        initGridMarkResources();
        std::array<QPixmap, 6> m;
        for (int i = 0; i < int(m.size()); ++i)
            m[size_t(i)] = QPixmap(QStringLiteral(":/vx/images/marks/mark%1.png").arg(i));
        return m;
    }();
    static const QPixmap none;
    return index >= 0 && index < int(marks.size()) ? marks[size_t(index)] : none;
}

} // namespace vx
