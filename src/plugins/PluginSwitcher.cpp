#include "plugins/PluginSwitcher.h"

#include <QMenu>

namespace vx {

void TVXPlug::Load(const QStringList& includeFolders) { m_folders = includeFolders; }

bool TVXPlug::Run(const QString&, TModuleType) { return false; }

QMenu* TVXPlug::CreateMenu(const QString& caption, TMenuStyle, bool, QWidget* parent)
{
    auto* menu = new QMenu(caption, parent);
    menu->setObjectName(QStringLiteral("PluginMenu"));
    return menu;
}

} // namespace vx
