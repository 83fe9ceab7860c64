#pragma once
// Memory the start is about to write for the first time, written once
// beforehand on a thread of its own.
//
// The first write to each page of fresh memory costs the system far more
// than what is written (on a virtual machine several microseconds a page;
// the start of the program meets a few thousand such pages). What the
// windows' thread will surely write soon is written here beside it, while it
// does other work; on one processor it costs what it cost before.

#include <QtGlobal>

#include <cstddef>
#include <thread>

class QWidget;

namespace vx {

// Writes one byte of each page of the buffer, with the value it holds.
void WritePages(void* bytes, std::size_t size);

// The pages of a top-level window's backing store. The window gets its
// platform window and its backing store at its present size; one whose size
// changes before its first paint gets a new store, as without this. Only a
// store drawn in memory (an image) is written. The object waits for its
// thread when it goes, so it must go before the window is shown or destroyed.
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

// The heap's next pages. The object takes that many bytes from the heap in
// blocks small enough to come from it (not from mappings of their own) and
// a small block after them; its thread writes the blocks and gives them
// back. The space stays in the heap, free and written, and the allocations
// of every thread take it before fresh pages. When the object goes, it waits
// for its thread and gives the small block back; what is left of the space
// may then return to the system.
class HeapAhead {
public:
    explicit HeapAhead(std::size_t bytes);
    ~HeapAhead();
    HeapAhead(const HeapAhead&) = delete;
    HeapAhead& operator=(const HeapAhead&) = delete;

    // Waits until the space is written and given back; the bytes given.
    std::size_t wait();

private:
    std::thread m_thread;
    void* m_kept = nullptr;
    std::size_t m_given = 0;
};

} // namespace vx
