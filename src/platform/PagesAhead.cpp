#include "platform/PagesAhead.h"

#include <QBackingStore>
#include <QFile>
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <malloc.h>
#include <mutex>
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

constexpr std::uintptr_t HugePage = 2 * 1024 * 1024;
// The C library's own padding of the heap's growth (mallopt(3)).
constexpr int DefaultTopPad = 128 * 1024;

// Whether the system backs memory with huge pages when asked to.
bool hugePagesOnRequest()
{
    QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!mode.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = mode.read(256);
    return text.contains("[always]") || text.contains("[madvise]");
}

// The huge-page part of the heap space ahead that is there now.
std::mutex hugeLock;
std::uintptr_t hugeBegin = 0, hugeEnd = 0;

// Blocks of the heap taken one after another until `bytes` are taken or
// `enough` says so; empty when the heap gives none.
template <typename Enough>
std::vector<void*> takeHeapBlocks(std::size_t bytes, Enough enough)
{
    std::vector<void*> blocks;
    blocks.reserve(bytes / HeapBlock + 1);
    for (std::size_t taken = 0; taken < bytes && !enough(); taken += HeapBlock) {
        void* block = std::malloc(HeapBlock);
        if (!block)
            break;
        blocks.push_back(block);
    }
    return blocks;
}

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
    if (bytes && size > 0 && !HeapAhead::InHugeSpace(bytes, size))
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

bool HeapAhead::growHuge(std::size_t bytes)
{
    if (bytes < 2 * HugePage || bytes > std::size_t(std::numeric_limits<int>::max()) || !hugePagesOnRequest())
        return false;
    // The heap's next growth takes the whole space: what glibc asks of the
    // system beyond an allocation is this padding. It stays while the object
    // lives, so that space given back at the heap's top is not trimmed away.
    if (::mallopt(M_TOP_PAD, int(bytes)) != 1)
        return false;
    const auto refuse = [] {
        ::mallopt(M_TOP_PAD, DefaultTopPad);
        return false;
    };
    char* const before = static_cast<char*>(::sbrk(0));
    if (before == reinterpret_cast<char*>(-1))
        return refuse();
    // Taken until the heap has grown once.
    const std::vector<void*> blocks = takeHeapBlocks(bytes, [before] { return static_cast<char*>(::sbrk(0)) != before; });
    const auto first = blocks.empty() ? 0 : reinterpret_cast<std::uintptr_t>(blocks.front());
    for (void* block : blocks)
        std::free(block);
    // Read after the blocks went back: giving them back may have trimmed
    // the heap's end (to the padding).
    char* const after = static_cast<char*>(::sbrk(0));
    // Another allocator's heap, or none grown: the pages are written ahead.
    if (after < before || std::size_t(after - before) < bytes / 2)
        return refuse();
    // The heap's top begins at its former end, where glibc writes the top's
    // size: the huge pages start past that page.
    const auto begin = (reinterpret_cast<std::uintptr_t>(before) + pageSize() + HugePage - 1) & ~(HugePage - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(after) & ~(HugePage - 1);
    if (end <= begin || ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) != 0)
        return refuse();
    // The heap's top now starts where the first block was. What lies below
    // the first huge page is taken until the object goes, so that the start's
    // allocations begin on the huge pages, not on up to 2 MiB of small ones.
    // Untouched, it costs no memory.
    if (first && begin > first + 64) {
        void* below = std::malloc(begin - first - 64);
        if (below == reinterpret_cast<void*>(first))
            m_below = below;
        else
            std::free(below);
    }
    m_given = std::size_t(after - before);
    m_hugeBegin = begin;
    m_hugeEnd = end;
    const std::lock_guard<std::mutex> lock(hugeLock);
    hugeBegin = begin;
    hugeEnd = end;
    return true;
}

bool HeapAhead::InHugeSpace(const void* bytes, std::size_t size)
{
    const auto at = reinterpret_cast<std::uintptr_t>(bytes);
    const std::lock_guard<std::mutex> lock(hugeLock);
    return hugeEnd > hugeBegin && at >= hugeBegin && size <= hugeEnd - at;
}

HeapAhead::HeapAhead(std::size_t bytes, std::size_t hugeBytes)
{
    if (growHuge(hugeBytes ? hugeBytes : bytes))
        return;
    // Taken here, where nothing else allocates yet: the heap grows in a few
    // steps, without another thread waiting on it for each.
    std::vector<void*> blocks = takeHeapBlocks(bytes, [] { return false; });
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
    if (huge()) {
        const std::lock_guard<std::mutex> lock(hugeLock);
        if (hugeBegin == m_hugeBegin)
            hugeBegin = hugeEnd = 0;
    }
    std::free(m_below);
    // The heap grows as before again.
    if (huge())
        ::mallopt(M_TOP_PAD, DefaultTopPad);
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
