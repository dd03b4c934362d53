#!/usr/bin/env bash
# Renders the client's icon (desktop/icons/qorclient.svg) at every hicolor size into
# desktop/icons/SIZE.png. Run after changing the drawing; the PNGs are kept in the tree so a
# build needs no renderer.
set -euo pipefail
cd "$(dirname "$0")/../desktop/icons"
for size in 16 22 24 32 48 64 128 256 512; do
  rsvg-convert --width "$size" --height "$size" --output "$size.png" qorclient.svg
done
