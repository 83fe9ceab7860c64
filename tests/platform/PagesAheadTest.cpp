// Memory written ahead of the start's first use of it: the window's backing
// store the first paint draws into, and free heap space; neither may change
// what is in memory or what is drawn.
#include "platform/PagesAhead.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// A window that paints its left half red and its right half blue.
class Halves : public QWidget {
public:
    Halves() { resize(700, 500); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(0, 0, width() / 2, height(), Qt::red);
        p.fillRect(width() / 2, 0, width() - width() / 2, height(), Qt::blue);
    }
};

const uchar* storeBits(QWidget* window)
{
    QBackingStore* store = window->backingStore();
    if (!store || !store->paintDevice() || store->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    return static_cast<const QImage*>(store->paintDevice())->constBits();
}

} // namespace

// Every byte keeps its value, whatever the buffer's start and length against
// the pages: at a page's start, inside one, a length of one byte, across
// several pages and ending inside one.
TEST(PagesAhead, WritingPagesKeepsEveryByte)
{
    const std::size_t page = 4096;
    std::vector<unsigned char> memory(page * 6);
    std::iota(memory.begin(), memory.end(), static_cast<unsigned char>(7));
    const std::vector<unsigned char> before = memory;
    const auto alignedStart = [&] {
        auto at = reinterpret_cast<std::uintptr_t>(memory.data());
        return std::size_t((page - at % page) % page);
    }();
    const struct {
        const char* name;
        std::size_t offset;
        std::size_t size;
    } cases[] = {
        {"one byte", alignedStart + 5, 1},
        {"a page from its start", alignedStart, page},
        {"inside one page", alignedStart + 100, 200},
        {"across pages, ending inside one", alignedStart + 3, 3 * page + 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.offset + c.size, memory.size());
        vx::WritePages(memory.data() + c.offset, c.size);
        EXPECT_EQ(memory, before);
    }
    vx::WritePages(nullptr, 100); // nothing to write
    vx::WritePages(memory.data(), 0);
    EXPECT_EQ(memory, before);
}

// The store written ahead is the one the first paint draws into, at the
// window's size, and the window shows what it painted.
TEST(PagesAhead, TheFirstPaintDrawsIntoTheStoreWrittenAhead)
{
    Halves window;
    const uchar* written = nullptr;
    {
        vx::WindowPages pages(&window);
        EXPECT_TRUE(pages.wait());
        ASSERT_TRUE(window.backingStore());
        EXPECT_EQ(window.backingStore()->size(), window.size());
        written = storeBits(&window);
        ASSERT_TRUE(written);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    const QImage shown = window.grab().toImage();
    ASSERT_EQ(storeBits(&window), written);
    // What the first paint left in that store.
    const QImage& store = *static_cast<const QImage*>(window.backingStore()->paintDevice());
    EXPECT_EQ(store.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(store.pixelColor(window.width() - 10, window.height() - 10), QColor(Qt::blue));
    ASSERT_EQ(shown.size(), window.size());
    EXPECT_EQ(shown.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(window.width() - 10, window.height() - 10), QColor(Qt::blue));
}

// Nothing to write for no window or one inside another: no thread starts
// and the inner widget gets no platform window of its own.
TEST(PagesAhead, OnlyATopLevelWindowHasItsStoreWritten)
{
    {
        vx::WindowPages none(nullptr);
        EXPECT_FALSE(none.wait());
    }
    QWidget outer;
    auto* inner = new QWidget(&outer);
    vx::WindowPages pages(inner);
    EXPECT_FALSE(pages.wait());
    EXPECT_FALSE(inner->testAttribute(Qt::WA_WState_Created));
}

// The heap's space is taken and given back whole, and what is allocated
// while and after it is written is the program's to use as before.
TEST(PagesAhead, HeapSpaceIsGivenBackWhole)
{
    constexpr std::size_t asked = 1024 * 1024;
    std::vector<std::unique_ptr<char[]>> meanwhile;
    std::size_t given = 0;
    {
        vx::HeapAhead heap(asked);
        for (int i = 0; i < 64; ++i) {
            meanwhile.emplace_back(new char[3000]);
            std::memset(meanwhile.back().get(), i, 3000);
        }
        given = heap.wait();
        EXPECT_GE(given, asked);
        EXPECT_LT(given, asked + 64 * 1024);
        EXPECT_EQ(heap.wait(), given); // asked again: the same, no new thread
    }
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(meanwhile[i][2999], char(i));
    vx::HeapAhead nothing(0);
    EXPECT_EQ(nothing.wait(), 0u);
}
