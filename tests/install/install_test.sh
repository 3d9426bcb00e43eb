#!/usr/bin/env bash
# The installation's checks, one per ctest entry (tests/install/CMakeLists.txt):
#   desktop FILE            desktop-file-validate says nothing
#   metainfo FILE           appstreamcli validate --no-net --strict passes
#   man PAGE...             groff (all warnings) and man (as lintian runs it) say nothing
#   tree BUILD PREFIX ICON  `cmake --install` into a fresh DESTDIR puts exactly the expected files;
#                           ICON: ON (scalable and 48, 128 px), SCALABLE or OFF (no icon)
# A tool that is missing skips the check (exit code 77).
set -euo pipefail

need() {
  command -v "$1" >/dev/null || { echo "$1 is not installed (Debian package $2): skipped"; exit 77; }
}
# Fails, showing what the command said, when it said anything or failed.
quiet() {
  local said
  if ! said=$("$@" 2>&1) || [ -n "$said" ]; then
    echo "$* said:"
    echo "$said"
    return 1
  fi
}

mode=$1
shift
case "$mode" in
  desktop)
    need desktop-file-validate desktop-file-utils
    quiet desktop-file-validate "$1"
    ;;
  metainfo)
    need appstreamcli appstream
    appstreamcli validate --no-net --strict "$1"
    ;;
  man)
    need groff groff
    need man man-db
    for page in "$@"; do
      quiet groff -k -Tutf8 -man -ww -z "$page"
      # stdout is the typeset page; only what man says on stderr counts.
      said=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
      [ -z "$said" ] || { echo "man --warnings on $page said:"; echo "$said"; exit 1; }
    done
    ;;
  tree)
    build=$1 prefix=$2 icon=$3
    dest=$(mktemp -d)
    trap 'rm -rf "$dest"' EXIT
    DESTDIR="$dest" cmake --install "$build" >/dev/null
    root="$dest$prefix"
    expected=(
      bin/qinglan bin/qinglan-cli bin/qinglan-practice-site
      lib/systemd/user/qinglan-daily.service lib/systemd/user/qinglan-daily.timer
      share/applications/io.github.qinglan.Qinglan.desktop
      share/metainfo/io.github.qinglan.Qinglan.metainfo.xml
      share/man/man1/qinglan.1.gz share/man/man1/qinglan-cli.1.gz share/man/man1/qinglan-practice-site.1.gz
      share/doc/qinglan/changelog.gz share/doc/qinglan/copyright
      share/qinglan/translations/qinglan_zh_CN.qm
    )
    case "$icon" in
      ON) expected+=(share/icons/hicolor/scalable/apps/io.github.qinglan.Qinglan.svg
            share/icons/hicolor/48x48/apps/io.github.qinglan.Qinglan.png
            share/icons/hicolor/128x128/apps/io.github.qinglan.Qinglan.png) ;;
      SCALABLE) expected+=(share/icons/hicolor/scalable/apps/io.github.qinglan.Qinglan.svg) ;;
    esac
    diff -u <(printf '%s\n' "${expected[@]/#/$prefix/}" | sort) \
      <(cd "$dest" && find . -type f -o -type l | sed 's|^\.||' | sort)
    for program in qinglan qinglan-cli qinglan-practice-site; do
      [ -x "$root/bin/$program" ] || { echo "$program is not executable"; exit 1; }
    done
    if [ "$icon" = ON ]; then
      need identify imagemagick
      for size in 48 128; do
        got=$(identify -format '%wx%h' "$root/share/icons/hicolor/${size}x${size}/apps/io.github.qinglan.Qinglan.png")
        [ "$got" = "${size}x${size}" ] || { echo "the ${size} px icon is $got"; exit 1; }
      done
    fi
    # The service starts the installed qinglan-cli; systemd finds nothing else to say of the units
    # than that this program is not there yet (it is in DESTDIR), unless it is.
    grep -qxF "ExecStart=\"$prefix/bin/qinglan-cli\" run" "$root/lib/systemd/user/qinglan-daily.service"
    grep -qxF "OnCalendar=*-*-* 08:30:00" "$root/lib/systemd/user/qinglan-daily.timer"
    if command -v systemd-analyze >/dev/null; then
      mkdir -m 700 "$dest/runtime"
      said=$(XDG_RUNTIME_DIR="$dest/runtime" XDG_CONFIG_HOME="$dest/config" \
        systemd-analyze --user verify --man=no --generators=no \
        "$root/lib/systemd/user/qinglan-daily.service" "$root/lib/systemd/user/qinglan-daily.timer" 2>&1) || true
      allowed="qinglan-daily.service: Command $prefix/bin/qinglan-cli is not executable: No such file or directory"
      if [ -n "$said" ] && { [ "$said" != "$allowed" ] || [ -x "$prefix/bin/qinglan-cli" ]; }; then
        echo "systemd-analyze verify said:"
        echo "$said"
        exit 1
      fi
    fi
    # The installed tree as a software centre reads it.
    if command -v appstreamcli >/dev/null; then appstreamcli validate-tree --no-net --strict "$root"; fi
    if command -v desktop-file-validate >/dev/null; then
      quiet desktop-file-validate "$root/share/applications/io.github.qinglan.Qinglan.desktop"
    fi
    ;;
  *)
    echo "usage: install_test.sh desktop|metainfo|man|tree ..." >&2
    exit 2
    ;;
esac
