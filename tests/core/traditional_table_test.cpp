#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "wire/transforms.h"

namespace qor {
namespace {

TEST(TraditionalTable, KeepsOnlyOneToOneBmpMappings) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("qor_st_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".txt");
    // Lines: plain pair, several candidates (first wins), a two-character key, a non-BMP
    // candidate, a repeated key (first line wins), CRLF ending, no tab.
    std::ofstream(path)
        << "这\t這\n为\t爲 為\n干燥\t乾燥\n𠮷\t吉\n们\t𠈋\n这\t这\n线\t線\r\nbroken\n";
    TraditionalTable table;
    ASSERT_TRUE(table.load_opencc_file(path.string()));
    std::filesystem::remove(path);
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(table.to_traditional(u"这为线们"), u"這爲線们");
    EXPECT_FALSE(table.load_opencc_file(path.string()));
}

TEST(TraditionalTable, LoadsANamedFileOnlyAtTheFirstConversion) {
    const auto path =
        std::filesystem::temp_directory_path() /
        ("qor_st_lazy_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + ".txt");
    std::filesystem::remove(path);
    TraditionalTable table;
    table.load_opencc_file_on_first_use(path.string());
    // Written after it was named: only a table that reads at the first conversion sees it.
    std::ofstream(path) << "这\t這\n线\t線\n";
    EXPECT_EQ(table.to_traditional(u"这线"), u"這線");
    std::filesystem::remove(path);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.to_traditional(u"线"), u"線");

    TraditionalTable missing;
    missing.load_opencc_file_on_first_use(path.string());
    EXPECT_EQ(missing.to_traditional(u"这线"), u"这线");
    EXPECT_EQ(missing.size(), 0u);
}

TEST(TraditionalTable, KeepsLengthAndLeavesAsciiAlone) {
    TraditionalTable table;
    table.add(u'连', u'連');
    table.add(u'a', u'b');  // never applied: ASCII stays as typed
    const text in = u"连接 VPN-2: 100% ok!\U00020BB7";
    const text out = table.to_traditional(in);
    EXPECT_EQ(out.size(), in.size());
    EXPECT_EQ(out, u"連接 VPN-2: 100% ok!\U00020BB7");
}

}  // namespace
}  // namespace qor
