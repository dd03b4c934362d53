/*
 * Tests the simulated secret store. protect adds a marker prefix and reverses the text, and
 * unprotect undoes that while returning unmarked text unchanged. After replace_key, values sealed
 * earlier read back as empty.
 */
#include <gtest/gtest.h>

#include "sim/reversing_secrets.h"

namespace qor {
namespace {

TEST(ReversingSecrets, RoundTripsRecognisablyAndPassesPlainValuesThrough) {
    sim::ReversingSecrets secrets;
    text sealed = secrets.protect(u"abc密");
    EXPECT_EQ(sealed, u"sim-protected:密cba");
    EXPECT_EQ(secrets.unprotect(sealed), u"abc密");
    EXPECT_EQ(secrets.unprotect(u"plain"), u"plain");
}

TEST(ReversingSecrets, ReplacedKeyOpensOnlyWhatWasProtectedAfterwards) {
    sim::ReversingSecrets secrets;
    const text before = secrets.protect(u"old");
    secrets.replace_key();
    EXPECT_EQ(secrets.unprotect(before), u"");
    const text after = secrets.protect(u"new");
    EXPECT_EQ(secrets.unprotect(after), u"new");
    EXPECT_EQ(secrets.unprotect(u"plain"), u"plain");
}

}  // namespace
}  // namespace qor
