/*
 * Builds the text of an entry's two pppd options files: the peer options, headed by the
 * transport's options and ending by including the credentials file, and the credentials as quoted
 * words.
 */
#include "platform/linux/pppd/pppd_peer_file.h"

#include "platform/linux/pppd/pppd_option_quoting.h"

namespace qor::linux_impl {

std::string pppd_peer_options(const RasEntry& entry, const PeerPaths& paths,
                              std::string_view transport_options) {
    std::string o;
    o += "# qorclient phonebook entry\n";
    // Appended as is with no newline added, so the transport's text must end in one or its last
    // option runs into "linkname".
    o += transport_options;
    o += "linkname " + paths.link_name + "\n";
    o += "logfile " + paths.log_file + "\n";
    // pppd hands ipparam to the ip-up script as an argument, which tells the script where to write
    // the up file.
    o += "ipparam " + paths.up_file + "\n";
    o += "ip-up-script " + paths.up_script + "\n";
    o += "ip-down-script " + paths.down_script + "\n";
    o += "noauth\n";
    o += "noipdefault\n";
    // DNS 0.0.0.0: the servers the far end assigns, which the up script hands to the client.
    if (entry.DNSAddress == u"0.0.0.0") {
        o += "usepeerdns\n";
    }
    o += "lcp-echo-interval 20\n";
    o += "lcp-echo-failure 3\n";
    // With replacedefaultroute pppd takes the default route even when the host already has one.
    if (entry.bRemoteDefaultGateway) {
        o += "defaultroute\n";
        o += "replacedefaultroute\n";
    } else {
        o += "nodefaultroute\n";
    }
    if (!entry.bHeaderCompression) {
        o += "novj\n";
    }
    if (!entry.bSoftwareCompression) {
        o += "nobsdcomp\n";
        o += "nodeflate\n";
    }
    if (entry.EncryptionType == EncryptionType::encrypt128bit) {
        o += "require-mppe-128\n";
    }
    // Each refuse line is written only when its flag is false, so a true flag leaves that method
    // allowed.
    if (!entry.bRequirePAP) {
        o += "refuse-pap\n";
    }
    if (!entry.bRequireCHAP) {
        o += "refuse-chap\n";
    }
    if (!entry.bRequireMsCHAP) {
        o += "refuse-mschap\n";
    }
    if (!entry.bRequireMsCHAP2) {
        o += "refuse-mschap-v2\n";
    }
    // The client never offers EAP: none of its entries asks for it.
    o += "refuse-eap\n";
    o += "file " + paths.secret_file + "\n";
    return o;
}

std::optional<std::string> pppd_secret_options(text_view user, text_view password) {
    const auto quoted_user = quote_pppd_word(user);
    const auto quoted_password = quote_pppd_word(password);
    // If either value is empty, too long or holds a control character, nothing is returned rather
    // than a single line.
    if (!quoted_user || !quoted_password) {
        return std::nullopt;
    }
    return "user " + *quoted_user + "\npassword " + *quoted_password + "\n";
}

}  // namespace qor::linux_impl
