// The reader of a plug-in's description record, on memory as a plug-in may
// hand it over: the texts lie in a block that ends right before a page nothing
// may read, the record's seven pointers come from the input (NULL, an offset
// into the block, or any address at all), and the record itself may be NULL
// or run into the unreadable page. It must never fault, never read past a
// text's NUL, never give a text of PluginTextLimit bytes or more, and give
// exactly the bytes of each text it can see ends in the block.
//   byte 0: the record's place (0 normal, 1 NULL, 2 across into the page)
//   7 x 5 bytes: per pointer a kind (0 NULL, 1 offset, 2 address) and 4 bytes
//   the rest: the block of texts
#include "plugins/PluginDescriber.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

const char* const Names[7] = {"Name", "ModuleType", "ModuleVersion", "Owner", "Tag", "UseTable", "ModuleIcon"};

enum Expect { Any, Empty, Text, Refused };

uint32_t word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t Head = 1 + 7 * 5;
    if (size < Head)
        return 0;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t area = size - Head;
    const size_t mapped = (area + 64 + page - 1) / page * page;
    auto* base = static_cast<uint8_t*>(
        mmap(nullptr, mapped + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base == MAP_FAILED)
        return 0;
    mprotect(base + mapped, page, PROT_NONE);
    uint8_t* texts = base + mapped - area; // the block ends where the page nothing may read begins
    std::memcpy(texts, data + Head, area);

    const char* pointers[7];
    Expect expect[7];
    std::string seen[7];
    for (int i = 0; i < 7; ++i) {
        const uint8_t* slot = data + 1 + 5 * i;
        const uint32_t value = word(slot + 1);
        switch (slot[0] % 3) {
        case 0:
            pointers[i] = nullptr;
            expect[i] = Empty;
            break;
        case 1: {
            const size_t at = value % (area + 1);
            pointers[i] = reinterpret_cast<const char*>(texts + at);
            const void* nul = std::memchr(texts + at, 0, area - at);
            const size_t length = nul ? static_cast<const uint8_t*>(nul) - (texts + at) : area - at;
            if (nul && length < vx::PluginTextLimit) {
                expect[i] = Text;
                seen[i].assign(reinterpret_cast<const char*>(texts + at), length);
            } else {
                expect[i] = Refused; // too long, or it runs into the page
            }
            break;
        }
        default:
            pointers[i] = reinterpret_cast<const char*>(static_cast<uintptr_t>(value));
            expect[i] = Any;
            break;
        }
    }

    const void* record = pointers;
    const int place = data[0] % 3;
    if (place == 1) {
        record = nullptr;
    } else if (place == 2) {
        // The record's first half readable, the rest in the page.
        uint8_t* at = base + mapped - sizeof pointers / 2;
        std::memcpy(at, pointers, sizeof pointers / 2);
        record = at;
    }

    vx::PluginDescription d;
    std::string reason;
    const bool ok = vx::ReadPluginRecord(record, &d, &reason);
    if (place != 0) {
        check(!ok && !reason.empty());
    } else if (ok) {
        for (int i = 0; i < 7; ++i) {
            check(d.texts[i].size() < vx::PluginTextLimit);
            check(d.texts[i].find('\0') == std::string::npos);
            check(expect[i] != Refused);
            if (expect[i] == Empty)
                check(d.texts[i].empty());
            if (expect[i] == Text)
                check(d.texts[i] == seen[i]);
        }
    } else {
        // The first text it names is one that may fail, after ones that may not.
        int named = -1;
        for (int i = 0; i < 7 && named < 0; ++i)
            if (reason.rfind(std::string("текст ") + Names[i] + ' ', 0) == 0)
                named = i;
        check(named >= 0);
        check(expect[named] == Refused || expect[named] == Any);
        for (int i = 0; i < named; ++i)
            check(expect[i] != Refused);
    }
    munmap(base, mapped + page);
    return 0;
}
