#!/usr/bin/env bash
# Installs the Debian packages the project needs, when they are missing. With "windows": also
# what the Windows cross build, its installer and its tests under Wine need.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libgl-dev  # qt6-base-dev brings Qt Network (device servers over TCP)
    qt6-charts-dev libqt6opengl6-dev  # the trend window (Qt Charts and the OpenGL module it needs)
    libqt6sql6-sqlite  # the module history: Qt SQL's SQLite driver (qt6-base-dev has Qt SQL itself)
    fonts-noto-cjk   # Japanese captions
    xdg-utils        # the document launcher looks up associations with xdg-mime
    libfile-mimeinfo-perl  # xdg-mime's file type look-up outside a desktop session
    librsvg2-bin     # renders the program's icon from its SVG at build time
    dpkg-dev         # the Debian package: dpkg-shlibdeps works out its dependencies
    desktop-file-utils appstream  # validate the installed desktop entry and metainfo
)
if [ "${1:-}" = windows ]; then
    packages+=(
        g++-mingw-w64-x86-64-posix mingw-w64-tools  # the 64-bit Windows compiler (posix threads)
        ccache           # the Windows build is a second full build: cached when CI keeps the cache
        icoutils         # icotool packs the program's icon into a Windows .ico
        nsis zip         # the installer and the portable zip
        wine wine64 xvfb fonts-dejavu-core  # the Windows tests and the installer check under Wine
    )
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
