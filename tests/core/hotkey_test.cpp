/*
 * Tests the hotkey pieces: the two-way mapping between key names and key codes, the
 * reference-counted atom table, and the simulated hotkey set. The simulated set routes each press
 * to the id holding that key through on_hotkey, so the recorded ids show which presses reached a
 * registration.
 */
#include <gtest/gtest.h>

#include "sim/sim_hotkey.h"

namespace qor {
namespace {

TEST(HotkeyKeys, NamesAndCodesMatchBothWays) {
    struct Case {
        text name;
        std::uint16_t code;
    };
    // Names match exactly: lower-case "f6", a trailing space and a name the table lacks, such as
    // "F5", all give code 0, and the reverse check is skipped for those rows.
    const Case cases[] = {{u"F6", 0x75}, {u"F12", 0x7B}, {u"HOME", 0x24}, {u"END", 0x23},
                          {u"F5", 0},    {u"f6", 0},     {u"", 0},        {u"HOME ", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(hotkey_virtual_key(c.name), c.code) << to_utf8(c.name);
        if (c.code != 0) {
            EXPECT_EQ(hotkey_key_name(c.code), c.name);
        }
    }
    EXPECT_EQ(hotkey_key_name(0x41), u"");
}

TEST(AtomTable, SameNameSharesOneAtomUntilItsLastReference) {
    AtomTable atoms;
    const auto first = atoms.add(u"MyHotKey");
    EXPECT_GE(first, 0xC000);
    EXPECT_EQ(atoms.add(u"MyHotKey"), first);
    EXPECT_NE(atoms.add(u"Other"), first);
    atoms.remove(first);
    EXPECT_TRUE(atoms.contains(first));
    atoms.remove(first);
    EXPECT_FALSE(atoms.contains(first));
    atoms.remove(first);  // deleting a deleted atom is harmless
}

TEST(SimHotkeys, PressReachesTheRegisteredIdOnly) {
    sim::SimHotkeys hotkeys;
    std::vector<int> pressed;
    hotkeys.on_hotkey = [&](int id) { pressed.push_back(id); };

    EXPECT_FALSE(hotkeys.register_hotkey(1, u"Q"));
    EXPECT_TRUE(hotkeys.register_hotkey(1, u"F8"));
    EXPECT_FALSE(hotkeys.register_hotkey(2, u"F8"));  // taken
    hotkeys.press(u"F9");
    hotkeys.press(u"F8");
    EXPECT_TRUE(hotkeys.register_hotkey(1, u"END"));  // re-registering moves the key
    hotkeys.press(u"F8");
    hotkeys.press(u"END");
    hotkeys.unregister_hotkey(1);
    hotkeys.press(u"END");
    // Only two presses land: F8 while id 1 held it, and END after the move. F9 was never
    // registered, F8 was freed by the move and END by the unregister.
    EXPECT_EQ(pressed, (std::vector<int>{1, 1}));
}

}  // namespace
}  // namespace qor
