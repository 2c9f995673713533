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
    dragonfly-reverb-vst
    binutils file valgrind
    lintian
)

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps.sh: run as root (it calls apt-get)" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${packages[@]}"
