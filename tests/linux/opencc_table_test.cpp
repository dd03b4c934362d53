/*
 * Loads the installed OpenCC character table, or skips when it is absent. It checks that a
 * simplified interface message converts to traditional character by character, keeping its length,
 * and that ASCII, digits and punctuation stay unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "wire/transforms.h"

namespace qor {
namespace {

TEST(OpenCcTable, ConvertsCommonInterfaceCharacters) {
    const std::string path = TraditionalTable::default_path();
    if (!std::filesystem::exists(path)) {
        GTEST_SKIP() << "OpenCC character table not installed";
    }
    TraditionalTable table;
    ASSERT_TRUE(table.load_opencc_file(path));
    EXPECT_GT(table.size(), 2000u);
    const text message = u"连接线路失败，请检查这个帐号。Line 3 (PPTP) 100%";
    const text traditional = table.to_traditional(message);
    EXPECT_EQ(traditional.size(), message.size());
    EXPECT_EQ(traditional, u"連接線路失敗，請檢查這個帳號。Line 3 (PPTP) 100%");
}

}  // namespace
}  // namespace qor
