#!/bin/sh
# The bus policy, activation file, unit and polkit actions name exactly the service, interfaces
# and actions the helper's code uses, and the XML files parse.
set -eu
src=$1 built=$2 api=$3
fail() { echo "FAIL: $*"; exit 1; }
names=$(grep -o '"net\.qorclient\.[A-Za-z0-9.-]*"' "$api" | tr -d '"' | sort -u)
for n in $names; do
  case $n in
    net.qorclient.helper.*) grep -q "action id=\"$n\"" "$src/net.qorclient.helper.policy" || fail "action $n not in the policy" ;;
    net.qorclient.Helper1) grep -q "own=\"$n\"" "$src/net.qorclient.Helper1.conf" || fail "name $n not ownable"
                           grep -q "^Name=$n$" "$built/net.qorclient.Helper1.service" || fail "activation file names another service"
                           grep -q "^BusName=$n$" "$built/qor-helperd.service" || fail "unit names another bus name" ;;
    net.qorclient.Helper1.*) grep -q "send_interface=\"$n\"" "$src/net.qorclient.Helper1.conf" || fail "interface $n not callable" ;;
  esac
done
if command -v xmllint >/dev/null; then
  xmllint --noout "$src/net.qorclient.Helper1.conf" "$src/net.qorclient.helper.policy"
fi
grep -q '<allow_active>yes</allow_active>' "$src/net.qorclient.helper.policy" || fail "active sessions need a password"
if grep -q '<allow_any>yes\|<allow_inactive>yes' "$src/net.qorclient.helper.policy"; then fail "remote or inactive sessions allowed without a password"; fi
echo "system files agree"
