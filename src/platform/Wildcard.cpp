#include "platform/Wildcard.h"

namespace vx {

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

} // namespace

bool PlainAscii(std::string_view text)
{
    // Over the whole text without a branch per byte: names are short.
    bool plain = true;
    for (const char c : text)
        plain &= static_cast<unsigned char>(c) - 1u < 0x7fu;
    return plain;
}

PlainWildcard::PlainWildcard(std::string_view mask)
    : m_mask(mask)
    , m_plain(PlainAscii(mask) && mask.find_first_of("[\\") == std::string_view::npos)
    , m_starTail(m_plain && !mask.empty() && mask.front() == '*' && mask.find_first_of("*?", 1) == std::string_view::npos)
{
}

std::optional<bool> PlainWildcard::match(std::string_view name) const
{
    if (!m_plain || !PlainAscii(name))
        return std::nullopt;
    const std::string_view mask = m_mask;
    // A star before a plain tail, the mask of nearly every scan: the end of
    // the name alone decides.
    if (m_starTail) {
        const std::string_view tail = mask.substr(1);
        if (name.size() < tail.size())
            return false;
        const std::string_view end = name.substr(name.size() - tail.size());
        for (size_t i = 0; i < tail.size(); ++i)
            if (folded(tail[i]) != folded(end[i]))
                return false;
        return true;
    }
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
