#pragma once
// Where the pppd dial-up layer keeps its files and which programs it runs. Everything is a
// setting so that tests can point it at a temporary folder and a stand-in pppd.

#include <string>

namespace qor::linux_impl {

struct PppdSettings {
    // The all-users phonebook. Under /run it lives in memory: secrets never reach a disk and a
    // reboot leaves nothing behind.
    std::string phonebook_dir = "/run/qorclient/peers";
    std::string pppd_program = "/usr/sbin/pppd";
    std::string pptp_program = "/usr/sbin/pptp";
    std::string xl2tpd_program = "/usr/sbin/xl2tpd";
    std::string net_class_dir = "/sys/class/net";
    std::string ppp_device = "/dev/ppp";
    // The system's own scripts, which run their ip-up.d and ip-down.d hooks: pppd runs the
    // client's scripts in their place, and those call them.
    std::string system_ip_up = "/etc/ppp/ip-up";
    std::string system_ip_down = "/etc/ppp/ip-down";
    bool require_root = true;
    int poll_interval_ms = 100;
    // How long xl2tpd may take to open its control pipe before the dial fails.
    int control_pipe_timeout_ms = 5000;
};

}  // namespace qor::linux_impl
