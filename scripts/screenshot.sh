#!/usr/bin/env bash
# Writes docs/screenshot.png: runs the clock under Xvfb with openbox as window manager, with
# ready settings so no start-up question appears, and captures its window with the frame.
set -euo pipefail

# shellcheck source-path=SCRIPTDIR source=lib/xsession.sh
source "$(dirname "$0")/lib/xsession.sh"

xs_init screenshot
xs_build
xs_prepare_app
xs_start_x
xs_start_app
xs_wait_window 20

# The clock label redraws every 450 ms; give it two ticks so the time, not its design text, shows.
sleep 1

# Crop to the window manager's frame around the client window: the client's absolute
# position and size from xwininfo, widened by the frame extents that openbox publishes.
info=$(xwininfo -id "$XS_WINDOW")
field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
X=$(field 'Absolute upper-left X')
Y=$(field 'Absolute upper-left Y')
WIDTH=$(field 'Width')
HEIGHT=$(field 'Height')
[[ -n "$X" && -n "$Y" && -n "$WIDTH" && -n "$HEIGHT" ]] || xs_fail "cannot read the window geometry"
extents=$(xprop -id "$XS_WINDOW" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
crop_x=$((X - left))
crop_y=$((Y - top))
crop_w=$((WIDTH + left + right))
crop_h=$((HEIGHT + top + bottom))
((crop_x >= 0 && crop_y >= 0 && crop_w > 0 && crop_h > 0)) ||
  xs_fail "odd window geometry ${crop_w}x${crop_h}+${crop_x}+${crop_y}"

import -window root "$XS_WORK/screen.png"
mkdir -p "$XS_ROOT/docs"
convert "$XS_WORK/screen.png" -crop "${crop_w}x${crop_h}+${crop_x}+${crop_y}" +repage \
  "$XS_WORK/shot.png"
mv "$XS_WORK/shot.png" "$XS_ROOT/docs/screenshot.png"
echo "docs/screenshot.png: ${crop_w}x${crop_h} at ${crop_x},${crop_y} on $DISPLAY"
