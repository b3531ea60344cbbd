# Checks shared by the real-part test scripts; source it, then end the
# script with `exit $((failures > 0))` or the like.
# shellcheck shell=bash

failures=0

# fail MESSAGE: records a failed check.
fail() {
	echo "FAIL: $*" >&2
	failures=$((failures + 1))
}

# expect NAME EXPECTED ACTUAL: exact comparison of two texts.
expect() {
	if [[ $2 != "$3" ]]; then
		fail "$1"
		printf '  expected: %q\n  actual:   %q\n' "$2" "$3" >&2
	fi
}
