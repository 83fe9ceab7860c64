#pragma once
// Opening a web address in the user's browser. The program opens through the
// desktop; tests install an opener that records the addresses.
#include <QString>
#include <QUrl>

namespace vx {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QUrl& url) = 0;
};

// The opener in use; never null (the desktop one by default).
UrlOpener& urlOpener();
// Installs an opener (not owned); nullptr restores the desktop one.
void setUrlOpener(UrlOpener* opener);

// Opens an address that came from outside the program (the gate, a stored
// ad): only a well-formed http or https address with a host reaches the
// opener; anything else (files, other schemes, broken text) is refused and
// gives false.
bool OpenWebAddress(const QString& address);

} // namespace vx
