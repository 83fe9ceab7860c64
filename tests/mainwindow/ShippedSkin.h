#pragma once
// The shipped skin applied to the application, as the program applies it at
// start-up, for the life of the object; the application's style sheet, font
// and palette come back afterwards.
#include "platform/Skin.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <gtest/gtest.h>

namespace vxtest {

class ShippedSkin {
public:
    ShippedSkin()
        : m_app(qobject_cast<QApplication*>(QCoreApplication::instance()))
        , m_sheet(m_app->styleSheet())
        , m_font(QApplication::font())
        , m_palette(QApplication::palette())
    {
        QString error;
        loaded = m_skin.loadFromFile(QStringLiteral(VX_RESOURCES_DIR "/Skins/first/skin.ini"), &error);
        EXPECT_TRUE(loaded) << error.toStdString();
        if (loaded)
            m_skin.applyTo(*m_app);
    }
    ~ShippedSkin()
    {
        m_app->setStyleSheet(m_sheet);
        QApplication::setFont(m_font);
        QApplication::setPalette(m_palette);
    }
    bool loaded = false;

private:
    QApplication* m_app;
    QString m_sheet;
    QFont m_font;
    QPalette m_palette;
    vx::SkinData m_skin;
};

} // namespace vxtest
