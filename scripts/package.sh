#!/usr/bin/env bash
# Builds the Debian packages (qorclient, qorctl, qorclient-common, qor-backend) from the work
# tree into build/deb/, and checks them with lintian (no errors allowed).
# Usage: scripts/package.sh            (the packages end up in build/deb/*.deb)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/deb
rm -rf "$out"
mkdir -p "$out/src"
# The tree as git sees it (tracked and new files, nothing ignored), so build folders stay out;
# dpkg-buildpackage writes its results beside the source, into build/deb/.
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  tar --null -T - -cf -) | tar -xf - -C "$out/src"
# debhelper gives the build a home of its own, where ccache would start empty every time: the
# package build keeps its objects in the user's cache instead, so a later build of the same tree
# compiles only what changed.
if [ -z "${CCACHE_DIR:-}" ] && cache_dir=$(ccache --get-config cache_dir 2>/dev/null) &&
  [ -n "$cache_dir" ]; then
  export CCACHE_DIR=$cache_dir
fi
# No debug-symbol packages: nothing here installs them, and compressing them took a third of the
# time after the compile.
(cd "$out/src" && DEB_BUILD_OPTIONS="parallel=${QOR_PACKAGE_JOBS:-$(nproc)} nocheck noautodbgsym" \
  dpkg-buildpackage -us -uc -b >"$out/build.log" 2>&1) || {
  tail -50 "$out/build.log"
  echo "package build failed; the whole log is in $out/build.log" >&2
  exit 1
}
lintian --fail-on error --suppress-tags-from-file /dev/null "$out"/*.changes | tee "$out/lintian.log"
ls "$out"/*.deb
