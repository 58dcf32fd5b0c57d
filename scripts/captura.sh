#!/usr/bin/env bash
# scripts/captura.sh CARPETA: one PNG per tab of the real program at 1360x860, 900x700 and 560x700,
# under the offscreen platform, on a fixed synthetic agenda (never on the user's own).
set -euo pipefail
if [ $# -lt 1 ]; then
    echo "uso: $0 CARPETA" >&2
    exit 2
fi
raiz="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$raiz/build}"
destino="$(mkdir -p "$1" && cd "$1" && pwd)"
# Always brought up to date: a capture of a stale program shows what is no longer there.
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S "$raiz" -B "$BUILD_DIR" -G Ninja >/dev/null
fi
cmake --build "$BUILD_DIR" --target agenda_captura agenda_util app >&2
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/AgendaZizirivQuelmar" "$tmp/perfil"
"$BUILD_DIR/bin/agenda_util" generar "${AGENDA_CAPTURA_REGISTROS:-3000}" \
    "$tmp/AgendaZizirivQuelmar/agenda.json" --semilla 7 >/dev/null
APPDATA="$tmp" USERPROFILE="$tmp/perfil" HOME="$tmp/perfil" QT_QPA_PLATFORM=offscreen \
    TZ="${TZ:-Europe/Madrid}" "$BUILD_DIR/bin/agenda_captura" "$destino"
