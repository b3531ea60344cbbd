#!/bin/bash
# A run on a group of hosts: three throw-away sshd servers on 127.0.0.1,
# each on its own port, stand for web1, web2 and web3 of a group web; the
# space's first host (default) is no member. The role's install task
# appends one line to a marker file named after the host, and the line holds
# the port of the sshd the task ran under, so a marker shows that the task
# ran on that host, through its own server, and how many times. Checks that
# `install --target web` runs once on every member and nowhere else, that
# `web:!web2` leaves web2 out, that a group and a pattern kept as the
# default target work like --target, and that with one server stopped the
# run ends with status 1 and the other members are done.
# Usage: install_group_test.sh <path-to-tamrosk> <source-dir>
set -euo pipefail
# Ansible refuses a standard input that another process made non-blocking;
# nothing here reads it.
exec </dev/null

tamrosk=$(realpath "$1")
src=$2
# shellcheck source=SCRIPTDIR/lib/sshd.sh
source "$src/tests/real/lib/sshd.sh"

for tool in ansible-playbook ssh ssh-keygen python3; do
	command -v "$tool" >/dev/null || {
		echo "missing $tool (scripts/install-deps.sh test installs it)" >&2
		exit 1
	}
done

members=(web1 web2 web3)
declare -A port pid

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tamrosk-install-group.XXXXXX")
# Every server started, whether or not the test got to record it, then the
# directory; an interrupted run takes the same way out.
cleanup() {
	local p
	for p in "${pid[@]}"; do
		kill "$p" 2>/dev/null || true
		wait "$p" 2>/dev/null || true
	done
	sshd_stop
	rm -rf -- "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# One client key for all the servers, each with its own directory, host key
# and port.
ssh-keygen -q -t ed25519 -N '' -C tamrosk-test-client -f "$tmp/client_key"
for name in "${members[@]}"; do
	mkdir "$tmp/$name"
	sshd_start "$tmp/$name" "$tmp/client_key"
	port[$name]=$SSHD_PORT
	pid[$name]=$SSHD_PID
	SSHD_PID=
done

# Ansible talks to those servers with the client key, trusts their new host
# keys, and keeps its configuration and scratch files inside $tmp.
printf '[defaults]\n' >"$tmp/ansible.cfg"
export ANSIBLE_CONFIG=$tmp/ansible.cfg
export ANSIBLE_HOME=$tmp/ansible-home
export ANSIBLE_LOCAL_TEMP=$tmp/ansible-local
export ANSIBLE_REMOTE_TEMP=$tmp/ansible-remote
export ANSIBLE_PRIVATE_KEY_FILE=$tmp/client_key
export ANSIBLE_HOST_KEY_CHECKING=False
export ANSIBLE_SSH_ARGS="-F /dev/null -o ControlMaster=no -o UserKnownHostsFile=/dev/null -o IdentitiesOnly=yes"
export ANSIBLE_PIPELINING=True
export ANSIBLE_NOCOLOR=1
export ANSIBLE_RETRY_FILES_ENABLED=False

# shellcheck source-path=SCRIPTDIR source=lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/check.sh"

# Runs tamrosk, keeping its output in $tmp/out and $tmp/err and its exit
# status in $status.
run() {
	status=0
	"$tamrosk" "$@" >"$tmp/out" 2>"$tmp/err" || status=$?
}

# Requires the last run to have ended with status 0.
require_ok() {
	if [[ $status != 0 ]]; then
		echo "FAIL: tamrosk $* ended with status $status" >&2
		cat "$tmp/out" "$tmp/err" >&2
		exit 1
	fi
}

markers=$tmp/markers
mkdir "$markers"

# The markers present, one line each: the host, a colon, the lines of its
# marker each ended by "|". Clears them for the next run.
take_markers() {
	local file
	while IFS= read -r file; do
		printf '%s:%s\n' "$file" "$(tr '\n' '|' <"$markers/$file")"
	done < <(find "$markers" -mindepth 1 -printf '%f\n' | sort)
	rm -f -- "$markers"/*
}

# The markers of one run on each host named, through that host's server.
once_on() {
	local name
	for name in "$@"; do
		printf '%s:run %s|\n' "$name" "${port[$name]}"
	done
}

# Checks the run's status and its markers. A run that went wrong shows
# ansible's own report.
expect_run() {
	local what=$1 want_status=$2 want_markers=$3 before=$failures
	expect "$what: status" "$want_status" "$status"
	expect "$what: markers" "$want_markers" "$(take_markers)"
	if ((failures > before)); then
		cat "$tmp/out" "$tmp/err" >&2
	fi
}

# make_group GROUP NAME...: each host named, at the port of its server,
# becomes a member of GROUP.
make_group() {
	local group=$1 name
	shift
	for name in "$@"; do
		run hosts add "$name" "127.0.0.1:${port[$name]}" "$SSHD_USER" --group "$group"
		require_ok hosts add "$name" --group "$group"
	done
}

cd "$tmp"
# The space's own first host reaches web1's server too: a run that went
# beyond the group would leave a marker named default.
run space create demo --host 127.0.0.1 --port "${port[web1]}" --user "$SSHD_USER"
require_ok space create
cd demo
run role create app
require_ok role create app
cat >roles/app/tasks/install.yml <<-YAML
	# vi: set tabstop=2 shiftwidth=2 expandtab :
	---
	- name: leave a marker
	  ansible.builtin.shell: echo "run \${SSH_CONNECTION##* }" >>"$markers/{{ inventory_hostname }}"
YAML
make_group web "${members[@]}"

run install --target web
expect_run "install --target web" 0 "$(once_on web1 web2 web3)"
expect "install --target web: first line" "[info] Target Host: web" "$(head -n 1 "$tmp/out")"

# The pattern reaches ansible-playbook as one -l argument, byte for byte.
run --verbose 2 install --target 'web:!web2'
expect_run "install --target 'web:!web2'" 0 "$(once_on web1 web3)"
expect "install --target 'web:!web2': the command line" \
	"[debug] ansible command line: [/usr/bin/ansible-playbook -i hosts.yml -l web:!web2 --extra-vars qv_install=true playbook.yml]" \
	"$(grep -F '[debug] ansible command line: ' "$tmp/out")"

run hosts set-default web
require_ok hosts set-default web
# A group is no host: no line of the list is marked as the default.
run hosts list
require_ok hosts list
expect "hosts list with the group as default: marked lines" "" "$(grep ' \*$' "$tmp/out" || true)"
run install
expect_run "install with the default web" 0 "$(once_on web1 web2 web3)"
expect "install with the default web: first line" "[info] Target Host: web" "$(head -n 1 "$tmp/out")"

run hosts set-default 'web:!web1'
require_ok hosts set-default 'web:!web1'
run install app
expect_run "install app with the default 'web:!web1'" 0 "$(once_on web2 web3)"

# web2's server goes away: Ansible finds it unreachable (its status 4),
# finishes the others, and tamrosk ends with status 1.
kill "${pid[web2]}"
wait "${pid[web2]}" 2>/dev/null || true
unset 'pid[web2]'
run install --target web
expect_run "install --target web without web2's server" 1 "$(once_on web1 web3)"
expect "without web2's server: last line of stdout" "exit status 4" "$(tail -n 1 "$tmp/out")"
expect "without web2's server: first line of stderr" "Error: exit status 4" "$(head -n 1 "$tmp/err")"

if ((failures > 0)); then
	echo "$failures check(s) failed" >&2
	exit 1
fi
echo "install on a group: all checks passed"
