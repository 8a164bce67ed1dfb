#!/usr/bin/env bash
# Cross-builds Tarvik for 64-bit Windows on Debian into build-windows/: tarvik.exe, tarvik-cli.exe,
# tarvik-sim.exe, Docrun.dll and the test programs (Release, warnings as errors), then the folder
# a Windows user gets (build-windows/stage/), the installer
# build-windows/tarvik-VERSION-win64-setup.exe and the portable zip beside it.
#
# The Qt for Windows: TARVIK_QT_WINDOWS (default ~/.cache/qt-6.4.2-windows-x86_64-mingw). When it is
# missing it is unpacked there from qt-6.4.2-windows-x86_64-mingw.tar.xz in the shared folder's
# toolchains/: TARVIK_SHARED, else ../shared beside the repository. Extra arguments go to CMake.
# TARVIK_JOBS: parallel compile jobs (default 2).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh windows

qt_name=qt-6.4.2-windows-x86_64-mingw
qt=${TARVIK_QT_WINDOWS:-$HOME/.cache/$qt_name}
shared=${TARVIK_SHARED:-$root/../shared}
# A clone made elsewhere (CI's own) finds the workplace's shared folder at its usual place.
[ -d "$shared/toolchains" ] || [ -n "${TARVIK_SHARED:-}" ] || shared=/work/shared
build=$root/build-windows
mingw=x86_64-w64-mingw32
# The compiler's runtime DLLs (the posix threads variant the toolchain file uses).
mingw_runtime_dirs=("$(dirname "$("$mingw-g++-posix" -print-libgcc-file-name)")" "/usr/$mingw/lib")

if [ ! -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    archive=$shared/toolchains/$qt_name.tar.xz
    if [ ! -f "$archive" ]; then
        echo "No Qt for Windows at $qt, and no $archive to unpack it from." >&2
        echo "Set TARVIK_QT_WINDOWS to a Qt for Windows, or TARVIK_SHARED to the shared folder." >&2
        exit 1
    fi
    echo "Unpacking $archive into $qt"
    mkdir -p "$qt"
    tar -xJf "$archive" -C "$qt" --strip-components=1
fi

# Through ccache when there is one: a second full build beside the Linux one.
launcher=()
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_WERROR=ON "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DQT_WINDOWS_PREFIX="$qt" -DCMAKE_PREFIX_PATH="$qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake "$@" >/dev/null
cmake --build "$build" -j"${TARVIK_JOBS:-2}"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 1; }

# ---- the folder a Windows user gets: programs, the DLLs they import, the plugins, notices
stage=$build/stage
rm -rf "$stage"
mkdir -p "$stage"
# (Qt's project set-up puts the programs in the build folder itself.)
cp "$build/tarvik.exe" "$build/tarvik-cli.exe" "$build/tarvik-sim.exe" "$build/launcher/Docrun.dll" "$stage/"
# The window program draws on qwindows; tarvik-cli always runs on the screenless offscreen platform.
# The Vista style gives native-looking widgets. No image format plugins: the program draws its
# pictures itself and PNG is built into Qt Gui. Qt SQL loads its SQLite driver (the module
# history) as a plugin.
plugins=(platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll
    sqldrivers/qsqlite.dll)
for p in "${plugins[@]}"; do
    mkdir -p "$stage/plugins/$(dirname "$p")"
    cp "$qt/plugins/$p" "$stage/plugins/$p"
done

