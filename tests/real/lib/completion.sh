# Shared helpers of the completion tests: a work area, a fake program that
# answers completion requests with canned output, the scripts rendered from
# their templates, a space made with the real program, and exact checks.
# Sourced by tests/real/completion_*_test.sh with "$1" the built program and
# "$2" the source tree.

set -uo pipefail
export LC_ALL=C.UTF-8

TAMROSK_BIN=$(realpath "$1")
SOURCE_DIR=$(realpath "$2")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tamrosk-completion.XXXXXX")
# Each session gets a server of its own: a server told to stop may still be
# going away when the next session starts, and a new session on its socket
# then dies with it ("server exited unexpectedly").
TMUX_SESSIONS=0
TMUX_SOCKET=tamrosk-completion-$$-0
trap 'for ((n = 0; n <= TMUX_SESSIONS; n++)); do tmux -L "tamrosk-completion-$$-$n" kill-server 2>/dev/null; done; rm -rf "$WORK"' EXIT
FAILURES=0

# Records a failed check with what was expected and what came.
fail() {
	local name=$1 expected=$2 actual=$3
	FAILURES=$((FAILURES + 1))
	printf 'FAIL: %s\n--- expected\n%s\n--- actual\n%s\n---\n' "$name" "$expected" "$actual"
}

# Compares two texts byte for byte.
check_eq() {
	local name=$1 expected=$2 actual=$3
	if [[ "$expected" == "$actual" ]]; then
		printf 'ok: %s\n' "$name"
	else
		fail "$name" "$expected" "$actual"
	fi
}

# Ends the test with the number of failed checks as its verdict.
finish() {
	if ((FAILURES > 0)); then
		printf '%d check(s) failed\n' "$FAILURES"
		exit 1
	fi
	printf 'all checks passed\n'
	exit 0
}

# Renders a completion script template the way the program does:
# render_template <file> <request command>.
render_template() {
	sed -e 's/__PROG__/tamrosk/g' -e "s/__COMPLETE_CMD__/$2/g" "$1"
}

# A fake "tamrosk" in $WORK/fake/bin. A completion request appends its
# arguments to $WORK/fake/args (one "[word]" per argument, then a line
# "--"), prints $WORK/fake/answer unchanged and exits with the status in
# $WORK/fake/status (0 when the file is missing). Any other run only writes
# its arguments to $WORK/fake/run-args the same way.
FAKE_DIR=$WORK/fake
make_fake_program() {
	mkdir -p "$FAKE_DIR/bin"
	cat >"$FAKE_DIR/bin/tamrosk" <<EOF
#!/bin/bash
if [[ \$1 != __complete && \$1 != __completeNoDesc ]]; then
	{ for a in "\$@"; do printf '[%s]\n' "\$a"; done; echo --; } >"$FAKE_DIR/run-args"
	exit 0
fi
for a in "\$@"; do printf '[%s]\n' "\$a"; done >>"$FAKE_DIR/args"
echo -- >>"$FAKE_DIR/args"
echo "fake diagnostics" >&2
cat "$FAKE_DIR/answer"
exit "\$(cat "$FAKE_DIR/status" 2>/dev/null || echo 0)"
EOF
	chmod +x "$FAKE_DIR/bin/tamrosk"
}

# Sets the fake program's next answer: fake_answer <status> <output>.
fake_answer() {
	printf '%s' "$1" >"$FAKE_DIR/status"
	printf '%s' "$2" >"$FAKE_DIR/answer"
	: >"$FAKE_DIR/args"
}

# The arguments the fake program received since the last fake_answer.
fake_args() {
	cat "$FAKE_DIR/args"
}

# A directory whose only entry is a "tamrosk" link to the real program.
REAL_BIN_DIR=$WORK/real-bin
link_real_program() {
	mkdir -p "$REAL_BIN_DIR"
	ln -sf "$TAMROSK_BIN" "$REAL_BIN_DIR/tamrosk"
}

# Makes a space in $WORK/space with the real program: hosts web1 and web2
# besides the first server db, roles nginx, nodejs and postgres, and a host
# whose name holds shell syntax. hosts add takes no name with a blank, so
# that host is written into hosts.yml by hand, as an operator may have done
# (a YAML single-quoted key: its quote doubled, the rest as it is). So are
# the groups web (web1, web2) and dbs, whose child db_main holds db. Prints
# nothing; fails the test on error.
SPACE=$WORK/space
EVIL_HOST="a b\$(touch PWNED)*'\"\\"
make_space() {
	local log=$WORK/make_space.log
	{
		"$TAMROSK_BIN" --workdir "$WORK" space create space --name db --host 10.0.0.1 &&
			"$TAMROSK_BIN" --workdir "$SPACE" hosts add web1 10.0.0.2 &&
			"$TAMROSK_BIN" --workdir "$SPACE" hosts add web2 10.0.0.3:2222 deploy &&
			printf "    '%s':\n      ansible_host: 10.0.0.4\n      ansible_port: 22\n      ansible_user: root\n      ansible_python_interpreter: /usr/bin/python3\n" \
				"${EVIL_HOST//\'/\'\'}" >>"$SPACE/hosts.yml" &&
			: >"$SPACE/vars/$EVIL_HOST.vars.yml" &&
			printf 'web:\n  hosts:\n    web1:\n    web2:\ndbs:\n  children:\n    db_main:\n      hosts:\n        db:\n' \
				>>"$SPACE/hosts.yml" &&
			"$TAMROSK_BIN" --workdir "$SPACE" role create nginx &&
			"$TAMROSK_BIN" --workdir "$SPACE" role create nodejs &&
			"$TAMROSK_BIN" --workdir "$SPACE" role create postgres
	} >"$log" 2>&1 || {
		cat "$log"
		echo "FAIL: cannot make the test space with $TAMROSK_BIN"
		exit 1
	}
}

# An interactive shell in a detached tmux session of 120x40 cells, started
# with the given command line; tmux_keys types into it, tmux_screen prints
# what it shows.
tmux_start() {
	TMUX_SESSIONS=$((TMUX_SESSIONS + 1))
	TMUX_SOCKET=tamrosk-completion-$$-$TMUX_SESSIONS
	tmux -L "$TMUX_SOCKET" -f /dev/null new-session -d -s main -x 120 -y 40 "$@"
}
tmux_keys() {
	tmux -L "$TMUX_SOCKET" send-keys -t main "$@"
}
tmux_screen() {
	tmux -L "$TMUX_SOCKET" capture-pane -p -t main
}
tmux_stop() {
	tmux -L "$TMUX_SOCKET" kill-server 2>/dev/null
}

# Waits until a file exists and is not empty (up to about 10 s); fails
# when it never does.
wait_for_file() {
	local i
	for ((i = 0; i < 100; i++)); do
		[[ -s $1 ]] && return 0
		sleep 0.1
	done
	return 1
}

# Waits until the tmux screen shows the text (up to about 10 s).
wait_for_screen() {
	local i
	for ((i = 0; i < 100; i++)); do
		tmux_screen | grep -qF -- "$1" && return 0
		sleep 0.1
	done
	return 1
}
