#include "mainwindow/Splash_Unit.h"

#include "mainwindow/MyDialogs.h"
#include "mainwindow/SplashPixels.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace vx {

namespace {

const char* const ProgramVersion = "3.2.8";
const char* const ApplicationTitle = "Vx Offline";
// Drawn after the year at the bottom of the picture.
const char* const OwnerLine = " Vx Offline";
const char* const LowResolutionText = "Разрешение не удовлетворяет минимальным требованиям программы";

QFont splashFont(int pixels)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixels);
    return f;
}

// Text drawn with its top-left corner at the point; returns the rectangle
// the text covers (its advance box, widened by any glyph overhang so that
// painting the rectangle over wipes the text completely).
QRect drawTextAt(QImage& image, const QPoint& at, int pixels, const QColor& colour, const QString& text)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = splashFont(pixels);
    p.setFont(font);
    p.setPen(colour);
    const QFontMetrics fm(font);
    const QPoint baseline(at.x(), at.y() + fm.ascent());
    p.drawText(baseline, text);
    if (text.isEmpty())
        return QRect();
    const QRect advance(at, QSize(fm.horizontalAdvance(text), fm.height()));
    return advance.united(fm.boundingRect(text).translated(baseline).adjusted(-1, -1, 1, 1));
}

// A platform without window opacity (Wayland, offscreen) has Qt warn at each
// change of it: 65 lines on the terminal at every start, and a millisecond
// of the fade. While one lives, that warning is dropped; every other message
// goes on as before. One made while another lives changes nothing (the
// windows' thread only).
class NoOpacityWarnings {
public:
    NoOpacityWarnings()
    {
        if (s_depth++ == 0)
            s_previous = qInstallMessageHandler(&pass);
    }
    ~NoOpacityWarnings()
    {
        if (--s_depth == 0)
            qInstallMessageHandler(s_previous);
    }
    NoOpacityWarnings(const NoOpacityWarnings&) = delete;
    NoOpacityWarnings& operator=(const NoOpacityWarnings&) = delete;

private:
    static void pass(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg && text == QLatin1String("This plugin does not support setting window opacity"))
            return;
        s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline int s_depth = 0;
};

} // namespace

TSplash* Splash = nullptr;

TSplash::TSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    Splash = this;
    FormCreate();
}

TSplash::~TSplash()
{
    if (Splash == this)
        Splash = nullptr;
}

void TSplash::FormCreate()
{
    setObjectName(QStringLiteral("Splash"));
    m_lastStatusRect = QRect();
    QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));

    // The picture's runs of one colour, laid out row by row.
    m_picture = QImage(SplashPixelsWidth, SplashPixelsHeight, QImage::Format_RGB32);
    if (!m_picture.isNull()) {
        // Each run is filled a row's piece at a time.
        const int width = m_picture.width(), height = m_picture.height();
        int x = 0, y = 0;
        QRgb* row = reinterpret_cast<QRgb*>(m_picture.scanLine(0));
        for (int r = 0; r < SplashRunCount && y < height; ++r) {
            unsigned int left = SplashRuns[r].length;
            while (left > 0 && y < height) {
                const int n = int(std::min<unsigned int>(left, unsigned(width - x)));
                std::fill_n(row + x, n, QRgb(SplashRuns[r].pixel));
                left -= unsigned(n);
                x += n;
                if (x == width && ++y < height) {
                    x = 0;
                    row = reinterpret_cast<QRgb*>(m_picture.scanLine(y));
                }
            }
        }
    }
    if (m_picture.size() != QSize(SplashWidth, SplashHeight)) {
        // The picture is part of the program; without it, a plain card.
        m_picture = QImage(SplashWidth, SplashHeight, QImage::Format_RGB32);
        m_picture.fill(Qt::white);
        drawTextAt(m_picture, QPoint(117, 184), 32, QColor(0x34, 0x50, 0x6c), QString::fromUtf8(ApplicationTitle));
    }

    setFixedSize(SplashWidth, SplashHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - SplashWidth) / 2, area.top() + (area.height() - SplashHeight) / 2);
    }
}

bool TSplash::ResolutionTooLow(const QSize& screen)
{
    return screen.width() < 800 && screen.height() < 600;
}

void TSplash::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TSplash::FormShow()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen && ResolutionTooLow(screen->geometry().size()))
        SkinMessageDlg(QString::fromUtf8(LowResolutionText), ftWarning, {bOK});
    m_fadeLevel = 0;
    const NoOpacityWarnings quiet;
    setWindowOpacity(0.0);
}

void TSplash::set_alpha_channel()
{
    const NoOpacityWarnings quiet;
    int shown = -1;
    for (int step = 0; step < FadeStep; ++step) {
        const int level = qMin(m_fadeLevel, 255);
        m_fadeLevel += 4;
        // Once opaque, a step would only paint the same picture again.
        if (level == shown)
            continue;
        shown = level;
        setWindowOpacity(level / 255.0);
        repaint();
    }
}

void TSplash::set_date(const QDate& buildDate)
{
    drawTextAt(m_picture, QPoint(117, 57), 11, QColor(0x66, 0x66, 0x66), QString::fromUtf8(ProgramVersion));
    drawTextAt(m_picture, QPoint(116, 97), 10, QColor(0x77, 0x77, 0x77), buildDate.toString(QStringLiteral("dd.MM.yy")));
    drawTextAt(m_picture, QPoint(216, 261), 11, Qt::black,
               QString::number(buildDate.year()) + QString::fromUtf8(OwnerLine));
    repaint();
}

void TSplash::draw_status_string(const QString& text)
{
    if (!isVisible())
        return;
    if (!m_lastStatusRect.isEmpty()) {
        QPainter p(&m_picture);
        p.fillRect(m_lastStatusRect, Qt::white);
    }
    m_lastStatusRect = drawTextAt(m_picture, QPoint(117, 151), 12, QColor(0x77, 0x77, 0x77), text);
    repaint();
}

void TSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_picture);
}

} // namespace vx
