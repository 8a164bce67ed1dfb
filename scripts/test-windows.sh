#!/usr/bin/env bash
# Runs what scripts/build-windows.sh built under Wine, headless, in a Wine prefix of its own
# (build-windows/wine-prefix):
#   1. every Windows test program (tst_*.exe), each with a time limit, a line each and a summary;
#   2. the installer: silent install for the current user into a folder with a space, the files,
#      the registry keys and the Start menu entries it made, the programs run from there, the
#      installed tarvik-cli.exe against the Linux simulator over tcp:// (identify, backup, verify,
#      monitor), then the silent uninstall, which must leave nothing of it behind (and a file of
#      the user's alone).
# Exit status 0 only when every test program passed and every installer check held.
# TARVIK_WINE_TEST_LIMIT: seconds a test program may take (default 60); TARVIK_WINEPREFIX: another
# Wine prefix. Arguments: test program names to run (default all); "--no-installer" leaves the
# installer out, "--installer-only" the test programs.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-windows
limit=${TARVIK_WINE_TEST_LIMIT:-60}
[ -f "$build/CMakeCache.txt" ] || { echo "no $build: run scripts/build-windows.sh first" >&2; exit 2; }

installer=1
tests=1
only=()
for a in "$@"; do
    case "$a" in
    --no-installer) installer=0 ;;
    --installer-only) tests=0 ;;
    *) only+=("$a") ;;
    esac
done

# Test programs that need what Wine cannot give, with the reason: wine_cannot[NAME]="reason".
# None yet among those built. Left out of the Windows build itself (CMake says why): the ones that
# need a pseudo-terminal (tst_qtserialport, tst_simpty, tst_cli). No test talks over a COM port:
# Wine never delivers what a pseudo-terminal behind COMn sends back.
declare -A wine_cannot=()

export WINEPREFIX=${TARVIK_WINEPREFIX:-$build/wine-prefix}
export WINEARCH=win64
export WINEDEBUG=-all
# No .NET/HTML engine download dialogs, and no menu entries or file types on this machine's own
# desktop for what is installed in the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

