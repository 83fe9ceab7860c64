// The answers of the description helper as the program reads them off its
// pipe, where a faulty library may have written anything too. Any bytes, cut
// into any pieces, must read without a fault; whatever is taken keeps the
// bounds (texts below PluginTextLimit bytes without a NUL, reasons within the
// limit), and the pieces give the same answers as the whole.
//   byte 0: the length of every piece (0: the whole at once)
#include "plugins/PluginDescriber.h"

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Event = vx::DescribeAnswerReader::Event;

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

bool same(const Event& a, const Event& b)
{
    if (a.kind != b.kind || a.index != b.index || a.stage != b.stage || a.signal != b.signal || a.reason != b.reason
        || a.stopped != b.stopped || a.escaped != b.escaped)
        return false;
    for (int i = 0; i < 7; ++i)
        if (a.description.texts[i] != b.description.texts[i])
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t piece = data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t n = size - 1;

    vx::DescribeAnswerReader whole;
    std::vector<Event> all;
    const bool wholeOk = whole.feed(bytes, n, &all);

    vx::DescribeAnswerReader cut;
    std::vector<Event> pieces;
    bool cutOk = true;
    for (size_t at = 0; at < n && cutOk; at += piece ? piece : n)
        cutOk = cut.feed(bytes + at, std::min(n - at, piece ? piece : n), &pieces);

    check(wholeOk == !whole.broken());
    check(cutOk == !cut.broken());
    check(wholeOk == cutOk);
    check(pieces.size() == all.size());
    for (size_t i = 0; i < all.size(); ++i)
        check(same(all[i], pieces[i]));
    for (const Event& e : all) {
        check(e.reason.size() <= vx::DescribeAnswerReader::ReasonLimit);
        for (const std::string& t : e.description.texts) {
            check(t.size() < vx::PluginTextLimit);
            check(t.find('\0') == std::string::npos);
        }
        if (e.kind == Event::Stage)
            check(e.stage == vx::DescribeStage::Load || e.stage == vx::DescribeStage::GetInfo
                || e.stage == vx::DescribeStage::Release);
    }
    (void)whole.feed("", 0, &all); // a broken reader takes nothing more
    return 0;
}
