// Test entry: a headless QApplication around the GoogleTest run.
#include "plugins/PluginSwitcher.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// Every test program runs all its cases in one process. A case that starts
// the program applies the skin, the window icon and Qt's translation to the
// whole application; the next case gets the application's own look back, as
// it would in a process of its own.
class ApplicationLook : public ::testing::EmptyTestEventListener {
public:
    explicit ApplicationLook(QApplication& app)
        : m_app(app), m_sheet(app.styleSheet()), m_font(QApplication::font()), m_palette(QApplication::palette()),
          m_icon(QApplication::windowIcon())
    {
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (QTranslator* t : m_app.findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        if (QApplication::windowIcon().cacheKey() != m_icon.cacheKey())
            QApplication::setWindowIcon(m_icon);
        if (m_app.styleSheet() != m_sheet)
            m_app.setStyleSheet(m_sheet);
        if (QApplication::font() != m_font)
            QApplication::setFont(m_font);
        if (QApplication::palette() != m_palette)
            QApplication::setPalette(m_palette);
    }

private:
    QApplication& m_app;
    QString m_sheet;
    QFont m_font;
    QPalette m_palette;
    QIcon m_icon;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The user's own data folder (where the program keeps what it cannot
    // keep in its folder) is the run's own, for the programs it starts too.
    const QTemporaryDir userData;
    qputenv("XDG_DATA_HOME", QFile::encodeName(userData.path()));
    // So are its settings folder, where plug-ins keep their own settings.
    const QTemporaryDir userConfig;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(userConfig.path()));
    QApplication app(argc, argv);
    // The plug-in descriptions are read by the program's helper as built.
    vx::TVXPlug::setDefaultDescriber(QStringLiteral(VX_PLUGIN_INFO));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ApplicationLook(app));
    return RUN_ALL_TESTS();
}
