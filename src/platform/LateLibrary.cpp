/*
 * Opens the library on the first symbol lookup and keeps its handle, or the reason it failed, for
 * the later ones.
 */
#include "platform/LateLibrary.h"

#include <dlfcn.h>

namespace vx {

namespace {

QString lastDlError()
{
    // dlerror() clears its message when read, so it is called once and the result kept.
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("без объяснения");
}

} // namespace

void* LateLibrary::symbol(const char* name, QString* error)
{
    std::call_once(m_once, [this] {
        m_handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            m_error = QStringLiteral("%1 не загружается: %2").arg(QString::fromLatin1(m_soname), lastDlError());
    });
    // call_once has returned, so the handle and m_error are settled and need no lock.
    if (!m_handle) {
        if (error)
            *error = m_error;
        return nullptr;
    }
    dlerror(); // the reason below is this lookup's own
    void* address = dlsym(m_handle, name);
    if (!address && error)
        *error = QStringLiteral("в %1 нет %2: %3")
                     .arg(QString::fromLatin1(m_soname), QString::fromLatin1(name), lastDlError());
    return address;
}

} // namespace vx
