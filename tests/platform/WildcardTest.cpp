#include "platform/Wildcard.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Every plain mask against every name: the same answer as fnmatch with
// FNM_CASEFOLD, which the plug-in scan asked before.
TEST(Wildcard, PlainMasksMatchAsFnmatchDoes)
{
    const char* masks[] = {"*.vxp", "*.VXP", "*", "**", "", "?", "mgr_?.vxp", "*a*b", "a*b*c", "*.*", ".*",
        "plug*", "*in", "p*g*n.v?p", "*x*", "???", "*.vxp*", "a**b"};
    const char* names[] = {"plugin.vxp", "PLUGIN.VXP", "Plugin.Vxp", "plugin.vxp.bak", "plugin.vx", ".vxp", ".hidden",
        "vxp", "", "a", "ab", "aXbXab", "abc", "aXbXcX", "abXc", "mgr_1.vxp", "mgr_12.vxp", "plug", "in", "x",
        "plugin", "pXgXn.vqp", "a.b.c", "-rf", "a b.vxp", "AB"};
    for (const char* mask : masks) {
        const vx::PlainWildcard plainMask(mask); // read once, as a scan does
        for (const char* name : names) {
            const std::optional<bool> plain = plainMask.match(name);
            ASSERT_TRUE(plain.has_value()) << mask << " / " << name;
            EXPECT_EQ(*plain, ::fnmatch(mask, name, FNM_CASEFOLD) == 0) << "mask \"" << mask << "\", name \"" << name << '"';
        }
    }
}

// Masks with brackets or escapes, and texts that are not ASCII, are left to
// the caller.
TEST(Wildcard, OtherMasksAndNamesAreNotAnswered)
{
    const std::pair<std::string, std::string> cases[] = {
        {"[ab]*.vxp", "a.vxp"},
        {"\\*.vxp", "*.vxp"},
        {"*.vxp", "модуль.vxp"},
        {"модуль*", "модуль.vxp"},
        {"*.vxp", std::string("a\0b.vxp", 7)},
    };
    for (const auto& [mask, name] : cases)
        EXPECT_FALSE(vx::PlainWildcard(mask).match(name).has_value()) << mask << " / " << name;
}

} // namespace
