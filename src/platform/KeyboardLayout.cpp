/*
 * Chooses the service behind keyboardLayout(): an installed one first, else XKB on the xcb
 * platform, else one that reports nothing. The XKB service opens its display connection on the
 * first query or switch and keeps it for later calls. Names and the active group share one
 * numbering, so a position in layouts() can be passed to activate().
 */
#include "platform/KeyboardLayout.h"

#include <QGuiApplication>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace vx {

namespace {

// Nothing to switch (Wayland, the offscreen platform, no display).
class NoKeyboardLayout final : public KeyboardLayout {
public:
    QStringList layouts() override { return {}; }
    int active() override { return -1; }
    void activate(int) override {}
};

// The XKB groups of the core keyboard, on a connection of our own.
class XkbKeyboardLayout final : public KeyboardLayout {
public:
    ~XkbKeyboardLayout() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    QStringList layouts() override
    {
        QStringList names;
        Display* d = display();
        if (!d)
            return names;
        XkbDescPtr desc = XkbAllocKeyboard();
        if (!desc)
            return names;
        // The first call brings num_groups, the second the group names, as atoms still to be
        // turned into text.
        if (XkbGetControls(d, XkbGroupsWrapMask, desc) == Success
            && XkbGetNames(d, XkbGroupNamesMask, desc) == Success && desc->ctrls && desc->names) {
            const int count = desc->ctrls->num_groups;
            for (int i = 0; i < count && i < XkbNumKbdGroups; ++i) {
                const Atom atom = desc->names->groups[i];
                char* text = atom != None ? XGetAtomName(d, atom) : nullptr;
                // A group without a name still gets an empty entry, so that positions stay equal
                // to group numbers.
                names << (text ? QString::fromUtf8(text) : QString());
                if (text)
                    XFree(text);
            }
        }
        XkbFreeKeyboard(desc, 0, True);
        return names;
    }

    int active() override
    {
        Display* d = display();
        if (!d)
            return -1;
        XkbStateRec state;
        if (XkbGetState(d, XkbUseCoreKbd, &state) != Success)
            return -1;
        return state.group;
    }

    void activate(int index) override
    {
        Display* d = display();
        if (!d || index < 0 || index >= XkbNumKbdGroups)
            return;
        XkbLockGroup(d, XkbUseCoreKbd, static_cast<unsigned int>(index));
        // The lock request awaits no reply; unflushed, it could sit in Xlib's buffer until some
        // later call.
        XFlush(d);
    }

private:
    Display* display()
    {
        // Marked before the outcome is known: a failed open is not tried again, and later calls
        // get null.
        if (!m_tried) {
            m_tried = true;
            int major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0;
            m_display = XkbOpenDisplay(nullptr, nullptr, nullptr, &major, &minor, &reason);
        }
        return m_display;
    }

    bool m_tried = false;
    Display* m_display = nullptr;
};

KeyboardLayout* g_installed = nullptr;

KeyboardLayout& platformLayout()
{
    static NoKeyboardLayout none;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        static XkbKeyboardLayout xkb;
        return xkb;
    }
    return none;
}

} // namespace

KeyboardLayout& keyboardLayout()
{
    return g_installed ? *g_installed : platformLayout();
}

void setKeyboardLayout(KeyboardLayout* layout)
{
    g_installed = layout;
}

bool IsRussianLayoutName(const QString& name)
{
    const QString n = name.trimmed();
    // The short code must stand alone or be followed by a parenthesis: "RU" and "ru(phonetic)"
    // pass, "run" does not.
    return n.startsWith(QLatin1String("Russian"), Qt::CaseInsensitive)
        || n.compare(QLatin1String("ru"), Qt::CaseInsensitive) == 0
        || n.startsWith(QLatin1String("ru("), Qt::CaseInsensitive);
}

} // namespace vx
