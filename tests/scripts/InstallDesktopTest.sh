#!/usr/bin/env bash
# The desktop install tried in a temporary home whose path needs quoting: install, update in
# place keeping the settings, the autostart entry made, kept by an update without it and removed,
# remove keeping the settings, purge; the program installed stripped, with its debug info beside
# it, and built anew by every install that is not given a folder. Every entry must pass
# desktop-file-validate and name the installed program.
# Usage: InstallDesktopTest.sh SOURCE_DIR BIN_DIR
set -euo pipefail

source_dir=$1
bin_dir=$2
installer="$source_dir/scripts/install-desktop.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/quelton-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}
same_bytes() { cmp -s "$1" "$2"; }
absent() { [[ ! -e "$1" ]]; }
# The machine code of two programs, compared: the installed program is the build's, stripped.
same_code() {
  objcopy -O binary --only-section=.text "$1" "$work/code-a" &&
    objcopy -O binary --only-section=.text "$2" "$work/code-b" &&
    [[ -s "$work/code-a" ]] && cmp -s "$work/code-a" "$work/code-b"
}
without_debug_info() { ! readelf -S -W "$1" | grep -qE ' \.(debug_info|symtab) '; }
# gdb's way to the debug info: the program names the file, whose checksum must match.
debug_info_beside() {
  readelf -wk "$1" 2>/dev/null | grep -qxF "$1: Found separate debug info file: $2"
}
# The build's mark put into a program, as stripping leaves it.
build_mark() { readelf -p .quelton_build "$1" 2>/dev/null | sed -n 's/^ *\[ *0\] *//p'; }

# A home with a space, a dollar and a percent sign: each needs its own escape in Exec.
export HOME="$work/home of a\$b 100%"
mkdir -p "$HOME"
unset XDG_DATA_HOME XDG_CONFIG_HOME
data="$HOME/.local/share"
program_dir="$data/quelton"
entry="$data/applications/quelton.desktop"
icon="$data/icons/hicolor/scalable/apps/quelton.svg"
autostart="$HOME/.config/autostart/quelton.desktop"

# The build's program folder, copied so that the update can ship a changed page.
release="$work/release"
cp -r "$bin_dir" "$release"
rm -f "$release/alarm.ini" "$release/font.#"

"$installer" --from "$release" >/dev/null
check "the build's program is installed" same_code "$release/quelton" "$program_dir/quelton"
check "the program is executable" test -x "$program_dir/quelton"
check "the installed program is stripped" without_debug_info "$program_dir/quelton"
check "its debug info is beside it, named by the program" \
  debug_info_beside "$program_dir/quelton" "$program_dir/quelton.debug"
for page in "$release"/help*.txt "$release/about.txt" "$release/alarm.wav"; do
  check "$(basename "$page") is installed" same_bytes "$page" "$program_dir/$(basename "$page")"
done
check "the icon is installed" same_bytes "$source_dir/data/quelton.svg" "$icon"
check "the entry is valid" desktop-file-validate "$entry"
check "Exec names the installed program, quoted and escaped" \
  grep -qxF "Exec=\"$work/home of a\\\\\$b 100%%/.local/share/quelton/quelton\"" "$entry"
check "TryExec names the installed program" \
  grep -qxF "TryExec=$program_dir/quelton" "$entry"
check "the entry names the icon" grep -qx 'Icon=quelton' "$entry"
check "a plain install starts nothing at login" absent "$autostart"

"$installer" --from "$release" --autostart >/dev/null
check "--autostart makes the autostart entry" test -f "$autostart"
check "the autostart entry is valid" desktop-file-validate "$autostart"
check "the autostart entry starts the installed program" \
  grep -qxF "Exec=\"$work/home of a\\\\\$b 100%%/.local/share/quelton/quelton\"" "$autostart"
check "the autostart entry is not hidden" bash -c '! grep -q "^Hidden=true" "$1"' _ "$autostart"
# The user's own change to it, as a session's settings would make.
echo "X-GNOME-Autostart-Delay=30" >>"$autostart"
cp "$autostart" "$work/autostart-as-edited"

# The clock's own files, as it writes them while in use.
printf '%s\r\n%s\r\n%s\r\n' "/home/someone/ring.wav" "Switch off stove " "~" >"$work/alarm.ini"
head -c 40 /dev/urandom >"$work/font.#"
cp "$work/alarm.ini" "$work/font.#" "$program_dir/"

