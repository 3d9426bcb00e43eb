#!/usr/bin/env bash
# The installation's checks, one per ctest entry (tests/install/CMakeLists.txt):
#   desktop FILE            desktop-file-validate says nothing
#   metainfo FILE           appstreamcli validate --no-net --strict passes
#   man PAGE...             groff (all warnings) and man (as lintian runs it) say nothing
#   tree BUILD PREFIX ICON GUI
#                           `cmake --install` into a fresh DESTDIR puts exactly the expected files,
#                           and so does each install component (one Debian package each) alone;
#                           ICON: ON (scalable and 48, 128 px), SCALABLE or OFF (no icon);
#                           GUI: ON (the window was built) or OFF (qinglan-cli alone)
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
    build=$1 prefix=$2 icon=$3 gui=$4
    top=$(mktemp -d)
    trap 'rm -rf "$top"' EXIT
    # What each component, so each package, holds.
    cli=(
      bin/qinglan-cli bin/qinglan-practice-site
      lib/systemd/user/qinglan-daily.service lib/systemd/user/qinglan-daily.timer
      share/man/man1/qinglan-cli.1.gz share/man/man1/qinglan-practice-site.1.gz
      share/doc/qinglan-cli/changelog.gz share/doc/qinglan-cli/copyright share/doc/qinglan-cli/README.md.gz
      share/qinglan/translations/qinglan_zh_CN.qm
    )
    window=()
    programs=(qinglan-cli qinglan-practice-site)
    if [ "$gui" = ON ]; then
      window=(
        bin/qinglan
        share/applications/io.github.qinglan.Qinglan.desktop
        share/metainfo/io.github.qinglan.Qinglan.metainfo.xml
        share/man/man1/qinglan.1.gz
        share/doc/qinglan/changelog.gz share/doc/qinglan/copyright
      )
      programs+=(qinglan)
      case "$icon" in
        ON) window+=(share/icons/hicolor/scalable/apps/io.github.qinglan.Qinglan.svg
              share/icons/hicolor/48x48/apps/io.github.qinglan.Qinglan.png
              share/icons/hicolor/128x128/apps/io.github.qinglan.Qinglan.png) ;;
        SCALABLE) window+=(share/icons/hicolor/scalable/apps/io.github.qinglan.Qinglan.svg) ;;
      esac
    fi
    # Installs component $2 (all of them when empty) into a folder $1 of its own and compares what
    # it put there with the files named after them: a file of no component would be in no package.
    installs() {
      local into=$top/$1 component=$2
      shift 2
      DESTDIR="$into" cmake --install "$build" ${component:+--component "$component"} >/dev/null
      diff -u <(printf '%s\n' "${@/#/$prefix/}" | sort) \
        <(cd "$into" && find . -type f -o -type l | sed 's|^\.||' | sort)
    }
    installs cli-alone cli "${cli[@]}"
    if [ "$gui" = ON ]; then installs window-alone window "${window[@]}"; fi
    installs all "" "${cli[@]}" "${window[@]}"
    dest=$top/all
    root="$dest$prefix"
    for program in "${programs[@]}"; do
      [ -x "$root/bin/$program" ] || { echo "$program is not executable"; exit 1; }
    done
    if [ "$gui" = ON ] && [ "$icon" = ON ]; then
      need identify imagemagick
      for size in 48 128; do
        got=$(identify -format '%wx%h' "$root/share/icons/hicolor/${size}x${size}/apps/io.github.qinglan.Qinglan.png")
        [ "$got" = "${size}x${size}" ] || { echo "the ${size} px icon is $got"; exit 1; }
      done
    fi
    # The project's home and fault address are filled in wherever a page names them, and the manual
    # in the doc folder is the README.
    if zgrep -lE '@(PROJECT_HOMEPAGE_URL|QINGLAN_BUG_URL)@' "$root"/share/man/man1/*.gz "$root"/share/metainfo/* \
      2>/dev/null; then
      echo "an installed file names the home or the fault address by its placeholder"
      exit 1
    fi
    zgrep -q '^## Getting help and reporting a fault' "$root/share/doc/qinglan-cli/README.md.gz" ||
      { echo "share/doc/qinglan-cli/README.md.gz is not the manual"; exit 1; }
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
    [ "$gui" = ON ] || exit 0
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
