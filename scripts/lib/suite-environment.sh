# shellcheck shell=bash
# The environment every run of the suites shares (test.sh, scripts/sanitize.sh): one private
# temporary folder, a runtime folder in it, Qt's offscreen platform and the private PulseAudio
# daemon; all of it goes when the calling script exits.

# Sets the environment up and arranges its removal at exit.
suite_environment_start() {
  # Every temporary file of the suites goes into one private folder, removed afterwards; children
  # that give up root rights in permission tests cannot remove their own folders.
  TMPDIR=$(mktemp -d -t quelton-tests-XXXXXX)
  export TMPDIR
  # Children that drop to an unprivileged user still need to reach their folders in it.
  chmod 0755 "$TMPDIR"
  trap 'rm -rf "$TMPDIR"' EXIT
  export XDG_RUNTIME_DIR="$TMPDIR/runtime"
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  export QT_QPA_PLATFORM=offscreen
  # A private PulseAudio daemon with a null sink for the run, for a suite that plays real sound
  # and has no daemon of its own (CTest gives one to each test of the audio suites, and the
  # scenarios start theirs); such suites skip themselves when it cannot start. It stops before
  # its folder goes.
  # shellcheck source=pulse.sh
  source "$(dirname "${BASH_SOURCE[0]}")/pulse.sh"
  trap 'pulse_stop; rm -rf "$TMPDIR"' EXIT
  pulse_start || echo "$(basename "$0"): no sound server for this run; the audio suites skip themselves" >&2
}
