// Test entry: a headless QApplication around the GoogleTest run.
#include "plugins/PluginSwitcher.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The plug-in descriptions are read by the program's helper as built.
    vx::TVXPlug::setDefaultDescriber(QStringLiteral(VX_PLUGIN_INFO));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
