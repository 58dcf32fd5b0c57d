#!/usr/bin/env bash
# Configures and builds into $BUILD_DIR (build/ by default). Arguments go to CMake's configure
# step (-DAGENDA_WERROR=ON, -DAGENDA_SANITIZERS=ON...).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$raiz/build}"
cmake -S "$raiz" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
