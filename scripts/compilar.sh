#!/usr/bin/env bash
# Configures and builds into $BUILD_DIR (build/ by default). Arguments go to CMake's configure
# step (-DAGENDA_WERROR=ON, -DAGENDA_SANITIZERS=ON...).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$raiz/build}"
# ccache keys on paths relative to the checkout, so a fresh clone elsewhere (CI) reuses what an
# earlier build of the same sources compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$raiz}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cmake -S "$raiz" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
