#!/bin/bash
# Builds tamrosk (installing what a fresh Debian 12 machine lacks) and runs
# build/tamrosk with the arguments given.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh" build
cmake -S "$root" -B "$root/build" -G Ninja -DTAMROSK_TESTS=OFF >/dev/null
cmake --build "$root/build" --target tamrosk >/dev/null
exec "$root/build/tamrosk" "$@"
