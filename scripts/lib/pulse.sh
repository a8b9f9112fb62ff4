# shellcheck shell=bash
# A private PulseAudio daemon with one null sink, for the suites that play real sound: its own
# folder, socket and configuration under the run's TMPDIR, nothing of the system's or the user's.
# test.sh sources it and calls pulse_start / pulse_stop; `pulse.sh start` starts the daemon of the
# run again (the suite that restarts the sound server runs that, as QUELTON_PULSE_START says).
# `pulse.sh run COMMAND...` runs one test process with a daemon of its own, so that the suites that
# play real sound run side by side; CTest starts each of their tests that way.

PULSE_SH=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/pulse.sh

# Exports where the run's daemon lives and how clients reach it; the folder is made if missing.
pulse_environment() {
  export QUELTON_PULSE_DIR=${QUELTON_PULSE_DIR:-$TMPDIR/pulse}
  export QUELTON_PULSE_PIDFILE=$QUELTON_PULSE_DIR/runtime/pid
  export QUELTON_PULSE_SINK=quelton_null
  export QUELTON_PULSE_START="bash $PULSE_SH start"
  export PULSE_SERVER=unix:$QUELTON_PULSE_DIR/native
  export PULSE_CLIENTCONFIG=$QUELTON_PULSE_DIR/client.conf
  mkdir -p -m 0700 "$QUELTON_PULSE_DIR"/{runtime,state,home}
  # Clients never start a daemon of their own, whatever the user's settings say.
  printf 'autospawn = no\n' >"$PULSE_CLIENTCONFIG"
  printf 'exit-idle-time = -1\nrealtime-scheduling = no\nhigh-priority = no\nflat-volumes = no\n' \
    >"$QUELTON_PULSE_DIR/daemon.conf"
  # The daemon's pid goes to the pid file, whether it runs in the background or as a child.
  PULSE_DAEMON_ARGUMENTS=(--use-pid-file=yes -n --exit-idle-time=-1
    --log-target="file:$QUELTON_PULSE_DIR/daemon.log"
    --load="module-native-protocol-unix socket=$QUELTON_PULSE_DIR/native auth-anonymous=1"
    --load="module-null-sink sink_name=$QUELTON_PULSE_SINK rate=44100 channels=2 norewinds=1")
}

# Whether the process runs (a zombie that waits to be reaped does not).
pulse_alive() {
  [[ -e /proc/$1 ]] && [[ $(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) != Z ]]
}

# Starts the daemon and waits until it answers; false (with the reason on stderr) if it cannot.
pulse_start() {
  pulse_environment
  command -v pulseaudio >/dev/null || { echo "pulse: pulseaudio is not installed" >&2; return 1; }
  # A daemon that was killed leaves its pid file; while it is not yet reaped, pulseaudio would
  # take it for one still running.
  local old
  old=$(cat "$QUELTON_PULSE_PIDFILE" 2>/dev/null) || true
  if [[ -n "$old" ]] && ! pulse_alive "$old"; then
    rm -f "$QUELTON_PULSE_PIDFILE"
  fi
  # --daemonize returns once the daemon is up (or has failed); its pid goes to the pid file.
  if ! HOME=$QUELTON_PULSE_DIR/home XDG_CONFIG_HOME=$QUELTON_PULSE_DIR/home \
    PULSE_RUNTIME_PATH=$QUELTON_PULSE_DIR/runtime PULSE_STATE_PATH=$QUELTON_PULSE_DIR/state \
    PULSE_CONFIG=$QUELTON_PULSE_DIR/daemon.conf \
    pulseaudio "${PULSE_DAEMON_ARGUMENTS[@]}" --daemonize=yes \
      </dev/null >/dev/null 2>&1; then
    echo "pulse: the daemon did not start: $(tail -n 3 "$QUELTON_PULSE_DIR/daemon.log" 2>/dev/null)" >&2
    return 1
  fi
  local tries=50
  until pactl info >/dev/null 2>&1; do
    ((tries-- > 0)) || { echo "pulse: the daemon does not answer" >&2; return 1; }
    sleep 0.1
  done
}

# Runs the command with a daemon of its own in a fresh folder under TMPDIR, stopped and removed
# when the command ends; the command's exit status. The daemon dies with this shell, also when the
# shell is killed (as CTest does at a timeout). Without a daemon the command still runs, and finds
# no sound server, so that it skips what needs one. Listing the tests needs no daemon.
pulse_run() {
  local arg
  for arg in "$@"; do
    [[ "$arg" == --gtest_list_tests ]] && { "$@"; return; }
  done
  QUELTON_PULSE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quelton-pulse-XXXXXX") || return
  pulse_environment
  trap 'pulse_stop; rm -rf "$QUELTON_PULSE_DIR"' EXIT
  # CTest kills this shell at a test's timeout, with its children but not with a daemon the test
  # started again in the background: a watcher outside the shell's process tree stops that one.
  setsid -f bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done
    source "$2"; QUELTON_PULSE_DIR=$3 pulse_stop; rm -rf "$3"' \
    pulse-watch "$$" "$PULSE_SH" "$QUELTON_PULSE_DIR" </dev/null >/dev/null 2>&1
  if ! pulse_daemon_in_background; then
    unset QUELTON_PULSE_DIR QUELTON_PULSE_PIDFILE QUELTON_PULSE_SINK QUELTON_PULSE_START PULSE_SERVER
  fi
  local status=0
  "$@" || status=$?
  return "$status"
}

# Starts the daemon as a child of this shell that dies with it, and waits until it answers.
pulse_daemon_in_background() {
  command -v pulseaudio >/dev/null || { echo "pulse: pulseaudio is not installed" >&2; return 1; }
  HOME=$QUELTON_PULSE_DIR/home XDG_CONFIG_HOME=$QUELTON_PULSE_DIR/home \
    PULSE_RUNTIME_PATH=$QUELTON_PULSE_DIR/runtime PULSE_STATE_PATH=$QUELTON_PULSE_DIR/state \
    PULSE_CONFIG=$QUELTON_PULSE_DIR/daemon.conf \
    setpriv --pdeathsig KILL -- pulseaudio "${PULSE_DAEMON_ARGUMENTS[@]}" --daemonize=no \
      </dev/null >/dev/null 2>&1 &
  local daemon=$! tries=100
  # The suite that kills its server must not have the shell tell of it.
  disown "$daemon"
  until pactl info >/dev/null 2>&1; do
    if ! pulse_alive "$daemon" || ((tries-- <= 0)); then
      echo "pulse: the daemon did not start: $(tail -n 3 "$QUELTON_PULSE_DIR/daemon.log" 2>/dev/null)" >&2
      return 1
    fi
    sleep 0.05
  done
}

# Stops the run's daemon, if one runs.
pulse_stop() {
  local pidfile=${QUELTON_PULSE_DIR:-$TMPDIR/pulse}/runtime/pid pid
  pid=$(cat "$pidfile" 2>/dev/null) || return 0
  [[ -n "$pid" ]] || return 0
  kill "$pid" 2>/dev/null || true
  local tries=50
  while pulse_alive "$pid" && ((tries-- > 0)); do sleep 0.1; done
  pulse_alive "$pid" && kill -KILL "$pid" 2>/dev/null
  rm -f "$pidfile"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -euo pipefail
  case "${1:-}" in
    start) pulse_start ;;
    stop) pulse_stop ;;
    run) shift; set +e; pulse_run "$@"; exit ;;
    *) echo "usage: pulse.sh start|stop (with QUELTON_PULSE_DIR of the run) | run COMMAND..." >&2; exit 2 ;;
  esac
fi
