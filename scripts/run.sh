#!/usr/bin/env bash
# Installs what is missing, builds and starts the program on the user's local agenda.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$raiz/build}"
"$raiz/scripts/dependencias.sh"
"$raiz/scripts/compilar.sh"
exec "$BUILD_DIR/bin/agenda_quelmar" "$@"
