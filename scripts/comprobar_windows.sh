#!/usr/bin/env bash
# Compile-checks, with the MinGW cross compiler (posix threads, as the Windows build uses), every
# source that has Windows-only code: shell/windows/, plataforma/windows/, and each file of
# app/, plataforma/, shell/, motor/ and tests/ with a _WIN32 branch (found anew on every run),
# plus the program's resources. Each file is checked as clang-format would leave it, so that sorting the
# includes can never break the Windows build. No Windows machine builds here.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
CXX_WIN=x86_64-w64-mingw32-g++-posix
RC_WIN=x86_64-w64-mingw32-windres

if ! command -v "$CXX_WIN" >/dev/null || ! command -v "$RC_WIN" >/dev/null; then
    echo "Instalando el compilador cruzado MinGW"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
        g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
fi

salida="$(mktemp -d)"
trap 'rm -rf "$salida"' EXIT

# This machine's Qt headers (the same on Windows but for the generated configuration, which these
# files do not depend on) and Boost's header-only libraries, without the rest of /usr/include.
qt="$(dirname "$(find /usr/include -maxdepth 3 -type d -name QtCore -path '*qt6*' | head -n1)")"
mkdir -p "$salida/solo_boost"
ln -s /usr/include/boost "$salida/solo_boost/boost"
OPCIONES=(-std=c++20 -fsyntax-only -Wall -Wextra -Wno-unused-parameter -Werror -DUNICODE -D_UNICODE
    -I "$raiz/app" -I "$raiz/shell" -I "$raiz/shell/windows" -I "$raiz/motor" -I "$raiz/tests/apoyo"
    -I "$raiz/tests" -I "$raiz"
    -isystem "$qt" -isystem "$qt/QtCore" -isystem "$qt/QtGui" -isystem "$qt/QtWidgets"
    -isystem "$qt/QtNetwork" -isystem "$qt/QtTest" -isystem "$salida/solo_boost")

mapfile -t fuentes < <(
    {
        ls "$raiz"/shell/windows/*.cpp "$raiz"/plataforma/windows/*.cpp
        grep -rlE '_WIN32|Q_OS_WIN' --include='*.cpp' --include='*.h' \
            "$raiz/app" "$raiz/plataforma" "$raiz/shell" "$raiz/motor" "$raiz/tests" || true
    } | sort -u
)

# Tests include what moc makes of them; for a syntax check an empty file does.
mkdir -p "$salida/moc"
for moc in $(grep -ohE '"[a-z_]+\.moc"' "${fuentes[@]}" | tr -d '"' | sort -u); do
    : >"$salida/moc/$moc"
done

fallos=0
n=0
for fuente in "${fuentes[@]}"; do
    n=$((n + 1))
    formateado="$salida/formateado_$n${fuente##*/}"
    clang-format --assume-filename="$fuente" <"$fuente" >"$formateado"
    # A header is checked through a file that includes it, as its users see it.
    if [[ "$fuente" == *.h ]]; then
        entrada=(-x c++ - )
        texto="#include \"$formateado\""
    else
        entrada=(-x c++ "$formateado")
        texto=""
    fi
    # The program's own sources are built with QT_NO_CAST_FROM_ASCII (see the CMakeLists); the
    # tests are not.
    # The tests get the folders of the build from CMake; any path will do for a syntax check.
    definiciones=(-DQT_NO_CAST_FROM_ASCII)
    [[ "$fuente" == "$raiz/tests/"* ]] && definiciones=(-DDIR_BIN='"C:/agenda/bin"' -DDIR_FUENTES='"C:/agenda"')
    # Tests of screens link Qt Widgets, whose part of QtTest (mouse clicks) CMake turns on.
    [[ "$fuente" == "$raiz/tests/"*/pantallas/* ]] && definiciones+=(-DQT_WIDGETS_LIB)
    if ! echo "$texto" | "$CXX_WIN" "${OPCIONES[@]}" "${definiciones[@]}" -iquote "$(dirname "$fuente")" -I "$salida/moc" \
        "${entrada[@]}" -o /dev/null; then
        echo "Windows: falla ${fuente#"$raiz"/}" >&2
        fallos=1
    fi
done

carpeta="$raiz/shell/windows"
if ! "$RC_WIN" -I "$carpeta" "$carpeta/agenda_quelmar.rc" -O coff -o "$salida/recursos.o"; then
    echo "Windows: fallan los recursos" >&2
    fallos=1
fi

# The road to the installer, as far as it can be walked here.
if ! (cd "$raiz" && cmake --list-presets >/dev/null); then
    echo "Windows: CMakePresets.json no es válido" >&2
    fallos=1
fi
if ! python3 -m json.tool "$raiz/vcpkg.json" >/dev/null; then
    echo "Windows: vcpkg.json no es JSON válido" >&2
    fallos=1
fi
if command -v makensis >/dev/null; then
    # A stand-in for what windeployqt prepares on Windows.
    mkdir -p "$salida/carga/data/assets" "$salida/carga/translations"
    : >"$salida/carga/agenda_quelmar.exe"
    : >"$salida/carga/agenda_util.exe"
    : >"$salida/carga/data/app.so"
    echo '{}' >"$salida/instalacion.json"
    if ! makensis -V1 -DORIGEN="$salida/carga" -DINSTALACION="$salida/instalacion.json" \
        -DSALIDA="$salida/instalar.exe" "$raiz/packaging/windows/agenda_quelmar.nsi"; then
        echo "Windows: el instalador NSIS no compila" >&2
        fallos=1
    fi
else
    echo "Windows: falta makensis (paquete nsis, scripts/dependencias.sh)" >&2
    fallos=1
fi

if [ "$fallos" -ne 0 ]; then
    exit 1
fi
echo "Windows: compilan los ${#fuentes[@]} ficheros con código de Windows y los recursos; el preset, vcpkg.json y el instalador son válidos"