echo "A newer About page." >"$release/about.txt"
"$installer" --from "$release" >/dev/null
check "an update replaces the pages" same_bytes "$release/about.txt" "$program_dir/about.txt"
check "an update keeps alarm.ini" same_bytes "$work/alarm.ini" "$program_dir/alarm.ini"
check "an update keeps the font file" same_bytes "$work/font.#" "$program_dir/font.#"
check "the updated entry is valid" desktop-file-validate "$entry"
check "an update without --autostart keeps the autostart entry as it is" \
  same_bytes "$work/autostart-as-edited" "$autostart"

if "$installer" --remove --autostart >/dev/null 2>&1; then
  check "--autostart is refused with --remove" false
else
  check "--autostart is refused with --remove" test $? -eq 2
fi
check "a refused command leaves the autostart entry" test -f "$autostart"

"$installer" --remove >/dev/null
check "remove takes the program away" absent "$program_dir/quelton"
check "remove takes its debug info away" absent "$program_dir/quelton.debug"
check "remove takes the pages away" absent "$program_dir/help.txt"
check "remove takes the entry away" absent "$entry"
check "remove takes the icon away" absent "$icon"
check "remove takes the autostart entry away" absent "$autostart"
check "remove keeps alarm.ini" same_bytes "$work/alarm.ini" "$program_dir/alarm.ini"
check "remove keeps the font file" same_bytes "$work/font.#" "$program_dir/font.#"

"$installer" --remove --purge >/dev/null
check "purge takes the settings and the folder away" absent "$program_dir"

# The autostart folder follows XDG_CONFIG_HOME.
export XDG_CONFIG_HOME="$work/config"
"$installer" --from "$release" --autostart >/dev/null
check "the autostart entry goes under XDG_CONFIG_HOME" desktop-file-validate "$XDG_CONFIG_HOME/autostart/quelton.desktop"
"$installer" --remove --purge >/dev/null
check "remove takes it away from there" absent "$XDG_CONFIG_HOME/autostart/quelton.desktop"

# Without --from the installer builds first, every time, and installs what that build made. It
# runs here from a source tree of its own, whose build step stands in for the real one: it logs
# its call and makes build/bin from next-build, or fails when next-build holds "fail".
unset XDG_CONFIG_HOME
tree="$work/tree"
mkdir -p "$tree/scripts" "$tree/data" "$tree/build"
cp "$installer" "$tree/scripts/"
cp "$source_dir/data/quelton.desktop" "$source_dir/data/quelton.svg" "$tree/data/"
cat >"$tree/scripts/build.sh" <<'BUILD'
#!/usr/bin/env bash
set -euo pipefail
cd "$(dirname "$0")/.."
echo "$*" >>build-calls
[[ ! -e next-build/fail ]] || exit 1
rm -rf build/bin
cp -r next-build build/bin
BUILD
chmod +x "$tree/scripts/build.sh"
# The next build: the release's program with a mark of the given build in it.
next_build() {
  rm -rf "$tree/next-build"
  cp -r "$release" "$tree/next-build"
  printf '%s' "$1" >"$work/mark"
  objcopy --add-section .quelton_build="$work/mark" "$release/quelton" "$tree/next-build/quelton"
}
next_build "build 1"
"$tree/scripts/install-desktop.sh" >/dev/null
check "an install builds the program" test "$(wc -l <"$tree/build-calls")" -eq 1
check "an install takes what the build made" test "$(build_mark "$program_dir/quelton")" = "build 1"
next_build "build 2"
"$tree/scripts/install-desktop.sh" >/dev/null
check "an update builds again although a program is built" test "$(wc -l <"$tree/build-calls")" -eq 2
check "an update installs the new build, not the old one" \
  test "$(build_mark "$program_dir/quelton")" = "build 2"
touch "$tree/next-build/fail"
if "$tree/scripts/install-desktop.sh" >/dev/null 2>&1; then
  check "a failed build fails the install" false
else
  check "a failed build fails the install" true
fi
check "a failed build leaves the installed program" \
  test "$(build_mark "$program_dir/quelton")" = "build 2"
"$tree/scripts/install-desktop.sh" --remove --purge >/dev/null

((failures == 0)) || { echo "$failures check(s) failed" >&2; exit 1; }
