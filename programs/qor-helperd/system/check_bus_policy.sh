#!/bin/sh
# The shipped bus policy on a system-type bus with the distribution's default rules: any user
# reaches the helper's interfaces (the helper then asks polkit), only root owns its name.
# Needs root (to start the helper and to call as nobody); skips otherwise (exit 77).
set -eu
helperd=$1 conf=$2
[ "$(id -u)" -eq 0 ] && [ -x /usr/bin/setpriv ] || { echo "SKIP: needs root and setpriv"; exit 77; }
work=$(mktemp -d)
chmod 755 "$work"
cleanup() { [ -n "${hp:-}" ] && kill "$hp" 2>/dev/null; [ -n "${bp:-}" ] && kill "$bp" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
cp "$conf" "$work/helper.conf"
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
  </policy>
  <include>$work/helper.conf</include>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=1 >"$work/address" 2>/dev/null &
bp=$!
for _ in $(seq 50); do [ -s "$work/address" ] && break; sleep 0.1; done
address=$(head -n1 "$work/address")
DBUS_SYSTEM_BUS_ADDRESS=$address "$helperd" --dialup sim 2>"$work/helperd.log" &
hp=$!
as_nobody() { /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups "$@" 2>&1 || true; }
for _ in $(seq 50); do
  dbus-send --bus="$address" --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:net.qorclient.Helper1 2>/dev/null | grep -q "boolean true" && break
  sleep 0.1
done
# Through the bus policy to the helper, which refuses because no polkit answers here.
out=$(as_nobody dbus-send --bus="$address" --print-reply --dest=net.qorclient.Helper1 /net/qorclient/Helper1 \
  net.qorclient.Helper1.Dialup.ValidateName string:x)
echo "$out" | grep -q "this user may not connect" || { echo "FAIL: the call did not reach the helper: $out"; exit 1; }
# Another interface of the same name is not open.
out=$(as_nobody dbus-send --bus="$address" --print-reply --dest=net.qorclient.Helper1 /net/qorclient/Helper1 \
  org.freedesktop.DBus.Properties.GetAll string:net.qorclient.Helper1.Dialup)
echo "$out" | grep -q "AccessDenied" || { echo "FAIL: an unlisted interface was callable: $out"; exit 1; }
# nobody cannot take the helper's name.
out=$(as_nobody busctl --address="$address" call org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus RequestName su net.qorclient.Helper1 0)
echo "$out" | grep -qi "denied\|not allowed" || { echo "FAIL: nobody could own the helper's name: $out"; exit 1; }
echo "bus policy holds"
