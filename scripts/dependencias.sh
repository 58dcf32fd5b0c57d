#!/usr/bin/env bash
# Installs what the project needs on a Debian 12 machine, only the packages that are missing.
set -euo pipefail

PAQUETES=(
    cmake ninja-build g++ pkg-config ccache clang-format
    qt6-base-dev qt6-translations-l10n libgl-dev
    libboost-json1.81-dev libsodium-dev
    libboost1.81-dev libsqlite3-dev libssl-dev openssl
    libbenchmark-dev curl
    libical-dev libxlsxwriter-dev libpq-dev
    poppler-utils python3-icalendar python3-openpyxl python3-pyatspi at-spi2-core dbus
    xvfb openbox
    postgresql sqlite3 libminizip-dev
    dpkg-dev fakeroot file adduser systemd desktop-file-utils
    fonts-material-design-icons-iconfont fonts-dejavu-core
    g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 nsis
)

faltan=()
for p in "${PAQUETES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        faltan+=("$p")
    fi
done

if [ ${#faltan[@]} -gt 0 ]; then
    echo "Instalando: ${faltan[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${faltan[@]}"
fi
