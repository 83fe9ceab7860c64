#include "platform/Wildcard.h"

namespace vx {

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

} // namespace

bool PlainAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0')
            return false;
    return true;
}

std::optional<bool> PlainWildcardMatch(std::string_view mask, std::string_view name)
{
    if (!PlainAscii(mask) || !PlainAscii(name) || mask.find_first_of("[\\") != std::string_view::npos)
        return std::nullopt;
    // After a star, a mismatch lets the star take one character more.
    size_t m = 0, n = 0;
    size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            star = ++m;
            resume = n;
        } else if (m < mask.size() && (mask[m] == '?' || folded(mask[m]) == folded(name[n]))) {
            ++m;
            ++n;
        } else if (star != std::string_view::npos) {
            m = star;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

} // namespace vx
