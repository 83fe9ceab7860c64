// A large gate answer is read without a document tree: what the XML library
// holds at any time while reading does not grow with the answer. Counted
// through the library's own allocation hooks, so no figure of the process
// (or of the clock) takes part.
#include "exchange/UnitServerAnswerParser.h"
#include "platform/Xml.h"

#include <libxml/xmlmemory.h>
#include <malloc.h>

#include <gtest/gtest.h>

namespace {

long long libraryLive = 0;
long long libraryPeak = 0;

void note(long long delta)
{
    libraryLive += delta;
    if (libraryLive > libraryPeak)
        libraryPeak = libraryLive;
}

void* countedMalloc(size_t n)
{
    void* p = malloc(n);
    if (p)
        note(static_cast<long long>(malloc_usable_size(p)));
    return p;
}

void* countedRealloc(void* old, size_t n)
{
    const long long before = old ? static_cast<long long>(malloc_usable_size(old)) : 0;
    void* p = realloc(old, n);
    if (p)
        note(static_cast<long long>(malloc_usable_size(p)) - before);
    return p;
}

void countedFree(void* p)
{
    if (p)
        note(-static_cast<long long>(malloc_usable_size(p)));
    free(p);
}

char* countedStrdup(const char* s)
{
    const size_t n = strlen(s) + 1;
    auto* p = static_cast<char*>(countedMalloc(n));
    if (p)
        memcpy(p, s, n);
    return p;
}

// Counts the XML library's allocations while alive (the library's own
// allocation functions are replaced, then given back).
class LibraryCount {
public:
    LibraryCount()
    {
        xmlMemGet(&m_free, &m_malloc, &m_realloc, &m_strdup);
        xmlMemSetup(countedFree, countedMalloc, countedRealloc, countedStrdup);
    }
    ~LibraryCount() { xmlMemSetup(m_free, m_malloc, m_realloc, m_strdup); }

    // The most the library held at once while the function ran.
    template <typename F>
    long long peakOf(F&& f)
    {
        libraryLive = 0;
        libraryPeak = 0;
        f();
        return libraryPeak;
    }

private:
    xmlFreeFunc m_free = nullptr;
    xmlMallocFunc m_malloc = nullptr;
    xmlReallocFunc m_realloc = nullptr;
    xmlStrdupFunc m_strdup = nullptr;
};

QByteArray answerOf(int messages)
{
    QByteArray a = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vxanswer>\n";
    for (int n = 1; n <= messages; ++n) {
        const QByteArray id = QByteArray::number(n);
        a += "<message><invnn>" + id + "</invnn><item_id>" + id + "0</item_id><result>SUCCESS</result>"
             "<action>add</action><datetime>2024-03-05 10:20:30</datetime>"
             "<group area=\"auto\" id=\"main\"><![CDATA[Автомобили]]></group>"
             "<text><![CDATA[Объявление " + id + " принято]]></text>"
             "<warning id=\"photo\"><![CDATA[Фото мало]]></warning></message>\n";
    }
    return a + "</vxanswer>\n";
}

} // namespace

TEST(AnswerReadMemory, LibraryHoldsLittleWhateverTheAnswersSize)
{
    const QByteArray small = answerOf(200);
    const QByteArray large = answerOf(10000); // some megabytes
    ASSERT_GT(large.size(), 2 * 1000 * 1000);
    LibraryCount count;
    int read = -1, messages = -1;
    const long long smallPeak = count.peakOf([&] {
        vx::TServerMessages a;
        read = a.GetAnswer(small);
        messages = a.MessagesCount();
    });
    EXPECT_EQ(read, 0);
    EXPECT_EQ(messages, 200);
    const long long largePeak = count.peakOf([&] {
        vx::TServerMessages a;
        read = a.GetAnswer(large);
        messages = a.MessagesCount();
        ASSERT_EQ(messages, 10000);
        EXPECT_EQ(a.GetMessage(9999)->Invnn(), "10000");
        EXPECT_EQ(a.GetMessage(9999)->Text(), QStringLiteral("Объявление 10000 принято"));
        EXPECT_EQ(a.GetMessage(9999)->GetWarning(0)->Description(), QStringLiteral("Фото мало"));
    });
    EXPECT_EQ(read, 0);
    // A tree of the answer, or a copy of its bytes, would take more than the
    // answer's size; reading takes a small buffer that does not grow.
    EXPECT_LT(largePeak, large.size() / 20);
    EXPECT_LT(largePeak, smallPeak + 512 * 1024);
}

// The tree of a Document is built from the same reading: the library keeps
// no tree of its own beside it.
TEST(AnswerReadMemory, DocumentTreeIsTheOnlyTree)
{
    const QByteArray large = answerOf(10000);
    LibraryCount count;
    bool loaded = false;
    size_t children = 0;
    const long long peak = count.peakOf([&] {
        vx::xml::Document d;
        loaded = d.load(large);
        children = d.documentElement() ? d.documentElement()->children.size() : 0;
    });
    EXPECT_TRUE(loaded);
    EXPECT_EQ(children, 10000u);
    EXPECT_LT(peak, large.size() / 20);
}
