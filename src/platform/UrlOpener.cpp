/*
 * Checks an address and hands it to the installed opener, or to the desktop's when none is
 * installed.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>

namespace vx {

namespace {

class DesktopOpener : public UrlOpener {
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

UrlOpener*& installed()
{
    static UrlOpener* opener = nullptr;
    return opener;
}

} // namespace

UrlOpener& urlOpener()
{
    static DesktopOpener desktop;
    return installed() ? *installed() : desktop;
}

void setUrlOpener(UrlOpener* opener) { installed() = opener; }

bool OpenWebAddress(const QString& address)
{
    // Strict parsing rejects malformed text that Qt's default mode would repair, so outer spaces
    // are trimmed first.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return urlOpener().open(url);
}

} // namespace vx
