#!/usr/bin/env bash
# The benchmark lives in bench/; this name stays for those used to it.
exec "$(dirname "$0")/../bench/run.sh" "$@"
