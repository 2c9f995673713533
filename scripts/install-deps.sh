#!/usr/bin/env bash
# Installs everything the build, the demo and the tests need, from Debian's packages.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    juce-modules-source fst-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
    libxinerama-dev libxrandr-dev libxcursor-dev
    libgtest-dev libbenchmark-dev nlohmann-json3-dev
    clang libclang-rt-14-dev llvm
    gobjc libxml2-utils
    xvfb xauth x11-utils fonts-dejavu-core
    lsp-plugins-vst dpf-plugins-vst
    iem-plugin-suite-vst amsynth dragonfly-reverb-vst
    binutils file valgrind
    lintian
)

# Only what is missing is installed, so that on a machine that has everything this runs
# as any user and asks nothing of the package archive.
missing=()
for package in "${packages[@]}"; do
    status="$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)"
    [ "$status" = installed ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps.sh: run as root to install what is missing (it calls apt-get): ${missing[*]}" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
