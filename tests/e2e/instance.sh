#!/bin/sh
# One program per program folder, with the real binary on the offscreen platform: a second
# start says so and ends; a second start with a packet hands it to the first, which registers
# its BBS; a lock left by a killed program, an empty one (a power cut just after a start) and a
# garbled one are taken over; a packet in a folder whose name is no UTF-8 opens.
# Usage: instance.sh VELMORINTH_BINARY VM_PACKET_TOOL
set -u

program=$1
packet_tool=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmorinth-instance.XXXXXX") || exit 1
trap 'kill -KILL $first 2>/dev/null; rm -rf "$scratch"' EXIT INT TERM
first=""

home=$scratch/home
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
data=$home/.local/share/Velmorinth
"$packet_tool" --demo "$home/downloads" >/dev/null 2>&1 || { echo "instance: no demo packet"; exit 1; }
packet=$(ls "$home"/downloads/* | head -n 1)

# Run in a subshell, which becomes the program: $! is then the program's own id.
start() {
    exec env HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home/.config" \
        XDG_DATA_HOME="$home/.local/share" QT_QPA_PLATFORM=offscreen "$program" "$@"
}

fail() { echo "instance: $1"; exit 1; }

(start) >"$scratch/first.log" 2>&1 &
first=$!
sleep 3
kill -0 "$first" 2>/dev/null || fail "the first program ended by itself"

(start) >"$scratch/second.log" 2>&1
code=$?
grep -q "Velmorinth is already running" "$scratch/second.log" || fail "a second start did not say it"
[ "$code" -eq 0 ] || fail "a second start ended with status $code"
kill -0 "$first" 2>/dev/null || fail "the first program ended after the second start"

(start "$packet") >"$scratch/third.log" 2>&1 || fail "handing over the packet failed"
sleep 3
kill -0 "$first" 2>/dev/null || fail "the first program ended after the hand-over: $(cat "$scratch/first.log")"
ls "$data/Data" | grep -qi '^demo\.dir$' || fail "the packet handed over was not opened (no BBS)"

# Killed without its closing: the lock it leaves is stale, the next start takes it over.
kill -KILL "$first"
wait "$first" 2>/dev/null
(start) >"$scratch/fourth.log" 2>&1 &
first=$!
sleep 3
kill -0 "$first" 2>/dev/null || fail "a start after a killed program did not run: $(cat "$scratch/fourth.log")"
# Ended by a signal, it runs its closing sequence: the settings file is written again.
rm -f "$data/Velmorinth.ini"
kill -TERM "$first"
wait "$first"
[ -f "$data/Velmorinth.ini" ] || fail "a program ended by SIGTERM did not write its settings"

# Empty and garbled lock files name no program: each is taken over.
for lock in empty garbage; do
    if [ "$lock" = empty ]; then : >"$data/Velmorinth.lock"; else echo garbage >"$data/Velmorinth.lock"; fi
    (start) >"$scratch/lock-$lock.log" 2>&1 &
    first=$!
    sleep 3
    kill -0 "$first" 2>/dev/null || fail "a start over an $lock lock file did not run: $(cat "$scratch/lock-$lock.log")"
    kill -TERM "$first"
    wait "$first"
done

# A download folder whose name is no UTF-8 (Latin-1 e-acute): the packet opens from there.
rm -rf "$data"
odd=$(printf '%s/dl\351' "$home")
mkdir -p "$odd"
cp "$packet" "$odd/"
(start "$odd/$(basename "$packet")") >"$scratch/odd.log" 2>&1 &
first=$!
sleep 3
kill -0 "$first" 2>/dev/null || fail "the program ended on a packet in a folder named in Latin-1"
LC_ALL=C grep -q "$(printf 'dl\351')" "$data/Data/"*.dir 2>/dev/null ||
    fail "the packet in a folder named in Latin-1 was not opened: $(cat "$scratch/odd.log")"
kill -TERM "$first"
wait "$first"
echo "instance: ok"
