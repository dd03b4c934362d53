/*
 * Keeps IPv6 off every interface but loopback and the ppp tunnels. plan() picks nftables when the
 * nft program answers, otherwise it records each interface's disable_ipv6 value. The returned text
 * is the only state carried between calls, and block() and lift() must be handed that same text,
 * so lift() can restore the saved values even from a later process.
 */
#include "platform/linux/linux_ipv6_guard.h"

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/linux/program_runner.h"

namespace qor::linux_impl {

namespace {

const std::string kNftPlan = "nft";
const std::string kSwitchPlan = "disable_ipv6";

// Interfaces the guard leaves open: loopback, the tunnels, and the kernel's template entries.
bool stays_open(const std::string& name) {
    // Mirrors the nft rules' exceptions (lo, ppp*) plus the kernel's all and default entries;
    // rfind(..., 0) is a prefix test, so ppp0 stays open.
    return name == "lo" || name == "all" || name == "default" || name.rfind("ppp", 0) == 0 ||
           name.empty() || name[0] == '.';
}

// Allows 1 to 15 characters and nothing that could leave the conf folder or split a plan line:
// eth0 passes, ../x fails.
bool is_plain_name(const std::string& name) {
    if (name.empty() || name.size() > 15) {
        return false;
    }
    for (char c : name) {
        if (c == '/' || c == ' ' || c == '\n' || c == '\0') {
            return false;
        }
    }
    return name != "." && name != "..";
}

// Takes the first whitespace-separated word, so a file holding 0 and a newline gives 0; nullopt if
// the file is unreadable or empty.
std::optional<std::string> read_value(const std::string& path) {
    std::ifstream in(path);
    std::string value;
    if (!(in >> value)) {
        return std::nullopt;
    }
    return value;
}

// Reports the stream state after the flush, so a write the kernel refuses returns false.
bool write_value(const std::string& path, const std::string& value) {
    std::ofstream out(path);
    out << value << "\n";
    out.flush();
    return static_cast<bool>(out);
}

// "disable_ipv6\nIF VALUE\n...": each interface with the value it had.
std::vector<std::pair<std::string, std::string>> switch_entries(const std::string& plan) {
    // Drops lines with a bad name or a value other than 0 or 1, so only those two values are ever
    // written, and only under the conf folder.
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(plan);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        std::string value;
        if (fields >> name >> value && is_plain_name(name) && (value == "0" || value == "1")) {
            out.emplace_back(name, value);
        }
    }
    return out;
}

}  // namespace

std::string LinuxIpv6Guard::table_script() const {
    const std::string& t = settings_.table;
    // Declaring the table first makes the delete succeed whether or not an old copy exists.
    return "table inet " + t + "\n" + "delete table inet " + t + "\n" + "table inet " + t +
           " {\n"
           "  chain output {\n"
           "    type filter hook output priority 0; policy accept;\n"
           "    meta nfproto ipv6 oifname \"lo\" accept\n"
           "    meta nfproto ipv6 oifname \"ppp*\" accept\n"
           "    meta nfproto ipv6 counter drop\n"
           "  }\n"
           "  chain input {\n"
           "    type filter hook input priority 0; policy accept;\n"
           "    meta nfproto ipv6 iifname \"lo\" accept\n"
           "    meta nfproto ipv6 iifname \"ppp*\" accept\n"
           "    meta nfproto ipv6 counter drop\n"
           "  }\n"
           "}\n";
}

std::optional<std::string> LinuxIpv6Guard::plan() {
    // The probe shows that nft can reach the kernel, not just that it exists; otherwise the switch
    // form is used.
    if (!find_program(settings_.nft).empty()) {
        auto probe = run_program({settings_.nft, "list", "tables"});
        if (probe && probe->exit_code == 0) {
            return kNftPlan;
        }
    }
    DIR* dir = ::opendir(settings_.ipv6_conf_dir.c_str());
    if (dir == nullptr) {
        return std::nullopt;  // no IPv6 in this kernel: nothing to guard against
    }
    std::string plan = kSwitchPlan + "\n";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (stays_open(name) || !is_plain_name(name)) {
            continue;
        }
        // An unreadable switch leaves the interface out of the plan, so block() never touches it.
        if (auto value = read_value(settings_.ipv6_conf_dir + "/" + name + "/disable_ipv6")) {
            plan += name + " " + *value + "\n";
        }
    }
    ::closedir(dir);
    return plan;
}

bool LinuxIpv6Guard::block(const std::string& plan) {
    if (plan == kNftPlan) {
        auto result = run_program({settings_.nft, "-f", "-"}, table_script());
        return result && result->exit_code == 0;
    }
    if (plan.rfind(kSwitchPlan + "\n", 0) != 0) {
        return false;
    }
    bool all = true;
    for (const auto& [name, value] : switch_entries(plan)) {
        // The write is evaluated before && all, so every interface is still switched after one
        // fails.
        all = write_value(settings_.ipv6_conf_dir + "/" + name + "/disable_ipv6", "1") && all;
    }
    return all;
}

bool LinuxIpv6Guard::lift(const std::string& plan) {
    if (plan == kNftPlan) {
        auto result = run_program({settings_.nft, "delete", "table", "inet", settings_.table});
        if (result && result->exit_code == 0) {
            return true;
        }
        // Gone already (a reboot, or someone else took it down) counts as lifted.
        auto listed = run_program({settings_.nft, "list", "table", "inet", settings_.table});
        // The table counts as gone only if listing fails while nft is still found, so a missing
        // nft program is not taken for a missing table.
        return listed && listed->exit_code != 0 && !find_program(settings_.nft).empty();
    }
    if (plan.rfind(kSwitchPlan + "\n", 0) != 0) {
        return true;  // a damaged plan names nothing that could be restored
    }
    bool all = true;
    for (const auto& [name, value] : switch_entries(plan)) {
        const std::string path = settings_.ipv6_conf_dir + "/" + name + "/disable_ipv6";
        // An interface that has gone took its switch with it.
        if (read_value(path)) {
            // Puts back the value saved at plan time, 0 or 1.
            all = write_value(path, value) && all;
        }
    }
    return all;
}

}  // namespace qor::linux_impl
