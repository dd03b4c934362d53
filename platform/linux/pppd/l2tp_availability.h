#pragma once
// Whether this host can dial L2TP: the L2TP daemon the layer runs, and PPP in the kernel (the
// device, a loaded module or one the kernel can load). Without the kernel's L2TP module xl2tpd
// carries the frames itself, so PPP alone is enough.

#include <string>

namespace qor::linux_impl {

struct L2tpHostPaths {
    std::string xl2tpd_program = "/usr/sbin/xl2tpd";
    std::string ppp_device = "/dev/ppp";
    std::string loaded_modules_dir = "/sys/module";
    // The running kernel's module folder; empty: /lib/modules/ and the kernel's release.
    std::string modules_dir;
};

bool host_dials_l2tp(const L2tpHostPaths& paths);

}  // namespace qor::linux_impl
