#!/usr/bin/env bash
# Runs the Win32 primitives of plataforma/windows/ and the Qt-free pieces of shell/windows/ for
# real: cross-compiles tests/windows/prueba_windows.cpp with MinGW (posix threads) and runs it under
# Wine in a throw-away prefix. Fails when a case fails. Skipped, with a message, only where Wine
# cannot be installed.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
CXX_WIN=x86_64-w64-mingw32-g++-posix

# Debian's wine64 package puts the loader outside PATH unless the "wine" wrapper is installed.
buscarWine() {
    WINE="$(command -v wine64 || command -v wine || true)"
    [ -z "$WINE" ] && [ -x /usr/lib/wine/wine64 ] && WINE=/usr/lib/wine/wine64
    WINESERVER="$(command -v wineserver || true)"
    [ -z "$WINESERVER" ] && [ -x /usr/lib/wine/wineserver ] && WINESERVER=/usr/lib/wine/wineserver
    [ -n "$WINE" ]
}
if ! buscarWine || ! command -v "$CXX_WIN" >/dev/null 2>&1; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    if ! { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq \
        --no-install-recommends wine64 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64; } >/dev/null 2>&1 \
        || ! buscarWine; then
        echo "Windows bajo Wine: OMITIDO, no se puede instalar Wine en esta máquina" >&2
        exit 0
    fi
fi

trabajo="$(mktemp -d)"
limpiar() {
    # The prefix's own server goes with it.
    [ -n "${WINESERVER:-}" ] && WINEPREFIX="$trabajo/prefijo" "$WINESERVER" -k >/dev/null 2>&1 || true
    rm -rf "$trabajo"
}
trap limpiar EXIT

programa="$trabajo/prueba_windows.exe"
# Static, so that Wine needs no MinGW runtime libraries beside the program.
"$CXX_WIN" -std=c++20 -O0 -g0 -Wall -Wextra -Werror -municode -DUNICODE -D_UNICODE \
    ${PRUEBA_WINDOWS_CXXFLAGS:-} \
    -I "$raiz" -I "$raiz/app" -I "$raiz/shell/windows" \
    "$raiz/tests/windows/prueba_windows.cpp" \
    "$raiz"/plataforma/windows/*.cpp \
    "$raiz/shell/windows/seleccion_multiple.cpp" "$raiz/shell/windows/soltados_win.cpp" \
    "$raiz/shell/windows/tema_win.cpp" "$raiz/shell/windows/texto_win.cpp" \
    -static -o "$programa" -lcrypt32 -lshell32 -lole32 -ldwmapi -ladvapi32 -luuid

export WINEPREFIX="$trabajo/prefijo" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
# No window is shown by the cases; without a display Wine's own helpers stay quiet.
unset DISPLAY
inicio=$SECONDS
# The prefix's server starts first and stays up, outside the size limit below, so that the
# registry is always written whole.
mkdir -p "$WINEPREFIX"
"$WINESERVER" -p
"$WINE" wineboot --init >/dev/null 2>&1 || true
# A full disk, for the program only: no file it writes may grow past 1 MiB (the write then fails
# half-way instead of stopping the program).
limite_kib=1024
estado=0
(
    trap '' XFSZ
    ulimit -f "$limite_kib"
    exec "$WINE" "$programa" "$((limite_kib * 1024))" "Ñandú y Núñez"
) || estado=$?

# The installer, built over a stand-in payload, installs for this user alone, silently.
if command -v makensis >/dev/null; then
    mkdir -p "$trabajo/carga/data/assets" "$trabajo/carga/translations"
    : >"$trabajo/carga/agenda_quelmar.exe"
    : >"$trabajo/carga/agenda_util.exe"
    : >"$trabajo/carga/data/app.so"
    echo '{"servidor":"https://oficina.example/agenda_quelmar/api.php"}' >"$trabajo/instalacion.json"
    makensis -V1 -DORIGEN="$trabajo/carga" -DINSTALACION="$trabajo/instalacion.json" \
        -DSALIDA="$trabajo/instalar.exe" "$raiz/packaging/windows/agenda_quelmar.nsi"
    "$WINE" "$trabajo/instalar.exe" /S || true
    programas="$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Local/Programs/AgendaQuelmar' -type d | head -n1)"
    menu="$(find "$WINEPREFIX/drive_c/users" -name 'Agenda Señores Quelmar.lnk' | head -n1)"
    if [ -z "$programas" ] || ! cmp -s "$programas/data/instalacion.json" "$trabajo/instalacion.json" ||
        [ ! -f "$programas/agenda_util.exe" ] ||
        [ ! -f "$programas/data/app.so" ] || [ ! -f "$programas/desinstalar.exe" ] || [ -z "$menu" ]; then
        echo "FALLO instalador: no deja el programa con sus bibliotecas, agenda_util.exe, data\\instalacion.json y la entrada del menú Inicio" >&2
        estado=1
    else
        echo "ok    instalador: por usuario en %LOCALAPPDATA%\\Programs, con data\\instalacion.json y menú Inicio"
    fi
fi

echo "Windows bajo Wine: $((SECONDS - inicio)) s"
if [ "$estado" -ne 0 ]; then
    echo "Windows bajo Wine: FALLA (estado $estado)" >&2
    exit 1
fi
