#!/usr/bin/env bash
# The main job: installs the dependencies, builds both adapters in build/demo, and shows what a
# VST3 host sees of each, without and with its wrapped plug-in in place.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

export CCACHE_BASEDIR="$PWD"
jobs="${JOBS:-$(nproc)}"

cmake --preset demo
cmake --build --preset demo -j "$jobs"

build=build/demo
folder="$build/Quendal"
host="$build/host/vst3-host"
mkdir -p "$folder"

for product in Ambrel Corvisk; do
    bundle="$(find "$build" -type d -name "$product.vst3" -path '*VST3*' | head -n 1)"

    echo "=== $product without its wrapped plug-in"
    rm -f "$folder/$product.so"
    "$host" info "$bundle"

    echo "=== $product with its wrapped plug-in"
    cp "$build/tests/testplugin/TestPlugin.so" "$folder/$product.so"
    "$host" info "$bundle"
done
