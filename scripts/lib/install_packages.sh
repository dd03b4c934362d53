# Installs Debian packages without leaving services behind. Source it, then:
#   install_packages_quietly PACKAGE...
# Installs what is missing (apt-get update only then). While it installs, no service of a new
# package is started (policy-rc.d), and every service unit the install enabled at boot is
# disabled again: the machine runs afterwards exactly the services it ran before.
install_packages_quietly() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0

  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  local enabled_before="" policy_added=false
  if [ -d /run/systemd/system ]; then
    enabled_before=$(systemctl list-unit-files --type=service --state=enabled --no-legend |
      awk '{print $1}' | sort)
  fi
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\n# Installing packages for qorclient: no service starts.\nexit 101\n' |
      $sudo tee /usr/sbin/policy-rc.d >/dev/null
    $sudo chmod 0755 /usr/sbin/policy-rc.d
    policy_added=true
  fi
  local status=0
  export DEBIAN_FRONTEND=noninteractive
  { $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; } ||
    status=$?
  if $policy_added; then
    $sudo rm -f /usr/sbin/policy-rc.d
  fi
  if [ -d /run/systemd/system ]; then
    local unit
    for unit in $(comm -13 <(echo "$enabled_before") <(systemctl list-unit-files --type=service \
      --state=enabled --no-legend | awk '{print $1}' | sort)); do
      echo "install: ${unit} came with a package; it stays disabled and stopped" >&2
      $sudo systemctl disable --now "$unit" >/dev/null 2>&1 || true
    done
  fi
  return $status
}
