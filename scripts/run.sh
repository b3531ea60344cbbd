#!/bin/bash
# Builds tamrosk (installing what a fresh Debian 12 machine lacks) and runs
# build/tamrosk with the arguments given. What it installs and the build's
# progress go to standard error, so that standard output is the program's
# alone; a failed step shows its own output and why it stopped.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/steps.sh"
bash "$root/scripts/install-deps.sh" build >&2
step_quiet "configuring build/ (cmake)" cmake -S "$root" -B "$root/build" -G Ninja -DTAMROSK_TESTS=OFF
# Ninja prints one line per file it compiles: on a fresh machine the first
# build takes minutes, and the lines show it moving.
step_shown "building build/tamrosk (cmake --build; nothing to do when it is up to date)" \
	cmake --build "$root/build" --target tamrosk
exec "$root/build/tamrosk" "$@"
