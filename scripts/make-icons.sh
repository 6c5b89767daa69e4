#!/usr/bin/env bash
# Draws the application icons from the badge artwork: one PNG per size that desktops, task bars and
# Windows' icon resources use. The results are kept in resources/icons; run this again only when
# the badge changes.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh run librsvg2-bin

for size in 16 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio \
        --output "resources/icons/puffotron-$size.png" resources/marovi-badge.svg
done

ls -l resources/icons
