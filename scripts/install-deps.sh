#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Quick when everything is already there: apt is only touched for what is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev
  libgtk-3-dev
  libgl-dev libegl-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0
  zlib1g-dev libminizip-dev libpng-dev libjpeg62-turbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpugixml-dev
  xvfb xdotool x11-utils
  # the sources of the German locale, which the settings' tests and check
  # make (localedef) to run under a desktop whose numbers use a decimal comma
  locales
  clang libclang-rt-dev lld
  libopenal-dev sox espeak-ng alsa-utils
  libfreetype-dev fonts-dejavu-core xfonts-base
  lib3ds-dev assimp-testmodels assimp-utils openarena-081-maps
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev lame ffmpeg
  libfluidsynth-dev timgm6mb-soundfont libcdio-dev
  glslang-dev glslang-tools spirv-tools libspirv-cross-c-shared-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another install (an unattended upgrade, a second checkout) may hold the
# package manager's locks: wait up to five minutes for them rather than fail.
apt_waiting() {
  local deadline=$((SECONDS + 300)) log
  log=$(mktemp)
  while ! $SUDO apt-get -o DPkg::Lock::Timeout=300 "$@" >"$log" 2>&1; do
    if ! grep -qi "lock" "$log" || [ $SECONDS -ge $deadline ]; then
      cat "$log"; rm -f "$log"; return 1
    fi
    echo "Waiting for the package manager's lock..."
    sleep 5
  done
  cat "$log"; rm -f "$log"
}
apt_waiting update -qq
apt_waiting install -y -qq --no-install-recommends "${missing[@]}"
