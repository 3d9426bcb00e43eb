#!/usr/bin/env bash
# The try-out (scripts/run) keeps every file in a room of its own. Played as a member would play it
# (a login and a daily run from the command line, then the window), with a home folder of its own that
# holds a settings file pointing elsewhere: the home keeps only that file, the try-out still reaches
# the practice site, the room holds the accounts, the key and the history, a key the member added to
# the room's settings stays, and nothing is left running or in the temporary folder.
# Arguments: the source folder, the build folder.
set -euo pipefail
src=$1
bin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" TMPDIR="$work/tmp"
mkdir -p "$HOME/.config/qinglan" "$TMPDIR"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR QINGLAN_SETTINGS
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM
# The member's own settings: a site that never answers.
printf 'CommunityHost=127.0.0.1:1\nLoginHost=127.0.0.1:1\n' > "$HOME/.config/qinglan/settings.ini"
room="$work/room"
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
run() { QINGLAN_BUILD_DIR="$bin" "$src/scripts/run" --no-build --room "$room" "$@"; }

out=$(printf 'practice\n' | run -- qinglan-cli login --password-stdin qinglan 2>&1) || fail "login: $out"
case "$out" in *"every file of the try-out is in $room"*) ;; *) fail "the try-out did not say where its files are: $out" ;; esac
case "$out" in *"logged in as qinglan"*) ;; *) fail "login: $out" ;; esac

echo 'HistoryKeepDays=77' >> "$room/settings.ini"
out=$(run -- qinglan-cli run --tasks b1 2>&1) || fail "run: $out"
case "$out" in *"points 100 -> 102"*) ;; *) fail "run: $out" ;; esac
grep -qx 'HistoryKeepDays=77' "$room/settings.ini" || fail "the member's key was dropped: $(cat "$room/settings.ini")"

out=$(run --member alice=secret -- qinglan-cli accounts 2>&1) || fail "accounts: $out"
case "$out" in *"qinglan"*"password remembered"*) ;; *) fail "accounts: $out" ;; esac

if [ -x "$bin/src/app/qinglan" ] && command -v xvfb-run > /dev/null; then
  out=$(QINGLAN_SCREENSHOT="$work/window.png" run 2>&1) || fail "window: $out"
  [ -s "$work/window.png" ] || fail "the window saved no picture: $out"
fi

for file in data/qinglan/4399加密.ini data/qinglan/history.sqlite config/qinglan/password.key; do
  [ -f "$room/$file" ] || fail "the room holds no $file"
done
home=$(cd "$HOME" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$home" = "./.config ./.config/qinglan ./.config/qinglan/settings.ini " ] || fail "written into the home folder: $home"
left=$(cd "$TMPDIR" && find . -mindepth 1 | tr '\n' ' ')
[ -z "$left" ] || fail "left in the temporary folder: $left"
if pgrep -f -- "$room" > /dev/null; then
  fail "left running: $(pgrep -a -f -- "$room")"
fi
exit "$failed"
