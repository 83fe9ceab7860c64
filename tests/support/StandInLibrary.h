#pragma once
// Opens a late library (the HTTP or the XML one) from another file for the
// life of the object: the stand-in build of tests/vxp/standin, which lacks
// functions the program needs, the failing build beside it, whose calls all
// fail, or a file that does not exist at all.
#include <QByteArray>
#include <QString>

namespace vxtest {

class StandInLibrary {
public:
    // use: vx::http::useLibraryFile or vx::xml::useLibraryFile.
    explicit StandInLibrary(void (*use)(const char*), QString file = brokenBuild())
        : m_use(use)
        , m_file(std::move(file))
    {
        m_use(m_file.toLocal8Bit().constData());
    }
    ~StandInLibrary() { m_use(nullptr); }
    StandInLibrary(const StandInLibrary&) = delete;
    StandInLibrary& operator=(const StandInLibrary&) = delete;

    const QString& file() const { return m_file; }

    // A build that opens but lacks functions.
    static QString brokenBuild() { return QStringLiteral(VX_TEST_PLUGIN_DIR "/libvx-standin.so"); }
    // A build that has every function, but whose calls fail.
    static QString failingBuild() { return QStringLiteral(VX_TEST_PLUGIN_DIR "/libvx-failing.so"); }
    // A library that is not there.
    static QString missing() { return QStringLiteral("libvx-absent.so.9"); }

private:
    void (*m_use)(const char*);
    QString m_file;
};

} // namespace vxtest
