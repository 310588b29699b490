#!/bin/sh
# Installs the Debian 12 packages needed to build, run and test Tracebook.
# Only what is missing is installed, so a second run is quick.
set -e
pkgs="build-essential cmake pkg-config qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libqcustomplot-dev \
 xvfb xdotool x11-utils imagemagick poppler-utils libpoppler-qt5-dev fonts-dejavu-core \
 clang-14 libclang-rt-14-dev libqt5svg5-dev desktop-file-utils appstream dpkg-dev python3 tzdata \
 slurmctld slurmd slurm-client munge parallel \
 libqpdf-dev qpdf libisal-dev zlib1g-dev icc-profiles-free"
missing=""
for p in $pkgs; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi
