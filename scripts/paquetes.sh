#!/usr/bin/env bash
# Builds the two Debian packages, agenda-servidor and agenda-quelmar, into $BUILD_DIR/paquetes/.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$raiz/build}"
[ -f "$BUILD_DIR/CMakeCache.txt" ] || BUILD_DIR="$BUILD_DIR" "$raiz/scripts/compilar.sh"
cmake --build "$BUILD_DIR" -j "$(nproc)" --target agenda_servidor agenda_quelmar agenda_util app
mkdir -p "$BUILD_DIR/paquetes"
(cd "$BUILD_DIR" && cpack -G DEB -B "$BUILD_DIR/paquetes" >/dev/null)
rm -rf "$BUILD_DIR/paquetes/_CPack_Packages"
ls "$BUILD_DIR"/paquetes/*.deb
