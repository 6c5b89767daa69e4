#!/usr/bin/env bash
# Builds the VST3 plug-in and the standalone program, installs the VST3 for Linux hosts in
# ~/.vst3 and starts the standalone program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh run

build_dir=${PUFFOTRON_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPUFFOTRON_BUILD_TESTS=OFF
cmake --build "$build_dir" --target Puffotron_VST3 Puffotron_Standalone

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Puffotron.vst3"
cp -r "$build_dir/Puffotron_artefacts/Release/VST3/Puffotron.vst3" "$HOME/.vst3/"

exec "$build_dir/Puffotron_artefacts/Release/Standalone/Puffotron"
