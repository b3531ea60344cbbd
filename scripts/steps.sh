# shellcheck shell=bash
# Sourced by the scripts of this directory: steps that say what they do
# and, when one fails, show that step's own output and a one-line reason on
# standard error, so that a script never ends without saying why. Progress
# goes to standard error too, leaving standard output to what the script is
# for (scripts/run.sh hands it to the program).

step_script=$(basename "$0")

# Ends the script with the reason given.
step_fail() {
	echo "$step_script: FAILED: $*" >&2
	exit 1
}

# Whatever else fails under set -e still gets its line: the command and
# where it stood. -E lets the trap reach into functions.
set -E
trap 'step_fail "line $LINENO: $BASH_COMMAND (exit status $?)"' ERR

# step_shown WHAT COMMAND...: runs the command with its output shown as it
# comes, on standard error (a build's progress, the compiler's messages).
step_shown() {
	local what=$1
	shift
	echo "-- $what" >&2
	"$@" >&2 || step_fail "$what (exit status $?): its output is above"
}

# step_quiet WHAT COMMAND...: runs the command with its output kept aside,
# since it says nothing useful while all goes well (a configure step); on
# failure the output is shown, its end when it is long.
step_quiet() {
	local what=$1
	shift
	local log
	log=$(mktemp)
	"$@" >"$log" 2>&1 && {
		rm -f "$log"
		return 0
	}
	local status=$?
	step_show_log "$log"
	step_fail "$what (exit status $status): its output is above"
}

# step_show_log FILE: the file on standard error, the last 100 lines of a
# long one with the path of the whole.
step_show_log() {
	local lines
	lines=$(wc -l <"$1")
	if ((lines > 100)); then
		echo "[... the last 100 of $lines lines; all of them in $1]" >&2
		tail -n 100 "$1" >&2
	else
		cat "$1" >&2
		rm -f "$1"
	fi
}
