#include "mainwindow/MyDialogs.h"
#include "mainwindow/Splash_Unit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Counts the boxes instead of showing them.
class CountingMessages : public vx::MessageService {
public:
    int messageDlg(const QString& message, vx::TMsgDlgType, vx::TMsgDlgButtons) override
    {
        shown.append(message);
        return vx::mrOk;
    }
    int yesNo(const QString&, const QString&) override { return vx::mrNo; }
    QStringList shown;
};

// What Qt and the program say while a test runs.
QtMessageHandler previousHandler = nullptr;
QStringList said;
void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    said << text;
    previousHandler(type, context, text);
}

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vx::setMessageService(&messages);
        said.clear();
        previousHandler = qInstallMessageHandler(recordMessage);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        vx::setMessageService(nullptr);
    }

    void showSplash(vx::TSplash& splash)
    {
        splash.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    }

    CountingMessages messages;
};

// Pixels of the image inside the rectangle that differ from the other image.
int changedPixels(const QImage& a, const QImage& b, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++n;
    return n;
}

// The darkest grey level of the rectangle (0 black .. 255 white).
int darkest(const QImage& image, const QRect& r)
{
    int level = 255;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            level = qMin(level, qGray(image.pixel(x, y)));
    return level;
}

TEST(SplashResolution, WarnsOnlyWhenBothSidesAreBelowTheMinimum)
{
    const std::pair<QSize, bool> cases[] = {
        {{1024, 500}, false}, {{640, 480}, true},  {{700, 700}, false}, {{799, 599}, true},
        {{800, 599}, false},  {{799, 600}, false}, {{800, 600}, false}, {{1920, 1080}, false},
    };
    for (const auto& [screen, warn] : cases)
        EXPECT_EQ(vx::TSplash::ResolutionTooLow(screen), warn) << screen.width() << "x" << screen.height();
}

TEST_F(SplashTest, IsABorderlessCentredWindowOfThePictureSize)
{
    vx::TSplash splash;
    EXPECT_EQ(splash.objectName(), "Splash");
    EXPECT_EQ(splash.size(), QSize(504, 324));
    EXPECT_EQ(splash.picture().size(), QSize(504, 324));
    // The pixels the build made are the shipped picture's, and the window shows them.
    const QImage shipped = QImage(QStringLiteral(VX_RESOURCES_DIR "/images/splash.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shipped.isNull());
    EXPECT_EQ(splash.picture(), shipped);
    EXPECT_EQ(splash.grab().toImage().convertToFormat(QImage::Format_RGB32), shipped);
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash.geometry().center(), QGuiApplication::primaryScreen()->geometry().center());
    EXPECT_EQ(QCoreApplication::applicationName(), "Vx Offline");
    EXPECT_TRUE(splash.lastStatusRect().isEmpty());
}

TEST_F(SplashTest, ShowingStartsTransparentAndTheFadeEndsOpaque)
{
    vx::TSplash splash;
    showSplash(splash);
    EXPECT_EQ(splash.windowOpacity(), 0.0);
    EXPECT_EQ(splash.fadeLevel(), 0);

    // Every step that changes the opacity repaints; record the opacity each
    // paint sees.
    struct Recorder : QObject {
        QList<double> opacities;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                opacities.append(static_cast<QWidget*>(o)->windowOpacity());
            return false;
        }
    } recorder;
    splash.installEventFilter(&recorder);
    splash.set_alpha_channel();
    splash.removeEventFilter(&recorder);

    EXPECT_EQ(splash.windowOpacity(), 1.0);
    EXPECT_EQ(splash.fadeLevel(), 256 * 4);
    // Alpha 4 per step: opaque from the 65th step (level 256) on; the 191
    // steps after it would paint the same opaque picture again.
    ASSERT_EQ(recorder.opacities.size(), 65);
    EXPECT_EQ(recorder.opacities.first(), 0.0);
    for (int i = 1; i < recorder.opacities.size(); ++i) {
        EXPECT_GT(recorder.opacities[i], recorder.opacities[i - 1]) << i;
        EXPECT_NEAR(recorder.opacities[i], std::min(4 * i, 255) / 255.0, 0.01) << i;
    }
    EXPECT_LT(recorder.opacities[63], 1.0);
    EXPECT_EQ(recorder.opacities[64], 1.0);
    // The offscreen platform has no window opacity: Qt's warning at each
    // step is not passed on, and what is said after the fade is again.
    EXPECT_EQ(said.filter(QLatin1String("opacity")), QStringList());
    qWarning("after the fade");
    EXPECT_EQ(said.filter(QLatin1String("after the fade")).size(), 1);
    // The offscreen screen is large enough: no resolution warning.
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(SplashTest, StatusIsDrawnOnlyWhileShowing)
{
    vx::TSplash splash;
    const QImage blank = splash.picture();
    const QRect statusArea(117, 151, 300, 16);

    splash.draw_status_string(QStringLiteral("Проверка базы данных"));
    EXPECT_EQ(splash.picture(), blank);
    EXPECT_TRUE(splash.lastStatusRect().isEmpty());

    showSplash(splash);
    splash.set_alpha_channel();
    const QImage before = splash.grab().toImage().convertToFormat(QImage::Format_RGB32);
    splash.draw_status_string(QStringLiteral("Проверка базы данных"));
    const QImage after = splash.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(changedPixels(before, after, statusArea), 20);
    const QRect longRect = splash.lastStatusRect();
    // The status starts at (117, 151); the rectangle may take in a pixel
    // of glyph overhang around it.
    EXPECT_TRUE(longRect.contains(QPoint(117, 151)));
    EXPECT_GE(longRect.left(), 115);
    EXPECT_GE(longRect.top(), 149);
    EXPECT_GT(longRect.width(), 60);

    // A shorter line wipes the longer one first: nothing of it is left
    // to the right of the new text.
    splash.draw_status_string(QStringLiteral("ОК"));
    const QRect shortRect = splash.lastStatusRect();
    ASSERT_LT(shortRect.right(), longRect.right());
    const QRect beyond(shortRect.right() + 1, longRect.top(), longRect.right() - shortRect.right(), longRect.height());
    EXPECT_EQ(changedPixels(blank, splash.picture(), beyond), 0);
    EXPECT_GT(changedPixels(blank, splash.picture(), shortRect), 0);

    splash.hide();
    const QImage hidden = splash.picture();
    splash.draw_status_string(QStringLiteral("Ещё одна строка, длиннее прежних"));
    EXPECT_EQ(splash.picture(), hidden);
    EXPECT_EQ(splash.lastStatusRect(), shortRect);
}

TEST_F(SplashTest, DateDrawsVersionDateAndYearLineInTheirColours)
{
    vx::TSplash splash;
    const QImage blank = splash.picture();
    splash.set_date(QDate(2024, 3, 5));
    const QImage& drawn = splash.picture();

    const QRect version(117, 57, 40, 12);
    const QRect date(116, 97, 60, 11);
    const QRect year(216, 261, 120, 12);
    for (const QRect& r : {version, date, year})
        EXPECT_GT(changedPixels(blank, drawn, r), 10) << r.x() << "," << r.y();
    // Antialiased glyphs: the darkest pixel is the text colour itself.
    EXPECT_NEAR(darkest(drawn, version), 0x66, 8);
    EXPECT_NEAR(darkest(drawn, date), 0x77, 8);
    EXPECT_LT(darkest(drawn, year), 0x20);
    // Nothing lands in the status line.
    EXPECT_EQ(changedPixels(blank, drawn, QRect(117, 151, 300, 16)), 0);
}

} // namespace