qt=$(sed -n 's/^QT_WINDOWS_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")
mingw_dirs=("$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")" /usr/x86_64-w64-mingw32/lib)
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Fonts for the offscreen platform: Latin and Japanese, in one folder.
fonts=$build/wine-fonts
mkdir -p "$fonts"
for f in /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc; do
    [ -f "$f" ] && ln -sf "$f" "$fonts/"
done

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX"
    wineboot --init >/dev/null 2>&1
    wineserver -w
fi

results=$build/wine-results
[ -z "${TARVIK_WINEPREFIX:-}" ] || results=$WINEPREFIX-results
rm -rf "$results"
mkdir -p "$results"
failed=0

# ---- 1. the test programs, from their own folders, against Qt and the runtime by WINEPATH
test_env=(
    WINEPATH="$(winpath "$qt/bin");$(winpath "${mingw_dirs[0]}");$(winpath "${mingw_dirs[1]}")"
    WINEQT_PLUGIN_PATH="$(winpath "$qt/plugins")"
    WINEQT_QPA_PLATFORM=offscreen
    WINEQT_QPA_FONTDIR="$(winpath "$fonts")"
)
programs=()
[ $tests -eq 0 ] || mapfile -t programs < <(find "$build" -maxdepth 1 -name 'tst_*.exe' | sort)
passed=0 failures=0 hangs=0 skipped=0 count=0
[ $tests -eq 0 ] || echo "Test programs under Wine (limit ${limit} s each):"
for exe in "${programs[@]}"; do
    name=$(basename "$exe" .exe)
    if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then
        continue
    fi
    count=$((count + 1))
    if [ -n "${wine_cannot[$name]:-}" ]; then
        printf '  %-34s SKIP  %s\n' "$name" "${wine_cannot[$name]}"
        skipped=$((skipped + 1))
        continue
    fi
    out=$results/$name.txt
    start=$(date +%s)
    # Qt Test's own output through a pipe is lost under Wine: into a file.
    (cd "$(dirname "$exe")" && env "${test_env[@]}" timeout -k 5 "$limit" \
        wine "$exe" -o "$(winpath "$out"),txt" >"$results/$name.log" 2>&1)
    status=$?
    took=$(( $(date +%s) - start ))
    totals=$(grep -a '^Totals:' "$out" 2>/dev/null | tail -1)
    if [ $status -eq 124 ] || [ $status -eq 137 ]; then
        # timeout ends the Wine launcher only; the program itself goes with the prefix's server.
        wineserver -k 2>/dev/null
        wineserver -w 2>/dev/null
        last=$(grep -a -E '^(PASS|FAIL!|SKIP|XFAIL|QDEBUG|QWARN|INFO)' "$out" 2>/dev/null | tail -1 | cut -c1-90)
        printf '  %-34s HANG  after %s s; last: %s\n' "$name" "$took" "${last:-nothing}"
        hangs=$((hangs + 1))
    elif [ $status -eq 0 ] && [ -n "$totals" ]; then
        printf '  %-34s PASS  %3s s  %s\n' "$name" "$took" "${totals#Totals: }"
        passed=$((passed + 1))
    else
        printf '  %-34s FAIL  %3s s  exit %s  %s\n' "$name" "$took" "$status" "${totals#Totals: }"
        grep -a -E '^FAIL!' -A2 "$out" 2>/dev/null | head -12 | sed 's/^/      /'
        failures=$((failures + 1))
    fi
done
[ $tests -eq 0 ] || echo "Test programs: $count, passed $passed, failed $failures, hung $hangs, not run under Wine $skipped (output: $results)"
[ $((failures + hangs)) -eq 0 ] || failed=1

# ---- 2. the installer
check() { # check DESCRIPTION COMMAND...: one line, and the failure counted
    local what=$1; shift
    if "$@"; then
        printf '  ok    %s\n' "$what"
    else
        printf '  FAIL  %s\n' "$what"
        failed=1
    fi
}
reg_value() { # reg_value KEY [VALUE]: the value's data, or nothing when missing
    local args=(/ve)
    [ $# -gt 1 ] && args=(/v "$2")
    wine reg query "$1" "${args[@]}" 2>/dev/null | tr -d '\r' |
        sed -n 's/^ *[^ ].*REG_[A-Z_]* *//p' | head -1
}
reg_key_exists() { wine reg query "$1" >/dev/null 2>&1; }
prefix_files() { # every file and folder of the prefix's C: drive but the temporary ones and the
    # user's own data (the module history the program keeps, which an uninstall leaves alone)
    (cd "$WINEPREFIX/drive_c" && find . |
        grep -v -i -E '^\./windows(/|$)|/temp(/|$)|/appdata/roaming/tarvik(/|$)' | sort)
}

if [ $installer -eq 1 ]; then
    echo "Installer:"
    setup=$(ls "$build"/tarvik-*-win64-setup.exe 2>/dev/null | head -1)
    stage=$build/stage
    if [ -z "$setup" ] || [ ! -d "$stage" ]; then
        echo "  FAIL  no installer in $build: run scripts/build-windows.sh first"
        exit 1
    fi
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
    folder_win='C:\Tarvik Test\Tarvik'
    folder=$WINEPREFIX/drive_c/Tarvik\ Test/Tarvik
    classes='HKCU\Software\Classes'
    uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvik'
    rm -rf "$WINEPREFIX/drive_c/Tarvik Test"
    if reg_key_exists "$uninstall_key"; then
        echo "  FAIL  Tarvik is installed in $WINEPREFIX already (an interrupted run?): delete the prefix"
        exit 1
    fi
    before=$results/prefix-before.txt
    prefix_files >"$before"

    # /D= takes the rest of the command line, unquoted: through cmd, which passes it on as it is.
    wine cmd /c "$(winpath "$setup") /S /CurrentUser /D=$folder_win" >"$results/install.log" 2>&1
    wineserver -w
    check "silent install for this user into \"$folder_win\"" test -f "$folder/tarvik.exe"

    expected=$(cd "$stage" && { find . -type f; echo ./uninstall.exe; } | sort)
    actual=$(cd "$folder" 2>/dev/null && find . -type f | sort)
    check "the installed files are the staged files and the uninstaller ($(echo "$expected" | wc -l) files)" \
        test "$expected" = "$actual"
    [ "$expected" = "$actual" ] || diff <(echo "$expected") <(echo "$actual") | head -10 | sed 's/^/      /'

    check ".vq7 is Tarvik.vq7" test "$(reg_value "$classes\\.vq7")" = "Tarvik.vq7"
    check "Tarvik.vq7 opens with \"$folder_win\\tarvik.exe\" \"%1\"" \
        test "$(reg_value "$classes\\Tarvik.vq7\\shell\\open\\command")" = "\"$folder_win\\tarvik.exe\" \"%1\""
    check "Tarvik.vq7 has the program's icon" \
        test "$(reg_value "$classes\\Tarvik.vq7\\DefaultIcon")" = "$folder_win\\tarvik.exe,0"
    check "uninstall entry: name, version, folder" \
        test "$(reg_value "$uninstall_key" DisplayName)|$(reg_value "$uninstall_key" DisplayVersion)|$(reg_value "$uninstall_key" InstallLocation)" \
        = "Tarvik $version|$version|$folder_win"
    check "uninstall entry runs the uninstaller for this user" \
        test "$(reg_value "$uninstall_key" UninstallString)" = "\"$folder_win\\uninstall.exe\" /CurrentUser"
    programs_menu=$(find "$WINEPREFIX/drive_c/users" -type d -path '*/Start Menu/Programs' 2>/dev/null | head -1)
    check "Start menu: Tarvik and Uninstall Tarvik" \
        test -f "$programs_menu/Tarvik/Tarvik.lnk" -a -f "$programs_menu/Tarvik/Uninstall Tarvik.lnk"

    # From the installed folder alone: no WINEPATH, no plugin path.
    run_installed() { (cd "$folder" && wine "$folder_win\\$1" "${@:2}" 2>&1 | tr -d '\r'); }
    check "tarvik.exe --version says \"Tarvik $version\"" \
        test "$(run_installed tarvik.exe --version)" = "Tarvik $version"
    check "tarvik-cli.exe --help" bash -c '[[ "$0" == *"Usage"* || "$0" == *"usage"* ]]' \
        "$(run_installed tarvik-cli.exe --help)"
    # A command that starts the toolkit on its offscreen platform (the plugin found through
    # qt.conf) and fails on a missing file with the file status, 4.
    (cd "$folder" && wine "$folder_win\\tarvik-cli.exe" diff 'C:\none-a.vq7' 'C:\none-b.vq7' \
        >"$results/cli-diff.log" 2>&1)
    check "tarvik-cli.exe starts the toolkit from the installed files (diff of missing files: 4)" \
        test $? -eq 4
    # The window program starts and keeps running (offscreen: there is no display).
    (cd "$folder" && WINEQT_QPA_PLATFORM=offscreen timeout -k 5 8 wine "$folder_win\\tarvik.exe" \
        >"$results/tarvik-start.log" 2>&1)
    status=$?
    wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
    check "tarvik.exe runs from the installed files (still running after 8 s)" test $status -eq 124

    # ---- 3. end to end: the installed tarvik-cli.exe against the Linux simulator over TCP, as a
    # Windows laptop reaches a module behind a serial device server (Wine's COM ports cannot receive
    # from a pseudo-terminal). Identify, back up, monitor; the backup must be the very file the
    # Linux tarvik-cli writes from the same module.
    linux_build=${TARVIK_LINUX_BUILD:-}
    for b in "$root/build-test" "$root/build"; do
        [ -n "$linux_build" ] || { [ -x "$b/sim/tarvik-sim" ] && [ -x "$b/cli/tarvik-cli" ] && linux_build=$b; }
    done
    if [ -z "$linux_build" ]; then
        printf '  FAIL  end to end: no Linux tarvik-sim and tarvik-cli (run ./test.sh first, or set TARVIK_LINUX_BUILD)\n'
        failed=1
    else
        sim_out=$results/sim.txt
        "$linux_build/sim/tarvik-sim" --model VQ7_UT5 --tcp 127.0.0.1:0 --pace >"$sim_out" 2>&1 &
        sim_pid=$!
        for _ in $(seq 50); do grep -q '^tcp://' "$sim_out" 2>/dev/null && break; sleep 0.1; done
        address=$(grep -m1 -o '^tcp://[0-9.:]*' "$sim_out")
        identify=$(run_installed tarvik-cli.exe identify --port "$address")
        check "tarvik-cli.exe identify --port $address: VQ7_UT5, serial A241037" \
            bash -c '[[ "$0" == *"Model name:        VQ7_UT5"* && "$0" == *"Serial number:     A241037"* ]]' "$identify"
        echo "$identify" >"$results/e2e-identify.txt"
        rm -f "$WINEPREFIX/drive_c/Tarvik Test/plant.vq7"
        run_installed tarvik-cli.exe backup --port "$address" 'C:\Tarvik Test\plant.vq7' >"$results/e2e-backup.txt"
        "$linux_build/cli/tarvik-cli" backup --port "$address" "$results/plant-linux.vq7" >/dev/null 2>&1
        check "tarvik-cli.exe backup: the same file as tarvik-cli on Linux writes" \
            cmp -s "$WINEPREFIX/drive_c/Tarvik Test/plant.vq7" "$results/plant-linux.vq7"
        (cd "$folder" && wine "$folder_win\\tarvik-cli.exe" verify --port "$address" \
            'C:\Tarvik Test\plant.vq7' >"$results/e2e-verify.txt" 2>&1)
        check "tarvik-cli.exe verify: the module is as backed up (status 0)" test $? -eq 0
        run_installed tarvik-cli.exe read --port "$address" --sweeps 3 >"$results/e2e-read.txt"
        check "tarvik-cli.exe read --sweeps 3: a heading and three sweeps of 16 channels" \
            test "$(awk -F'\t' 'NF == 17' "$results/e2e-read.txt" | wc -l)" -eq 4
        kill "$sim_pid" 2>/dev/null
        wait "$sim_pid" 2>/dev/null
        rm -f "$WINEPREFIX/drive_c/Tarvik Test/plant.vq7"
    fi

    # A file of the user's in the program's folder is not the uninstaller's to take.
    echo "mine" >"$folder/my-notes.txt"
    wine "$folder_win\\uninstall.exe" /S /CurrentUser >"$results/uninstall.log" 2>&1
    wineserver -w
    left=$(cd "$folder" 2>/dev/null && find . -mindepth 1 | sort)
    check "silent uninstall takes its files and leaves the user's" test "$left" = "./my-notes.txt"
    rm -f "$folder/my-notes.txt"
    rmdir "$folder" "$WINEPREFIX/drive_c/Tarvik Test" 2>/dev/null
    keys_left=
    for key in "$classes\\.vq7" "$classes\\Tarvik.vq7" "$uninstall_key"; do
        reg_key_exists "$key" && keys_left+=" $key"
    done
    check "no .vq7, Tarvik.vq7 or uninstall keys left${keys_left:+ (left:$keys_left)}" test -z "$keys_left"
    check "no Start menu folder left" test ! -e "$programs_menu/Tarvik"
    after=$results/prefix-after.txt
    prefix_files >"$after"
    check "nothing else left on C: (compared with before the install)" cmp -s "$before" "$after"
    history_files=$(find "$WINEPREFIX/drive_c/users" -ipath '*/appdata/roaming/tarvik/history.sqlite' 2>/dev/null)
    check "the module history the installed program started is the user's: left in place" \
        test -n "$history_files"
    cmp -s "$before" "$after" || diff "$before" "$after" | head -10 | sed 's/^/      /'
fi

if [ $failed -eq 0 ]; then
    echo "Windows tests: all passed"
else
    echo "Windows tests: FAILED"
fi
exit $failed
