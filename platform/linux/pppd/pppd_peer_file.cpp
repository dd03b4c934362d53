#include "platform/linux/pppd/pppd_peer_file.h"

#include "platform/linux/pppd/pppd_option_quoting.h"

namespace qor::linux_impl {

std::optional<std::string> pppd_peer_options(const RasEntry& entry, const PeerPaths& paths) {
    if (!is_safe_host(entry.LocalPhoneNumber)) {
        return std::nullopt;
    }
    const std::string server = to_utf8(entry.LocalPhoneNumber);
    std::string o;
    o += "# qorclient phonebook entry\n";
    if (!is_l2tp(entry)) {
        // pppd hands this string to a shell: only the checked address and fixed words go in.
        o += "pty \"" + paths.pptp_program + " " + server + " --nolaunchpppd\"\n";
        o += "nodetach\n";
    }
    o += "linkname " + paths.link_name + "\n";
    o += "logfile " + paths.log_file + "\n";
    o += "ipparam " + paths.up_file + "\n";
    o += "ip-up-script " + paths.up_script + "\n";
    o += "noauth\n";
    o += "noipdefault\n";
    o += "lcp-echo-interval 20\n";
    o += "lcp-echo-failure 3\n";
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
    if (!quoted_user || !quoted_password) {
        return std::nullopt;
    }
    return "user " + *quoted_user + "\npassword " + *quoted_password + "\n";
}

std::optional<std::string> xl2tpd_lac_config(std::string_view lac, text_view server,
                                             std::string_view peer_file) {
    if (!is_safe_host(server)) {
        return std::nullopt;
    }
    std::string c;
    c += "[lac " + std::string(lac) + "]\n";
    c += "lns = " + to_utf8(server) + "\n";
    c += "pppoptfile = " + std::string(peer_file) + "\n";
    c += "autodial = no\n";
    c += "redial = no\n";
    c += "length bit = yes\n";
    c += "require authentication = no\n";
    return c;
}

}  // namespace qor::linux_impl
