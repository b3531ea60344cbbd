#!/bin/bash
# Builds everything and runs every test: the unit and end-to-end tests and
# the tests against real Ansible, sshd and shells (build/), the unit tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/),
# and short runs of the fuzz targets (build-fuzz/). Installs what a fresh
# Debian 12 machine lacks first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh test

jobs=$(nproc)
status=0

echo "== sanitizer build: unit tests under ASan+UBSan"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAMROSK_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest -L unit -j "$jobs" --output-on-failure) || status=1

echo "== fuzz targets"
CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMROSK_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
for fuzzer in build-fuzz/*_fuzzer; do
	[[ -x "$fuzzer" ]] || continue
	name=$(basename "$fuzzer")
	corpus="fuzz/corpus/$name"
	work=$(mktemp -d)
	[[ -d "$corpus" ]] && cp -r "$corpus/." "$work/"
	echo "-- $name"
	"$fuzzer" -max_total_time="${FUZZ_SECONDS:-20}" -timeout=10 -rss_limit_mb=1024 "$work" \
		>"build-fuzz/$name.log" 2>&1 || { tail -50 "build-fuzz/$name.log"; status=1; }
	rm -rf "$work"
done

echo "== main build: unit, end-to-end and real-part tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest -j "$jobs" --output-on-failure) || status=1

exit "$status"
