#pragma once
// The splash window shown from start-up until the main loop runs: one picture
// with the version and build date drawn on it, faded in, and a status line
// that the database watcher may update while it works.

#include <QDate>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace vx {

class TSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int SplashWidth = 504;
    static constexpr int SplashHeight = 324;
    static constexpr int FadeStep = 256;

    explicit TSplash(QWidget* parent = nullptr);
    ~TSplash() override;

    // A screen this small gets the resolution warning when the splash shows:
    // narrower than 800 and at the same time lower than 600 pixels.
    static bool ResolutionTooLow(const QSize& screen);

    // Fades the window in from fully transparent to opaque.
    void set_alpha_channel();
    // Draws the version, the build date and the year line on the picture.
    void set_date(const QDate& buildDate);
    // Draws one status line on the picture; does nothing while hidden.
    void draw_status_string(const QString& text);

    const QImage& picture() const { return m_picture; }
    QRect lastStatusRect() const { return m_lastStatusRect; }
    int fadeLevel() const { return m_fadeLevel; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FormCreate();
    void FormShow();

    QImage m_picture;
    QRect m_lastStatusRect;
    int m_fadeLevel = 0;
};

// The splash window while it exists (the latest one made), else nullptr.
extern TSplash* Splash;

} // namespace vx
