#include "platform/PagesAhead.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace vx {

namespace {

std::size_t pageSize()
{
    static const std::size_t page = ::sysconf(_SC_PAGESIZE) > 0 ? std::size_t(::sysconf(_SC_PAGESIZE)) : 4096;
    return page;
}

// Under glibc's default threshold (128 KiB): a block this size comes from
// the heap itself.
constexpr std::size_t HeapBlock = 64 * 1024 - 64;

} // namespace

void WritePages(void* bytes, std::size_t size)
{
    if (!bytes || size == 0)
        return;
    const std::size_t page = pageSize();
#ifdef MADV_POPULATE_WRITE
    // The pages made in one call; the writes below then only make them known
    // to this thread's accesses (and do it all where the call is missing).
    const auto begin = (reinterpret_cast<std::uintptr_t>(bytes) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(bytes) + size) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#endif
    // Volatile, so the compiler keeps a write it sees change nothing.
    volatile unsigned char* const first = static_cast<unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; i += page)
        first[i] = first[i];
    first[size - 1] = first[size - 1];
}

WindowPages::WindowPages(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    window->winId(); // the platform window, and with it the backing store
    QBackingStore* store = window->backingStore();
    if (!store)
        return;
    if (store->size() != window->size())
        store->resize(window->size());
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return;
    auto* image = static_cast<QImage*>(device);
    uchar* bytes = image->bits();
    const auto size = std::size_t(image->sizeInBytes());
    if (bytes && size > 0)
        m_thread = std::thread([bytes, size] { WritePages(bytes, size); });
}

WindowPages::~WindowPages()
{
    wait();
}

bool WindowPages::wait()
{
    if (!m_thread.joinable())
        return false;
    m_thread.join();
    return true;
}

HeapAhead::HeapAhead(std::size_t bytes)
{
    // Taken here, where nothing else allocates yet: the heap grows in a few
    // steps, without another thread waiting on it for each.
    std::vector<void*> blocks;
    blocks.reserve(bytes / HeapBlock + 1);
    for (std::size_t taken = 0; taken < bytes; taken += HeapBlock) {
        void* block = std::malloc(HeapBlock);
        if (!block)
            break;
        blocks.push_back(block);
    }
    // Kept until the object goes, so the space given back does not join the
    // heap's top and go back to the system at once.
    m_kept = std::malloc(1);
    m_given = blocks.size() * HeapBlock;
    if (blocks.empty())
        return;
    m_thread = std::thread([blocks = std::move(blocks)] {
        for (void* block : blocks)
            WritePages(block, HeapBlock);
        for (void* block : blocks)
            std::free(block);
    });
}

HeapAhead::~HeapAhead()
{
    wait();
    std::free(m_kept);
}

std::size_t HeapAhead::wait()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_given;
}

} // namespace vx
