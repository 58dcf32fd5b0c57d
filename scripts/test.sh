#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$raiz/build}"
"$raiz/scripts/dependencias.sh"
"$raiz/scripts/compilar.sh"
if [ -x "$raiz/scripts/comprobar_windows.sh" ]; then
    "$raiz/scripts/comprobar_windows.sh"
fi
"$raiz/scripts/prueba_windows.sh"
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)"
