#pragma once
// An address opener that only records what it was asked to open; it is the
// program's opener while it lives.
#include "platform/UrlOpener.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace vxtest {

struct RecordingOpener : vx::UrlOpener {
    RecordingOpener() { vx::setUrlOpener(this); }
    ~RecordingOpener() override { vx::setUrlOpener(nullptr); }
    QList<QUrl> urls;
    QStringList opened; // the same, as texts
    bool open(const QUrl& url) override
    {
        urls << url;
        opened << url.toString();
        return true;
    }
};

} // namespace vxtest
