#!/bin/sh
# Installs every package the build and the tests need; does nothing when all are present.
# Qt 6 Widgets builds the editor; the fonts let offscreen GUI tests render text; Xvfb and xdotool
# run the program in a real X display for screenshots; strace counts the file calls of a run.
set -e
packages="g++ cmake ninja-build pkg-config zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang python3 python3-pil imagemagick netpbm giflib-tools strace
  qt6-base-dev fonts-dejavu-core xvfb xauth xdotool libxcb-cursor0 libxcb1-dev"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo_cmd apt-get update
$sudo_cmd apt-get install -y $missing
