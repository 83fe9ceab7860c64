#pragma once
// File-name masks of the plain kind ("*.vxp", "mgr_?.vxp"): '*' for any run
// of characters, '?' for any one, letters of either case alike.

#include <optional>
#include <string>
#include <string_view>

namespace vx {

// Whether the text is plain ASCII (no byte of 0x80 or more, no NUL).
bool PlainAscii(std::string_view text);

// A mask read once, matched against many names (a folder's listing).
class PlainWildcard {
public:
    explicit PlainWildcard(std::string_view mask);
    // Whether the name matches the mask, as fnmatch(3) with FNM_CASEFOLD and
    // no other flag tells; nothing when the mask or the name is not plain
    // ASCII, or the mask holds a bracket or a backslash (the caller asks
    // fnmatch then).
    std::optional<bool> match(std::string_view name) const;

private:
    std::string m_mask;
    bool m_plain = false;
    // The mask is a star before a tail without '*' or '?' ("*.vxp").
    bool m_starTail = false;
};

} // namespace vx
