#pragma once
// Small pictures of JPEG photos for the picture dialog and the photo viewer.
// A photo is read once, at libjpeg's DCT scale that still covers the wanted
// box, on worker threads; the results are kept per file, modification time
// and box, so that a folder opened again shows its pictures at once.
#include <QFileInfo>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>

namespace vx::thumbs {

// The shape of a small picture.
struct Shape {
    QSize box;
    // false: the photo's proportions within the box, never enlarged;
    // true: exactly the box, black, with the photo fitted into its middle
    // (the longer side to the box's side of the same direction, the other
    // rounded to the nearest pixel, a half to the even one).
    bool onBlack = false;
};

// Decodes a photo for showing (every photo read of the viewer and of the
// small pictures goes through here); minSize asks for DCT scaling, fullSize
// gets the photo's own size. A null image when the file does not load.
QImage decodePhoto(const QString& path, QSize minSize = QSize(), QSize* fullSize = nullptr);
// How many times decodePhoto has read a file since the program started.
int decodeCount();

// The small picture of an image already decoded; natural is the photo's own
// size (the image may be a DCT-scaled copy of it).
QImage fromImage(const QImage& image, QSize natural, const Shape& shape);
// Reads the file and makes its small picture; null when it does not load.
QImage make(const QString& path, const Shape& shape);

// The key under which the picture of this file in this shape is kept.
QString cacheKey(const QFileInfo& info, const Shape& shape);

// Makes small pictures on worker threads and hands them over one by one on
// the thread that owns the loader. Destroying it drops the waiting work and
// waits for the picture being made.
class Loader : public QObject {
    Q_OBJECT
public:
    enum Status { Ready, Pending, Failed };

    explicit Loader(const Shape& shape, QObject* parent = nullptr);
    ~Loader() override;

    const Shape& shape() const { return m_shape; }

    // The picture from the cache (Ready), or the file is queued once and
    // made() follows (Pending); Failed for a file that did not load.
    Status request(const QFileInfo& info, QImage* picture);
    // As request, but the picture is made from an image of the file already
    // decoded (natural: the photo's own size), not read again.
    Status requestFrom(const QFileInfo& info, const QImage& image, QSize natural, QImage* picture);
    // Drops the work asked for so far: nothing of it is handed over.
    void cancel();
    // Files queued and not yet handed over.
    int pending() const { return int(m_pending.size()); }
    // Jobs started and not yet back, cancelled ones included.
    int inFlight() const { return m_inFlight; }
    // How many pictures are made at once.
    int threads() const { return m_pool.maxThreadCount(); }

signals:
    // The picture of path (null when the file did not load).
    void made(const QString& path, const QImage& picture);

private:
    Status lookUp(const QFileInfo& info, const QString& key, QImage* picture);
    void queue(const QString& path, const QString& key, QImage image, QSize natural);
    void deliver(int generation, const QString& path, const QString& key, const QImage& picture);

    Shape m_shape;
    QThreadPool m_pool;
    QSet<QString> m_pending; // keys
    int m_inFlight = 0;
    std::atomic<int> m_generation{0}; // counts the cancellations
};

// Forgets every kept picture (tests).
void clearCache();

} // namespace vx::thumbs
