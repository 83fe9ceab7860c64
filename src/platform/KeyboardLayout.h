#pragma once
// The keyboard layouts of the desktop session: which ones there are, which
// one is active, and switching to another. On X11 (Qt platform "xcb") these
// are the XKB groups of the core keyboard; elsewhere there is nothing to
// switch. Tests install their own.
#include <QString>
#include <QStringList>

namespace vx {

class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    // The layouts in switching order, by name ("English (US)", "Russian").
    virtual QStringList layouts() = 0;
    // The index of the active layout; -1 when unknown.
    virtual int active() = 0;
    // Makes the layout of that index active for the whole session.
    virtual void activate(int index) = 0;
};

// The layout service in use; never null.
KeyboardLayout& keyboardLayout();
// Installs a service (not owned); nullptr restores the platform's own.
void setKeyboardLayout(KeyboardLayout* layout);

// True for a Russian layout's name ("Russian", "Russian (phonetic)", "ru").
bool IsRussianLayoutName(const QString& name);

} // namespace vx
