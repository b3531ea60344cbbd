#!/bin/bash
# Builds everything and runs every test: the unit and end-to-end tests and
# the tests against real Ansible, sshd and shells (build/), the unit tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/),
# short runs of the fuzz targets (build-fuzz/), and the checks of the code's
# format (.clang-format) and lint (.clang-tidy). Installs what a fresh
# Debian 12 machine lacks first.
#
# Each configure sets every option the stage depends on, so that a build
# directory configured otherwise before (scripts/run.sh turns the tests off
# in build/) is configured again; a stage that finds no test fails.
#
# Each stage says what it runs; the builds show their progress as Ninja
# prints it, ctest one line per test. A step that cannot go on (installing,
# configuring, building) stops the script with its own output and a
# one-line reason; failed tests are collected and repeated at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source scripts/steps.sh
bash scripts/install-deps.sh test

jobs=$(nproc)
# What failed, repeated at the very end: a CI log shows its tail first, and a
# sanitizer or fuzzer failure would otherwise scroll away under the main run.
failures=()

# The tests ctest names as failed in build directory $1, or what else made
# it fail (no test at all, a test it could not start).
failed_tests() {
	local list
	list=$(tr '\n' ' ' 2>/dev/null <"$1/Testing/Temporary/LastTestsFailed.log" || true)
	echo "${list:-ctest ended unsuccessfully without naming a failed test; its output is above}"
}

echo "== 1/4 sanitizer build: unit tests under ASan+UBSan (build-asan/)"
step_quiet "configuring build-asan/" cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	-DTAMROSK_TESTS=ON -DTAMROSK_SANITIZE=ON -DTAMROSK_FUZZ=OFF
step_shown "building build-asan/" cmake --build build-asan -j "$jobs"
rm -f build-asan/Testing/Temporary/LastTestsFailed.log
echo "-- unit tests under the sanitizers"
(cd build-asan && ctest -L unit --no-tests=error -j "$jobs" --output-on-failure) ||
	failures+=("sanitizer unit tests: $(failed_tests build-asan)")

echo "== 2/4 fuzz targets, ${FUZZ_SECONDS:-20} seconds each (build-fuzz/)"
step_quiet "configuring build-fuzz/" env CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja \
	-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMROSK_FUZZ=ON -DTAMROSK_SANITIZE=OFF
step_shown "building build-fuzz/" cmake --build build-fuzz -j "$jobs"
fuzzers=()
for fuzzer in build-fuzz/*_fuzzer; do
	if [[ -x "$fuzzer" ]]; then fuzzers+=("$fuzzer"); fi
done
((${#fuzzers[@]})) || failures+=("fuzz targets: none found in build-fuzz/")
for fuzzer in "${fuzzers[@]}"; do
	name=$(basename "$fuzzer")
	corpus="fuzz/corpus/$name"
	work=$(mktemp -d)
	[[ -d "$corpus" ]] && cp -r "$corpus/." "$work/"
	echo "-- $name"
	# A fixed seed, but a run of fixed length in time: how far it gets (and
	# so which inputs it tries) depends on the machine, and a failure is
	# replayed from the input it prints and writes to build-fuzz/. Longer
	# runs with other seeds are for exploring by hand before a change lands.
	"$fuzzer" -seed="${FUZZ_SEED:-1}" -max_total_time="${FUZZ_SECONDS:-20}" -timeout=10 -rss_limit_mb=1024 \
		-artifact_prefix="build-fuzz/$name-" "$work" >"build-fuzz/$name.log" 2>&1 ||
		failures+=("fuzz target $name, log build-fuzz/$name.log:
$(tail -40 "build-fuzz/$name.log")")
	rm -rf "$work"
done

echo "== 3/4 main build: unit, end-to-end and real-part tests (build/)"
step_quiet "configuring build/" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMROSK_TESTS=ON \
	-DTAMROSK_SANITIZE=OFF -DTAMROSK_FUZZ=OFF -DTAMROSK_STATIC=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
step_shown "building build/" cmake --build build -j "$jobs"
rm -f build/Testing/Temporary/LastTestsFailed.log
echo "-- every test of build/ (the real-part tests take the longest)"
(cd build && ctest --no-tests=error -j "$jobs" --output-on-failure) ||
	failures+=("main tests: $(failed_tests build)")

echo "== 4/4 the code's format and lint"
# Every source file of the tree follows .clang-format; a file that does not
# fails the stage (clang-format -i mends it). The program's own sources pass
# the checks .clang-tidy keeps, with the compile commands of build/.
mapfile -t sources < <(find src tests fuzz bench -name '*.cpp' -o -name '*.h' 2>/dev/null | LC_ALL=C sort)
mapfile -t programs < <(find src -name '*.cpp' 2>/dev/null | LC_ALL=C sort)
if ((${#sources[@]} == 0 || ${#programs[@]} == 0)); then
	failures+=("format and lint: no source files found")
else
	echo "-- clang-format on ${#sources[@]} files"
	clang-format --dry-run --Werror "${sources[@]}" >build/format.log 2>&1 ||
		failures+=("format: these files differ from .clang-format (clang-format -i mends them):
$(grep -o '^[^:]*:' build/format.log | sort -u | head -40)")
	echo "-- clang-tidy on ${#programs[@]} files"
	printf '%s\n' "${programs[@]}" | xargs -P "$jobs" -n 4 clang-tidy -p build --quiet \
		--extra-arg=-Wno-unknown-warning-option >build/tidy.log 2>&1 ||
		failures+=("lint: clang-tidy could not check every file, log build/tidy.log:
$(tail -20 build/tidy.log)")
	if grep -q -E '(warning|error):' build/tidy.log; then
		failures+=("lint: clang-tidy reports, log build/tidy.log:
$(grep -E -A3 '(warning|error):' build/tidy.log | head -40)")
	fi
fi

if ((${#failures[@]})); then
	# Failed ctest entries run once more here so that their output stands
	# next to the verdict; the verdict itself stays failed either way.
	for dir in build-asan build; do
		[[ -s "$dir/Testing/Temporary/LastTestsFailed.log" ]] || continue
		echo "== re-running what failed in $dir"
		(cd "$dir" && ctest --rerun-failed --output-on-failure) || true
	done
	echo "== FAILED"
	printf -- '-- %s\n' "${failures[@]}"
	exit 1
fi
echo "== all stages passed"
