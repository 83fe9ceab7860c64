#pragma once
// The plug-in manager. Until plug-in libraries are hosted it finds nothing,
// so every start by name does nothing and the plug-in menu stays empty.
#include <QString>
#include <QStringList>

class QMenu;
class QWidget;

namespace vx {

enum TModuleType { tmtCasual = 0, tmtInfo = 1, tmtExec = 2, tmtUndefined = 3 };
enum TMenuStyle { msIncluded = 0 };

class TVXPlug {
public:
    void AddMask(const QString& mask) { m_masks << mask; }
    void Load(const QStringList& includeFolders);
    bool Run(const QString& name, TModuleType kind);
    QMenu* CreateMenu(const QString& caption, TMenuStyle style, bool sorted, QWidget* parent);

private:
    QStringList m_masks;
    QStringList m_folders;
};

} // namespace vx
