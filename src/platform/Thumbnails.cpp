/*
 * Turns photos into small pictures on a thread pool and keeps them in one cache shared by all
 * loaders. A request looks in the cache first; on a miss it queues a job that decodes, scales and
 * caches the picture, then posts it back to the loader's thread, where made is emitted. Only the
 * cache, the decode counter and the generation are shared between threads. The pending keys and
 * the in-flight count have no lock, so requests and cancel belong on the loader's own thread.
 */
#include "platform/Thumbnails.h"

#include "platform/Jpeg.h"

#include <QCache>
#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace vx::thumbs {

namespace {

std::atomic<int> decodes{0};

// A picture made, or the mark of a file that did not load.
struct Entry {
    QImage picture;
    bool failed = false;
};

// The pictures of every dialog and viewer of the program, up to a memory
// budget (a 96-pixel picture takes some 36 KB: about 1,800 of them).
class Cache {
public:
    Cache() : m_entries(64 * 1024 * 1024) {}

    bool find(const QString& key, Entry* out)
    {
        QMutexLocker lock(&m_mutex);
        const Entry* e = m_entries.object(key);
        if (!e)
            return false;
        *out = *e;
        // Copied out under the lock, because an insert from another thread may evict and delete
        // the entry as soon as the lock is released.
        return true;
    }
    void insert(const QString& key, const QImage& picture)
    {
        QMutexLocker lock(&m_mutex);
        // A null picture has 0 bytes; the floor of 64 makes failure marks count against the budget
        // too.
        const qsizetype cost = std::max<qsizetype>(picture.sizeInBytes(), 64);
        m_entries.insert(key, new Entry{picture, picture.isNull()}, cost);
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_entries.clear();
    }

private:
    QMutex m_mutex;
    QCache<QString, Entry> m_entries;
};

Cache& cache()
{
    static Cache c;
    return c;
}

// The size of side a fitted to the box, a half pixel going to the even one.
int fitted(qint64 a, qint64 boxSide, qint64 b) { return int(std::nearbyint(double(a) * double(boxSide) / double(b))); }

} // namespace

QImage decodePhoto(const QString& path, QSize minSize, QSize* fullSize)
{
    // Counted before the read, so files that fail to load are included.
    ++decodes;
    jpeg::DecodeOptions options;
    // A default QSize is -1 by -1; both minimums then become 0.
    options.minWidth = std::max(0, minSize.width());
    options.minHeight = std::max(0, minSize.height());
    options.format = QImage::Format_RGB32;
    return jpeg::decodeFile(path, options, fullSize);
}

int decodeCount() { return decodes.load(); }

QImage fromImage(const QImage& image, QSize natural, const Shape& shape)
{
    if (image.isNull() || shape.box.isEmpty())
        return QImage();
    if (!natural.isValid() || natural.isEmpty())
        natural = image.size();
    const int W = shape.box.width();
    const int H = shape.box.height();
    if (!shape.onBlack) {
        if (natural.width() <= W && natural.height() <= H)
            return image.size() == natural ? image
                                           : image.scaled(natural, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The target comes from the photo's own size, not the decoded copy's, whose rounded sides
        // could shift the proportions: 4000 by 3000 in a 96 box gives 96 by 72.
        return image.scaled(natural.scaled(shape.box, Qt::KeepAspectRatio), Qt::IgnoreAspectRatio,
            Qt::SmoothTransformation);
    }
    // In a 96 by 96 box a 4000 by 3000 photo gets fh = 72 and is drawn at y = 48 - 36 = 12. A 1 by
    // 1000 photo gets fw = 0.096, rounded to 0, and the box stays black.
    const int w = natural.width();
    const int h = natural.height();
    int fw = W;
    int fh = H;
    if (w < h)
        fw = fitted(w, H, h);
    else if (h < w)
        fh = fitted(h, W, w);
    QImage box(W, H, QImage::Format_RGB32);
    box.fill(Qt::black);
    if (fw <= 0 || fh <= 0)
        return box;
    // Scaled by itself first: the smooth scaler averages every source pixel,
    // where a painter's smooth drawing only blends the nearest four.
    const QImage part = image.scaled(fw, fh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&box);
    p.drawImage(QPoint(W / 2 - fw / 2, H / 2 - fh / 2), part);
    p.end();
    return box;
}

QImage make(const QString& path, const Shape& shape)
{
    if (shape.box.isEmpty())
        return QImage();
    QSize natural;
    const QImage image = decodePhoto(path, shape.box, &natural);
    return fromImage(image, natural, shape);
}

QString cacheKey(const QFileInfo& info, const Shape& shape)
{
    // A changed modification time or size gives a new key, so an edited file is made afresh while
    // its old picture waits for eviction.
    return info.absoluteFilePath() + QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch())
        + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|') + QString::number(shape.box.width())
        + QLatin1Char('x') + QString::number(shape.box.height()) + (shape.onBlack ? QLatin1String("b") : QLatin1String("f"));
}

