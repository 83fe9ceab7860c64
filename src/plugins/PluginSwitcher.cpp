#include "plugins/PluginSwitcher.h"

#include <QMenu>

namespace vx {

RVXModuleInfo RVXModuleInfo::parse(const QString&) { return {}; }
int RVXModuleInfo::compare(const RVXModuleInfo&, const RVXModuleInfo&) { return 0; }
QString TVXInfoObj::Text() const { return {}; }

TVXPlug::TVXPlug() = default;
TVXPlug::~TVXPlug() = default;
void TVXPlug::AddMask(const QString& mask) { m_masks << mask; }
void TVXPlug::Load(const QStringList&) {}
bool TVXPlug::Run(int, TModuleType) { return false; }
bool TVXPlug::Run(const QString&, TModuleType) { return false; }
void TVXPlug::UnloadLib(void*) {}

QMenu* TVXPlug::CreateMenu(const QString& caption, TMenuStyle, bool, QWidget* parent)
{
    auto* menu = new QMenu(caption, parent);
    menu->setObjectName(QStringLiteral("PluginMenu"));
    return menu;
}

bool TVXPlug::ExecuteLoaded(const QString&, void** handle) const
{
    if (handle)
        *handle = nullptr;
    return false;
}
bool TVXPlug::GetInfo(TModuleType, int, TPluginInfo*) const { return false; }
void TVXPlug::DoMessage(const TPluginMsg& msg)
{
    if (OnMessage)
        OnMessage(msg);
}
void TVXPlug::DoIdle()
{
    if (OnIdle)
        OnIdle();
}
void TVXPlug::CloseAll() {}

const QVector<TPluginEntry>& TVXPlug::list(TModuleType kind) const
{
    static const QVector<TPluginEntry> none;
    switch (kind) {
    case tmtCasual: return m_casuals;
    case tmtInfo: return m_informs;
    case tmtExec: return m_executes;
    default: return none;
    }
}

void TVXPlug::callInto(void*, const std::function<void()>& fn) { fn(); }

} // namespace vx
