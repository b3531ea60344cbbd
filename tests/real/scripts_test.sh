#!/bin/bash
# scripts/run.sh and scripts/test.sh on a stand-in project: the scripts
# copied beside a CMakeLists.txt of one small program named tamrosk, so
# that a build takes a second. A compile error shows the compiler's own
# message and a line saying which step failed, with status 1 and, for
# run.sh, nothing on standard output; a good build leaves run.sh's standard
# output to the program. The build's packages are installed on a machine
# that runs these tests, so run.sh's install step has nothing to do; for
# test.sh, which would install Ansible and more, it is a stand-in that does
# nothing.
#
# Usage: scripts_test.sh <tamrosk binary> <source dir>
set -uo pipefail
SOURCE_DIR=$2
source "$(dirname "${BASH_SOURCE[0]}")/lib/check.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/scripts"
cp "$SOURCE_DIR"/scripts/{run,install-deps,steps}.sh "$work/scripts/"
cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(standin CXX)
add_executable(tamrosk main.cpp)
CMAKE

printf '%s\n' '#include <cstdio>' 'int main(int argc, char** argv) {' \
	'  for (int i = 1; i < argc; ++i) std::printf("[%s]\n", argv[i]);' \
	'  return undeclared_in_main;' '}' >"$work/main.cpp"
bash "$work/scripts/run.sh" a b >"$work/out" 2>"$work/err"
expect "compile error: exit status" 1 $?
expect "compile error: nothing on standard output" "" "$(cat "$work/out")"
grep -q "main.cpp:4:.*error: .undeclared_in_main. was not declared in this scope" "$work/err" ||
	fail "compile error: the compiler's message is not shown: $(cat "$work/err")"
expect "compile error: the last line says which step failed" \
	"run.sh: FAILED: building build/tamrosk (cmake --build; nothing to do when it is up to date) (exit status 1): its output is above" \
	"$(tail -n 1 "$work/err")"

sed -i 's/undeclared_in_main/0/' "$work/main.cpp"
bash "$work/scripts/run.sh" a 'b c' >"$work/out" 2>"$work/err"
expect "good build: exit status" 0 $?
expect "good build: standard output is the program's" $'[a]\n[b c]' "$(cat "$work/out")"
grep -q '^\[[0-9]*/[0-9]*\] Linking CXX executable tamrosk$' "$work/err" ||
	fail "good build: no build progress on standard error: $(cat "$work/err")"

# A configure step that fails shows CMake's own words.
echo 'message(FATAL_ERROR "injected configure error")' >>"$work/CMakeLists.txt"
bash "$work/scripts/run.sh" >"$work/out" 2>"$work/err"
expect "configure error: exit status" 1 $?
grep -q '^  injected configure error$' "$work/err" || fail "configure error: CMake's message is not shown: $(cat "$work/err")"
expect "configure error: the last line says which step failed" \
	"run.sh: FAILED: configuring build/ (cmake) (exit status 1): its output is above" "$(tail -n 1 "$work/err")"

# test.sh: a compile error stops it in its first stage, with the
# compiler's message; a build without tests goes through every stage and
# ends with the list of what failed.
printf '#!/bin/bash\n' >"$work/scripts/install-deps.sh"
cp "$SOURCE_DIR/scripts/test.sh" "$work/scripts/"
head -n 3 "$work/CMakeLists.txt" >"$work/CMakeLists.txt.new" && mv "$work/CMakeLists.txt.new" "$work/CMakeLists.txt"
sed -i 's/return 0;/return undeclared_in_main;/' "$work/main.cpp"
rm -rf "$work/build"
bash "$work/scripts/test.sh" >"$work/out" 2>"$work/err"
expect "test.sh, compile error: exit status" 1 $?
expect "test.sh, compile error: the stage" "== 1/4 sanitizer build: unit tests under ASan+UBSan (build-asan/)" \
	"$(cat "$work/out")"
grep -q "main.cpp:4:.*error: .undeclared_in_main. was not declared in this scope" "$work/err" ||
	fail "test.sh, compile error: the compiler's message is not shown: $(cat "$work/err")"
expect "test.sh, compile error: the last line says which step failed" \
	"test.sh: FAILED: building build-asan/ (exit status 1): its output is above" "$(tail -n 1 "$work/err")"

sed -i 's/undeclared_in_main/0/' "$work/main.cpp"
FUZZ_SECONDS=1 bash "$work/scripts/test.sh" >"$work/out" 2>"$work/err"
expect "test.sh, no tests: exit status" 1 $?
no_test="ctest ended unsuccessfully without naming a failed test; its output is above"
expect "test.sh, no tests: every stage runs and what failed is listed" \
	"== 1/4 sanitizer build: unit tests under ASan+UBSan (build-asan/)
-- unit tests under the sanitizers
== 2/4 fuzz targets, 1 seconds each (build-fuzz/)
== 3/4 main build: unit, end-to-end and real-part tests (build/)
-- every test of build/ (the real-part tests take the longest)
== 4/4 the code's format and lint
== FAILED
-- sanitizer unit tests: $no_test
-- fuzz targets: none found in build-fuzz/
-- main tests: $no_test
-- format and lint: no source files found" "$(grep -v '^Test project ' "$work/out")"

exit $((failures > 0))
