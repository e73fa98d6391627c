#!/bin/sh
# Starts the real program on the offscreen platform with a throwaway home, lets it build its
# window and open the root of its tree, then ends it and looks for trouble in its output.
# Two runs: a first start in an empty home, and a start with one registered BBS to list.
# Usage: smoke.sh VELMORINTH_BINARY [VM_PACKET_TOOL]
set -u

program=$1
packet_tool=${2:-}
[ -x "$program" ] || { echo "smoke: no program at $program"; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmorinth-smoke.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT INT TERM

# run NAME SETUP: one start in the home $scratch/NAME after SETUP prepared it.
run() {
    home=$scratch/$1
    runtime=$home/runtime
    data=$home/.local/share/Velmorinth
    log=$home/log
    mkdir -p "$home" "$runtime"
    chmod 700 "$runtime"
    $2 || { echo "smoke[$1]: setup failed"; return 1; }

    HOME=$home XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$home/.config \
        XDG_DATA_HOME=$home/.local/share QT_QPA_PLATFORM=offscreen "$program" >"$log" 2>&1 &
    pid=$!
    sleep 3

    ok=0
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        echo "smoke[$1]: the program ended by itself (status $?)"
        ok=1
    else
        kill -TERM "$pid"
        waited=0
        while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 20 ]; do
            sleep 0.5
            waited=$((waited + 1))
        done
        if kill -0 "$pid" 2>/dev/null; then
            echo "smoke[$1]: the program did not end on SIGTERM"
            kill -KILL "$pid" 2>/dev/null
            ok=1
        fi
        wait "$pid"
        code=$?
        # A clean exit, or the end SIGTERM asks for (128 + 15).
        if [ "$code" -ne 0 ] && [ "$code" -ne 143 ]; then
            echo "smoke[$1]: exit status $code"
            ok=1
        fi
    fi
    # Opening the root of the tree is followed by making sure Data exists.
    [ -d "$data/Data" ] || { echo "smoke[$1]: the tree was never opened (no Data)"; ok=1; }
    if grep -E 'QWidget|QObject::|ASSERT|Segmentation|Aborted|core dumped|runtime error|AddressSanitizer|terminate called' "$log"; then
        echo "smoke[$1]: the output above shows a fault"
        ok=1
    fi
    return $ok
}

empty_home() { return 0; }

# The demo BBS registered the way adding it leaves it: the descriptor names the folder.
registered_bbs() {
    [ -n "$packet_tool" ] || return 0
    "$packet_tool" --demo "$home/downloads" >/dev/null 2>&1 || return 1
    mkdir -p "$data/Data"
    printf '%s/\r\n' "$home/downloads" >"$data/Data/DEMO.dir"
}

status=0
run first empty_home || status=1
run bbs registered_bbs || status=1
[ "$status" -eq 0 ] && echo "smoke: ok"
exit "$status"
