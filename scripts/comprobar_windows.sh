#!/usr/bin/env bash
# Compile-checks the Windows-only code of the shell (shell/windows/) and its resources with the
# MinGW cross compiler, since no Windows machine builds here. Installs the compiler if missing.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
CXX_WIN=x86_64-w64-mingw32-g++
RC_WIN=x86_64-w64-mingw32-windres

if ! command -v "$CXX_WIN" >/dev/null || ! command -v "$RC_WIN" >/dev/null; then
    echo "Instalando el compilador cruzado MinGW"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
        g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
fi

carpeta="$raiz/shell/windows"
fallos=0
for fuente in "$carpeta"/*.cpp; do
    if ! "$CXX_WIN" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -DUNICODE -D_UNICODE \
        -I "$raiz/shell" -I "$carpeta" "$fuente"; then
        echo "Windows: falla $(basename "$fuente")" >&2
        fallos=1
    fi
done

# The Qt files' Windows branches, with this machine's Qt headers (they are the same on Windows
# but for the generated configuration, which these files do not depend on).
qt="$(dirname "$(find /usr/include -maxdepth 3 -type d -name QtCore -path '*qt6*' | head -n1)")"
if [ -d "$qt/QtWidgets" ]; then
    for fuente in "$raiz"/shell/servicios_windows.cpp "$raiz"/shell/host_window.cpp "$raiz"/shell/main.cpp \
        "$raiz"/app/escritorio/abridor_sistema.cpp; do
        if ! "$CXX_WIN" -std=c++20 -fsyntax-only -DUNICODE -D_UNICODE -I "$raiz/shell" -I "$raiz/app" -I "$raiz" \
            -isystem "$qt" -isystem "$qt/QtCore" -isystem "$qt/QtGui" -isystem "$qt/QtWidgets" "$fuente"; then
            echo "Windows: falla $(basename "$fuente")" >&2
            fallos=1
        fi
    done
fi

salida="$(mktemp -d)"
trap 'rm -rf "$salida"' EXIT
if ! "$RC_WIN" -I "$carpeta" "$carpeta/agenda_quelmar.rc" -O coff -o "$salida/recursos.o"; then
    echo "Windows: fallan los recursos" >&2
    fallos=1
fi

if [ "$fallos" -ne 0 ]; then
    exit 1
fi
echo "Windows: el código de Windows del shell y sus recursos compilan"
