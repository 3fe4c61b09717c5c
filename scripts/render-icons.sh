#!/usr/bin/env bash
# Renders the application icon's PNG sizes from its SVG. The PNGs are kept in
# the repository, so building needs no SVG renderer; run this after changing
# the SVG (needs librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../data/icons/hicolor"
icon=com.example.VenkaroSyslogServer
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" "scalable/apps/$icon.svg" -o "${size}x${size}/apps/$icon.png"
done
