#!/usr/bin/env bash
# Installs the built clock for the current user as a desktop program: the program and its data
# files in a folder of their own, ${XDG_DATA_HOME:-~/.local/share}/quelton/ (the clock keeps its
# settings beside itself), a desktop entry that starts it, and its icon. Run again, it updates the
# program in place and keeps the settings ("alarm.ini", "font.#"). With --autostart it also
# starts the clock at every login (an XDG autostart entry): the alarm rings only while the
# program runs. An install without it leaves an autostart entry made before as it is.
# Without --from it first builds the program (incrementally, so only what changed) and installs
# build/bin; the program is installed stripped, its debug info in quelton.debug beside it.
# Usage: scripts/install-desktop.sh [--from DIR] [--autostart]  install or update (DIR: build/bin)
#        scripts/install-desktop.sh --remove [--purge]          take it away (--purge: settings too)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: $0 [--from DIR] [--autostart] | --remove [--purge]" >&2
  exit 2
}
action=install
purge=0
autostart=0
from=
while (($#)); do
  case $1 in
    --remove) action=remove ;;
    --purge) purge=1 ;;
    --autostart) autostart=1 ;;
    --from)
      [[ -n "${2:-}" ]] || usage
      from=$2
      shift
      ;;
    *) usage ;;
  esac
  shift
done
((purge == 0)) || [[ $action == remove ]] || usage
[[ -z "$from" || $action == install ]] || usage
((autostart == 0)) || [[ $action == install ]] || usage

fail() {
  echo "install-desktop: $*" >&2
  exit 1
}

# The desktop's base directory spec ignores a relative XDG_DATA_HOME.
data_home=${XDG_DATA_HOME:-}
[[ "$data_home" == /* ]] || data_home="${HOME:?HOME is not set}/.local/share"
program_dir="$data_home/quelton"
entry="$data_home/applications/quelton.desktop"
icon="$data_home/icons/hicolor/scalable/apps/quelton.svg"
# The same goes for a relative XDG_CONFIG_HOME.
config_home=${XDG_CONFIG_HOME:-}
[[ "$config_home" == /* ]] || config_home="${HOME:?HOME is not set}/.config"
autostart_entry="$config_home/autostart/quelton.desktop"
# What the clock writes itself; never replaced by an update, removed only by --purge.
settings=("alarm.ini" "font.#")

refresh_caches() {
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$data_home/applications" 2>/dev/null || true
  fi
  if command -v gtk-update-icon-cache >/dev/null && [[ -d "$data_home/icons/hicolor" ]]; then
    gtk-update-icon-cache -q -t -f "$data_home/icons/hicolor" 2>/dev/null || true
  fi
}

# One argument of an Exec line: quoted as the desktop entry spec asks (inside the quotes a
# backslash escapes ", `, $ and itself), then written as a key-file string value (where a
# backslash is itself escaped) with % doubled, since Exec gives % its own meaning.
exec_argument() {
  local quoted=$1
  quoted=${quoted//\\/\\\\}
  quoted=${quoted//\"/\\\"}
  quoted=${quoted//\`/\\\`}
  quoted=${quoted//\$/\\\$}
  quoted=${quoted//\\/\\\\}
  quoted=${quoted//%/%%}
  printf '"%s"' "$quoted"
}

# A plain key-file string value: only the backslash needs escaping.
string_value() {
  local value=${1//\\/\\\\}
  printf '%s' "$value"
}

# Copies a file into a folder by a temporary name and a rename, so that a running clock keeps
# the program it started from and no half-written file is ever seen.
put() {
  local source=$1 target_dir=$2 mode=$3 name
  name=$(basename "$source")
  install -m "$mode" "$source" "$target_dir/.$name.new"
  mv -f "$target_dir/.$name.new" "$target_dir/$name"
}

# Writes the desktop entry that starts the installed program to the given place, by a temporary
# name and a rename, once it is known to be valid.
write_entry() {
  local target=$1 program="$program_dir/quelton"
  local new_entry
  mkdir -p "$(dirname "$target")"
  new_entry="$(dirname "$target")/.quelton-new.desktop"
  {
    grep -v -e '^Exec=' -e '^TryExec=' "$root/data/quelton.desktop"
    printf 'TryExec=%s\n' "$(string_value "$program")"
    printf 'Exec=%s\n' "$(exec_argument "$program")"
  } >"$new_entry"
  chmod 0644 "$new_entry"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$new_entry" || { rm -f "$new_entry"; fail "the desktop entry is not valid"; }
  fi
  mv -f "$new_entry" "$target"
}

# Puts the program into the folder stripped of its debug info, which a cold start would otherwise
# read from disk with it; the debug info goes beside it into quelton.debug, which the program
# names (gdb finds it there), and before it, so that the program never names a missing file.
stage=
trap '[[ -z "$stage" ]] || rm -rf "$stage"' EXIT
put_program() {
  local source=$1 target_dir=$2
  stage=$(mktemp -d "${TMPDIR:-/tmp}/quelton-install.XXXXXX")
  if ! objcopy --only-keep-debug "$source" "$stage/quelton.debug" ||
    ! objcopy --strip-all --add-gnu-debuglink="$stage/quelton.debug" "$source" "$stage/quelton"; then
    fail "cannot strip $source"
  fi
  put "$stage/quelton.debug" "$target_dir" 0644
  put "$stage/quelton" "$target_dir" 0755
}

install_program() {
  if [[ -z "$from" ]]; then
    # Built every time, incrementally: after a pull or an edit the install takes the new code.
    from="$root/build/bin"
    (cd "$root" && ./scripts/build.sh --program build) || fail "the build failed; nothing is installed"
  fi
  local file
  for file in quelton alarm.wav help.txt about.txt; do
    [[ -f "$from/$file" ]] || fail "$from/$file is missing: build the program first"
  done
  [[ "$program_dir" != *$'\n'* ]] || fail "a data folder with a line break cannot be named in a desktop entry"

  mkdir -p "$program_dir" "$(dirname "$entry")" "$(dirname "$icon")"
  put_program "$from/quelton" "$program_dir"
  for file in "$from/alarm.wav" "$from"/help*.txt "$from/about.txt"; do
    put "$file" "$program_dir" 0644
  done
  # Help pages that a newer version no longer ships would otherwise show stale topics.
  for file in "$program_dir"/help*.txt; do
    [[ -e "$from/$(basename "$file")" ]] || rm -f "$file"
  done
  put "$root/data/quelton.svg" "$(dirname "$icon")" 0644

  write_entry "$entry"
  if ((autostart)); then
    write_entry "$autostart_entry"
  fi
  refresh_caches
  echo "Quelton is installed in $program_dir; its entry is $entry"
  if [[ -e "$autostart_entry" ]]; then
    echo "It starts at login: $autostart_entry"
  fi
}

remove_program() {
  rm -f "$entry" "$icon" "$autostart_entry"
  if [[ -d "$program_dir" ]]; then
    rm -f "$program_dir/quelton" "$program_dir/quelton.debug" "$program_dir/alarm.wav" \
      "$program_dir"/help*.txt "$program_dir/about.txt"
    if ((purge)); then
      local name
      for name in "${settings[@]}"; do rm -f "$program_dir/$name"; done
    fi
    # The folder goes when nothing of the user's is left in it.
    rmdir "$program_dir" 2>/dev/null || echo "Kept in $program_dir: $(ls -A "$program_dir" | tr '\n' ' ')"
  fi
  refresh_caches
  echo "Quelton is removed"
}

case $action in
  install) install_program ;;
  remove) remove_program ;;
esac