void clearCache() { cache().clear(); }

// ---- loader ----

Loader::Loader(const Shape& shape, QObject* parent) : QObject(parent), m_shape(shape)
{
    // One core is left for the window thread where possible: 8 cores give 4 threads, 2 give 1, and
    // a single core still gives 1.
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
}

Loader::~Loader()
{
    // The jobs post their results to this object: none may run past it.
    ++m_generation;
    // Jobs not yet begun see the raised generation and skip decoding, so the wait is mainly for
    // pictures already being made.
    m_pool.waitForDone();
}

Loader::Status Loader::lookUp(const QFileInfo& info, const QString& key, QImage* picture)
{
    Entry e;
    if (cache().find(key, &e)) {
        if (picture)
            *picture = e.picture;
        return e.failed ? Failed : Ready;
    }
    // Not cached, unlike a failed decode: a file that appears later can still be queued.
    if (!info.isFile())
        return Failed;
    return Pending;
}

Loader::Status Loader::request(const QFileInfo& info, QImage* picture)
{
    const QString key = cacheKey(info, m_shape);
    const Status s = lookUp(info, key, picture);
    // Views ask again at each repaint; the pending key keeps that from starting a second job.
    if (s == Pending && !m_pending.contains(key))
        queue(info.absoluteFilePath(), key, QImage(), QSize());
    return s;
}

Loader::Status Loader::requestFrom(const QFileInfo& info, const QImage& image, QSize natural, QImage* picture)
{
    const QString key = cacheKey(info, m_shape);
    const Status s = lookUp(info, key, picture);
    if (s == Pending && !m_pending.contains(key))
        queue(info.absoluteFilePath(), key, image, natural);
    return s;
}

void Loader::queue(const QString& path, const QString& key, QImage image, QSize natural)
{
    m_pending.insert(key);
    ++m_inFlight;
    const Shape shape = m_shape;
    const int generation = m_generation.load();
    Loader* self = this;
    // Only QImage work here: pixmaps and icons are made on the window thread.
    m_pool.start([self, generation, path, key, image = std::move(image), natural, shape] {
        QImage picture;
        if (self->m_generation.load() == generation) {
            picture = image.isNull() ? make(path, shape) : fromImage(image, natural, shape);
            // Cached before the delivery is posted, so a slot of made that asks again finds the
            // picture Ready. A null picture is stored as failed.
            cache().insert(key, picture);
        }
        // Posted even when the job was cancelled, since deliver must still lower the in-flight
        // count.
        QMetaObject::invokeMethod(
            self, [self, generation, path, key, picture] { self->deliver(generation, path, key, picture); },
            Qt::QueuedConnection);
    });
}

void Loader::deliver(int generation, const QString& path, const QString& key, const QImage& picture)
{
    --m_inFlight;
    // A stale result must leave m_pending alone: the same key may have been queued again since the
    // cancel.
    if (generation != m_generation.load())
        return;
    m_pending.remove(key);
    emit made(path, picture);
}

void Loader::cancel()
{
    // A decode already running is not interrupted; its picture still reaches the cache, but made
    // is not emitted for it.
    ++m_generation;
    m_pending.clear();
}

} // namespace vx::thumbs
