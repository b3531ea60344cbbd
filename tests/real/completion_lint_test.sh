#!/bin/bash
# The completion scripts as the program prints them pass the shells' own
# checks: shellcheck for bash, "zsh -n" and "fish --no-execute", with and
# without descriptions. Each check must exit with status 0 and print nothing.
# Usage: completion_lint_test.sh <tamrosk binary> <source dir>

source "$(dirname "${BASH_SOURCE[0]}")/lib/completion.sh"

# lint <name> <checker command...>: runs the checker on $WORK/script.
lint() {
	local name=$1 output status
	shift
	output=$("$@" "$WORK/script" 2>&1)
	status=$?
	check_eq "$name" "status 0" "status $status${output:+$'\n'$output}"
}

for flags in "" "--no-descriptions"; do
	for shell in bash zsh fish; do
		# shellcheck disable=SC2086 # $flags is one flag or none
		if ! "$TAMROSK_BIN" completion "$shell" $flags >"$WORK/script"; then
			fail "tamrosk completion $shell $flags" "status 0" "status $?"
			continue
		fi
		case $shell in
		bash) lint "shellcheck: bash $flags" shellcheck -s bash ;;
		zsh) lint "zsh -n: zsh $flags" zsh -n ;;
		fish) lint "fish --no-execute: fish $flags" fish --no-execute ;;
		esac
	done
done

finish