# A DLL a program or plugin imports: from Qt or the compiler's runtime (then copied and its own
# imports followed), or one Windows has itself; anything else fails the build.
windows_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
imports() { "$mingw-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
find_dll() {
    local d
    for d in "$qt/bin" "${mingw_runtime_dirs[@]}"; do
        [ -f "$d/$1" ] && { echo "$d/$1"; return 0; }
    done
    return 1
}
is_system_dll() {
    local lower=${1,,}
    case "$lower" in api-ms-win-*|ext-ms-win-*) return 0 ;; esac
    [ -f "$windows_dlls/$lower" ]
}
queue=()
while IFS= read -r -d '' f; do queue+=("$f"); done < <(find "$stage" -name '*.exe' -print0 -o -name '*.dll' -print0)
declare -A seen=()
missing=0
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while IFS= read -r dll; do
        [ -n "$dll" ] || continue
        [ -z "${seen[$dll]:-}" ] || continue
        seen[$dll]=1
        if source_dll=$(find_dll "$dll"); then
            cp "$source_dll" "$stage/$dll"
            queue+=("$stage/$dll")
        elif ! is_system_dll "$dll"; then
            echo "$(basename "$file") imports $dll, which is neither in Qt, nor in the compiler's runtime, nor a Windows DLL" >&2
            missing=1
        fi
    done < <(imports "$file")
done
[ $missing -eq 0 ] || exit 1

# What every program must find beside it; a DLL that went missing from the list above fails here.
for dll in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6SerialPort.dll Qt6Charts.dll Qt6Sql.dll \
    libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    [ -f "$stage/$dll" ] || { echo "$dll is not beside the programs" >&2; exit 1; }
done

# Without symbols (Debian's runtime DLLs carry theirs): the copies only.
find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec "$mingw-strip" --strip-unneeded {} +

# Plugins from plugins/ beside the programs, whatever folder they are started from.
printf '[Paths]\nPlugins = plugins\n' > "$stage/qt.conf"

mkdir -p "$stage/licenses"
cp /usr/share/common-licenses/LGPL-3 "$stage/licenses/Qt-LGPL-3.0.txt"
cp /usr/share/common-licenses/GPL-3 "$stage/licenses/Qt-GPL-3.0.txt"
cp packaging/windows/Qt-NOTICE.txt "$stage/licenses/Qt-NOTICE.txt"
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$stage/licenses/GCC-runtime.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/MinGW-w64-runtime.txt"
# Windows line ends for the notices, so that any editor shows them.
for f in "$stage/licenses"/*.txt; do sed -i 's/\r\?$/\r/' "$f"; done

# ---- the installer: NSIS lists of the files to put down and to take away again
nsis=$build/nsis
rm -rf "$nsis"
mkdir -p "$nsis"
(
    cd "$stage"
    find . -type d | sort | sed 's|^\./\?||' | while IFS= read -r d; do
        win=${d//\//\\}
        echo "SetOutPath \"\$INSTDIR${win:+\\$win}\""
        find "./$d" -maxdepth 1 -type f | sort | while IFS= read -r f; do
            echo "File \"$stage/${f#./}\""
        done
    done > "$nsis/install-files.nsh"
    find . -type f | sort | sed 's|^\./||; s|/|\\|g' | while IFS= read -r f; do
        echo "Delete \"\$INSTDIR\\$f\""
    done > "$nsis/uninstall-files.nsh"
    # Deepest folders first; RMDir without /r leaves a folder the user put files into.
    find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g' | while IFS= read -r d; do
        echo "RMDir \"\$INSTDIR\\$d\""
    done >> "$nsis/uninstall-files.nsh"
)
installed_kb=$(du -sk "$stage" | cut -f1)
setup=$build/tarvik-$version-win64-setup.exe
rm -f "$setup"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DLISTS="$nsis" \
    -DICON="$build/packaging/tarvik.ico" -DINSTALLED_KB="$installed_kb" -DOUTFILE="$setup" \
    packaging/windows/tarvik.nsi

# ---- the portable zip: the same files in a folder of their own
portable=$build/tarvik-$version-win64-portable.zip
rm -f "$portable" && rm -rf "$build/portable"
mkdir -p "$build/portable"
cp -a "$stage" "$build/portable/tarvik-$version"
(cd "$build/portable" && zip -qr -X "$portable" "tarvik-$version")
rm -rf "$build/portable"

echo "$setup ($(du -k "$setup" | cut -f1) KiB, $(find "$stage" -type f | wc -l) files)"
echo "$portable ($(du -k "$portable" | cut -f1) KiB)"
