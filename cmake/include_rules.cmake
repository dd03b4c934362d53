# Which layer may include which. A folder is a layer; a file belongs to the longest folder listed
# here that holds it. A layer includes only itself and the layers named for it: the ones below.
# Folders not listed (programs/, tests/, bench/, fuzz/) may include anything.
set(QOR_LAYERS
  util platform platform/support wire ui catalogue hostnet connection app gui
  platform/linux/iconv platform/linux/sqlite platform/linux platform/linux/keyring platform/qt
  platform/helper sim helper
  backend)

set(QOR_ALLOWED_util             util)
set(QOR_ALLOWED_platform         util platform)
set(QOR_ALLOWED_platform/support util platform platform/support)
set(QOR_ALLOWED_wire             util platform wire)
set(QOR_ALLOWED_ui               util platform wire ui)
set(QOR_ALLOWED_catalogue        util platform wire ui catalogue)
set(QOR_ALLOWED_hostnet          util platform wire ui hostnet)
set(QOR_ALLOWED_connection       util platform wire ui catalogue hostnet connection)
set(QOR_ALLOWED_app              util platform wire ui catalogue hostnet connection app)
set(QOR_ALLOWED_gui              util platform platform/qt wire ui catalogue hostnet connection app gui)
# Implementations of the platform's interfaces: the Linux ones and the Qt ones know no window
# model; the stand-ins answer modal windows, so they know the control state.
set(QOR_ALLOWED_platform/linux/iconv  util platform platform/linux/iconv)
set(QOR_ALLOWED_platform/linux/sqlite util platform platform/linux/sqlite)
set(QOR_ALLOWED_platform/linux   util platform platform/support wire platform/linux/iconv
                                 platform/linux/sqlite platform/linux)
# The session keyring, with the protected file of platform/linux as its fallback: a layer of its
# own so that only the programs that remember a password link libsecret.
set(QOR_ALLOWED_platform/linux/keyring util platform platform/linux platform/linux/keyring)
set(QOR_ALLOWED_platform/qt      util platform platform/support platform/qt)
# The same interfaces as calls to the privileged helper; the helper itself serves them over the
# Linux implementations, shares the pppd layer's rules for what it accepts, and undoes its journal
# with the host-network layer's own undo of routes, tunnel DNS and the IPv6 guard.
set(QOR_ALLOWED_platform/helper  util platform platform/support platform/helper)
set(QOR_ALLOWED_helper           util platform platform/support wire ui hostnet platform/linux
                                 platform/helper helper)
set(QOR_ALLOWED_sim              util platform platform/support wire ui sim)
# The reference back end shares only the wire contract with the client, and the GBK code page and
# the SQLite layer with its Linux implementations.
set(QOR_ALLOWED_backend          util platform wire platform/linux/iconv platform/linux/sqlite
                                 backend)
