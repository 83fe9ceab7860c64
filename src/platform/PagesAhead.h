#pragma once
// Memory the start is about to write for the first time, made ready
// beforehand: backed by huge pages where the system gives them, else written
// once on a thread of its own.
//
// The first write to each page of fresh memory costs the system far more
// than what is written (on a virtual machine several microseconds a page;
// the start of the program meets a few thousand such pages). In huge pages
// one first write maps 2 MiB; written on a thread, the pages cost the
// windows' thread nothing while it does other work (on one processor they
// cost what they cost before).

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <thread>

class QWidget;

namespace vx {

// Writes one byte of each page of the buffer, with the value it holds.
void WritePages(void* bytes, std::size_t size);

// The pages of a top-level window's backing store. The window gets its
// platform window and its backing store at its present size; one whose size
// changes before its first paint gets a new store, as without this. Only a
// store drawn in memory (an image) is written, and not one that lies in the
// huge-page part of a heap space ahead (its first writes are cheap already).
// The object waits for its thread when it goes, so it must go before the
// window is shown or destroyed.
class WindowPages {
public:
    explicit WindowPages(QWidget* window);
    ~WindowPages();
    WindowPages(const WindowPages&) = delete;
    WindowPages& operator=(const WindowPages&) = delete;

    // Waits until every page was written; true when a thread wrote them.
    bool wait();

private:
    std::thread m_thread;
};

// The heap's next pages, made ready for the allocations of every thread
// while the object lives.
//
// Where the system backs memory with huge pages on request (transparent huge
// pages, "always" or "madvise"), the heap grows at once by `hugeBytes` (when
// given, else `bytes`) and the part of it aligned to huge pages is asked to
// be backed by them: a first write there maps 2 MiB in one go, for about what
// one 4 KiB page costs otherwise, and no thread is needed. The space below
// the first huge page is held, so that allocations start on the huge pages.
// Untouched, none of it costs memory.
//
// Elsewhere (huge pages off, or a heap that is not the C library's own) the
// object takes `bytes` from the heap in blocks small enough to come from it
// (not from mappings of their own) and a small block after them; its thread
// writes the blocks and gives them back. The space stays in the heap, free
// and written.
//
// When the object goes, the heap grows as before again, the thread is waited
// for and what was held given back; what is left of the space may then
// return to the system.
class HeapAhead {
public:
    explicit HeapAhead(std::size_t bytes, std::size_t hugeBytes = 0);
    ~HeapAhead();
    HeapAhead(const HeapAhead&) = delete;
    HeapAhead& operator=(const HeapAhead&) = delete;

    // Waits until the space is ready; the bytes made ready.
    std::size_t wait();
    // The space is backed by huge pages as it is first written (no thread).
    bool huge() const { return m_hugeEnd > m_hugeBegin; }
    // Whether the bytes lie in the huge-page part of a heap space ahead
    // that is there now.
    static bool InHugeSpace(const void* bytes, std::size_t size);

private:
    bool growHuge(std::size_t bytes);

    std::thread m_thread;
    void* m_kept = nullptr;
    void* m_below = nullptr; // the space below the first huge page
    std::size_t m_given = 0;
    std::uintptr_t m_hugeBegin = 0, m_hugeEnd = 0;
};

} // namespace vx
