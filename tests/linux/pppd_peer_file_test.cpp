/*
 * Checks that pppd_peer_options turns a RasEntry into the expected peer file. Three PPTP and L2TP
 * variants are compared byte for byte with reviewed files under tests/linux/golden, along with the
 * xl2tpd LAC config. Further tests check that the pty option is one word, that option words follow
 * the entry's flags, and that an unsafe server makes both builders fail. peer_file builds the PPTP
 * pty head first and then hands it, with fixed paths, to pppd_peer_options; vpn_entry fills an
 * entry the way the connect procedure does.
 */
#include "platform/linux/pppd/pppd_peer_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/linux/pppd/l2tp_transport.h"
#include "platform/linux/pppd/pptp_transport.h"
#include "pppd_words.h"

namespace qor::linux_impl {
namespace {

// A missing golden file yields an empty string, so the comparison fails instead of the test
// crashing.
std::string golden(const std::string& name) {
    std::ifstream in(std::string(QOR_SOURCE_DIR) + "/tests/linux/golden/" + name);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// These fixed paths let the golden files hold them literally; the values follow PeerPaths' field
// order.
PeerPaths paths() {
    return {"/run/qorclient/peers/0305973045.secret", "/run/qorclient/peers/0305973045.up",
            "/run/qorclient/peers/qor-ip-up",         "qor-0305973045",
            "/run/qorclient/peers/0305973045.log",    "/run/qorclient/peers/qor-ip-down"};
}

// The peer file as the layer writes it: PPTP's transport heads it with its pty, L2TP's with
// nothing (xl2tpd reaches the server).
std::optional<std::string> peer_file(const RasEntry& entry) {
    // This stays empty for L2TP.
    std::string head;
    if (!is_l2tp(entry)) {
        const auto pty = pptp_peer_options("/usr/sbin/pptp", entry.LocalPhoneNumber);
        // A refused server refuses the whole peer file, which UnsafeServerIsRefusedEverywhere
        // relies on.
        if (!pty) {
            return std::nullopt;
        }
        head = *pty;
    }
    return pppd_peer_options(entry, paths(), head);
}

// The entry the connect procedure builds: PPP defaults, then its VPN properties.
RasEntry vpn_entry(bool l2tp, bool strong) {
    RasEntry e;
    // PPPDefault runs first so the assignments below override its values.
    e.PPPDefault();
    e.DeviceName = l2tp ? u"WAN Miniport (L2TP)" : u"WAN Miniport (PPTP)";
    e.VpnStrategy = l2tp ? VpnStrategy::vpnL2tpOnly : VpnStrategy::vpnPptpOnly;
    e.DeviceType = u"vpn";
    e.LocalPhoneNumber = u"10.0.0.1";
    e.bPreviewUserPw = e.bPreviewPhoneNumber = true;
    e.bRequireDataEncryption = true;
    e.bRequireEncryptedPassword = true;
    e.bSoftwareCompression = true;
    e.bCustom = true;
    // The strong variant requires 128-bit encryption with MS-CHAPv2 only, while the weak one makes
    // encryption optional and allows all four authentication methods.
    if (strong) {
        e.EncryptionType = EncryptionType::encrypt128bit;
        e.bRequireMsCHAP2 = true;
    } else {
        e.EncryptionType = EncryptionType::encryptOptional;
        e.bRequirePAP = e.bRequireCHAP = e.bRequireMsCHAP = e.bRequireMsCHAP2 = true;
    }
    return e;
}

TEST(PppdPeerFileTest, EachVariantMatchesItsReviewedFile) {
    struct Case {
        const char* golden;
        bool l2tp;
        bool strong;
    };
    for (const Case& c :
         {Case{"pptp_strong.peer", false, true}, Case{"pptp_optional.peer", false, false},
          Case{"l2tp_optional.peer", true, false}}) {
        SCOPED_TRACE(c.golden);
        const auto options = peer_file(vpn_entry(c.l2tp, c.strong));
        ASSERT_TRUE(options);
        EXPECT_EQ(golden(c.golden), *options);
    }
    // The LAC config points xl2tpd at the peer file path and must match its own golden file.
    const auto lac =
        xl2tpd_lac_config("0305973045", u"10.0.0.1", "/run/qorclient/peers/0305973045.peer");
    ASSERT_TRUE(lac);
    EXPECT_EQ(golden("l2tp.xl2tpd.conf"), *lac);
}

TEST(PppdPeerFileTest, PtyStringIsOneWordWithTheCheckedServer) {
    const auto options = peer_file(vpn_entry(false, true));
    ASSERT_TRUE(options);
    const auto words = testing_support::split_pppd_words(*options);
    // This guards the words[1] read below.
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ("pty", words[0]);
    // The whole pty command is one argument with the checked server inside, so its spaces did not
    // split it.
    EXPECT_EQ("/usr/sbin/pptp 10.0.0.1 --nolaunchpppd --nohostroute", words[1]);
}

TEST(PppdPeerFileTest, OptionsFollowTheEntryFlags) {
    RasEntry e = vpn_entry(false, false);
    e.bHeaderCompression = false;
    e.bSoftwareCompression = false;
    e.bRemoteDefaultGateway = false;
    // Dereferencing without a check relies on vpn_entry's server being accepted.
    const auto words = testing_support::split_pppd_words(*peer_file(e));
    auto has = [&](const char* w) {
        return std::find(words.begin(), words.end(), w) != words.end();
    };
    // Turning header compression off gives novj, turning software compression off gives nobsdcomp
    // and nodeflate, and turning the remote gateway off gives nodefaultroute.
    EXPECT_TRUE(has("novj"));
    EXPECT_TRUE(has("nobsdcomp"));
    EXPECT_TRUE(has("nodeflate"));
    EXPECT_TRUE(has("nodefaultroute"));
    EXPECT_FALSE(has("defaultroute"));
}

TEST(PppdPeerFileTest, UnsafeServerIsRefusedEverywhere) {
    RasEntry e = vpn_entry(false, true);
    e.LocalPhoneNumber = u"10.0.0.1; rm -rf /";
    EXPECT_FALSE(peer_file(e));
    // The newline would add an lns line to the xl2tpd config, so the whole config is refused.
    EXPECT_FALSE(xl2tpd_lac_config("x", u"10.0.0.1\nlns = 6.6.6.6", "/p"));
}

}  // namespace
}  // namespace qor::linux_impl
