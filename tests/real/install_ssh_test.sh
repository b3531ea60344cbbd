#!/bin/bash
# The playbook run against a real host: a throw-away sshd on 127.0.0.1, a
# space made by tamrosk pointing at it, and real ansible-playbook started by
# `tamrosk install`. Checks that the installation variables reach the roles
# (all roles, one role, another role), that --target picks the host, that
# --check and --diff make a dry run, that a target naming no host never
# reaches ansible-playbook, and that a failing task ends tamrosk with
# status 1 and "exit status 2".
# Usage: install_ssh_test.sh <path-to-tamrosk> <source-dir>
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

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tamrosk-install-ssh.XXXXXX")
cleanup() {
	sshd_stop
	rm -rf -- "$tmp"
}
trap cleanup EXIT

sshd_start "$tmp"

# Ansible talks to that sshd with the generated client key, trusts its new
# host key, and keeps its configuration and scratch files inside $tmp.
printf '[defaults]\n' >"$tmp/ansible.cfg"
export ANSIBLE_CONFIG=$tmp/ansible.cfg
export ANSIBLE_HOME=$tmp/ansible-home
export ANSIBLE_LOCAL_TEMP=$tmp/ansible-local
export ANSIBLE_REMOTE_TEMP=$tmp/ansible-remote
export ANSIBLE_PRIVATE_KEY_FILE=$SSHD_CLIENT_KEY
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

# Writes the install tasks of a role: touch a marker named after the role
# and the host it ran on.
marker_tasks() {
	local role=$1
	cat >"roles/$role/tasks/install.yml" <<-YAML
		# vi: set tabstop=2 shiftwidth=2 expandtab :
		---
		- name: leave a marker
		  ansible.builtin.file:
		    path: "$markers/$role-{{ inventory_hostname }}"
		    state: touch
	YAML
}

# Compares the markers present with the expected list (sorted names).
expect_markers() {
	local what=$1 want=$2 got
	got=$(find "$markers" -mindepth 1 -printf '%f\n' | sort | tr '\n' ' ')
	[[ "$got" == "$want" ]] || fail "$what: markers '$got', expected '$want'"
	rm -f -- "$markers"/*
}

cd "$tmp"
run space create demo --host 127.0.0.1 --port "$SSHD_PORT" --user "$SSHD_USER"
require_ok space create
cd demo
run role create web
require_ok role create web
run role create db
require_ok role create db
marker_tasks web
marker_tasks db

# Print-only: the exact line, nothing started.
run install --generate-only web
require_ok install --generate-only
expected="[info] Target Host: default
/usr/bin/ansible-playbook -i hosts.yml -l default --extra-vars qv_install_web=true playbook.yml"
[[ "$(cat "$tmp/out")" == "$expected" ]] || fail "generate-only printed: $(cat "$tmp/out")"
expect_markers "generate-only" ""

run install web
require_ok install web
[[ "$(head -n 1 "$tmp/out")" == "[info] Target Host: default" ]] || fail "install web: first line $(head -n 1 "$tmp/out")"
expect_markers "install web" "web-default "

run install
require_ok install
expect_markers "install" "db-default web-default "

# The bare name goes through the PATH search.
run install db --ansible-bin ansible-playbook --ansible-verbose 1
require_ok install db
expect_markers "install db" "db-default "

# A second host (the same sshd under another inventory name) chosen by --target.
run hosts add second "127.0.0.1:$SSHD_PORT" "$SSHD_USER"
require_ok hosts add
run install --target second web
require_ok install --target second web
[[ "$(head -n 1 "$tmp/out")" == "[info] Target Host: second" ]] || fail "--target: first line $(head -n 1 "$tmp/out")"
expect_markers "install --target second web" "web-second "

# A dry run: --check changes nothing on the target and succeeds; --diff
# adds what a template task would change.
run role create conf
require_ok role create conf
mkdir -p roles/conf/templates
printf 'greeting={{ inventory_hostname }}\n' >roles/conf/templates/conf.txt.j2
cat >roles/conf/tasks/install.yml <<-YAML
	# vi: set tabstop=2 shiftwidth=2 expandtab :
	---
	- name: write the configuration
	  ansible.builtin.template:
	    src: conf.txt.j2
	    dest: "$markers/conf-{{ inventory_hostname }}"
YAML
run install --check
require_ok install --check
expect_markers "install --check" ""
run install conf --check --diff
require_ok install conf --check --diff
grep -qx '+greeting=default' "$tmp/out" || fail "install --check --diff: no diff of the template in: $(cat "$tmp/out")"
expect_markers "install conf --check --diff" ""
run install conf
require_ok install conf
grep -q '^+greeting' "$tmp/out" && fail "install conf: a diff without --diff"
printf 'changed by hand\n' >"$markers/conf-default"
run install conf --diff --check
require_ok install conf --diff --check
grep -qx -- '-changed by hand' "$tmp/out" || fail "install --diff --check: the old line is not shown: $(cat "$tmp/out")"
[[ "$(cat "$markers/conf-default")" == "changed by hand" ]] || fail "install --check changed the file on the target"
expect_markers "install conf --check --diff over a changed file" "conf-default "

# A limit that names no host would let ansible-playbook run on every host
# of the inventory: ansible-playbook --list-hosts shows it, and install
# refuses such a target before anything starts.
cat >"$tmp/list-hosts" <<-SH
	#!/bin/sh
	echo started >"$tmp/list-hosts.started"
	exec ansible-playbook --list-hosts "\$@"
SH
chmod +x "$tmp/list-hosts"
hosts_count() { grep -o 'hosts ([0-9]*)' "$tmp/out" | tr -d 'hosts ()'; }
status=0
ansible-playbook --list-hosts -i hosts.yml -l ' ' playbook.yml >"$tmp/out" 2>"$tmp/err" || status=$?
[[ $status == 0 && "$(hosts_count)" == 2 ]] || fail "ansible-playbook -l ' ' no longer lists every host: $(cat "$tmp/out" "$tmp/err")"
run install --ansible-bin "$tmp/list-hosts" --target second
require_ok install --list-hosts --target second
[[ "$(hosts_count)" == 1 ]] || fail "install --target second: $(cat "$tmp/out")"
rm -f "$tmp/list-hosts.started"
printf '' >default.host.txt
for target in "" " " "," ":" $'\n' " , :"; do
	run install --ansible-bin "$tmp/list-hosts" --target "$target"
	[[ $status == 1 ]] || fail "install --target '$target': status $status, expected 1"
	grep -q 'не называет ни одного хоста' "$tmp/out" || fail "install --target '$target': $(cat "$tmp/out")"
	[[ -e "$tmp/list-hosts.started" ]] && fail "install --target '$target' started ansible-playbook"
done
run hosts set-default " "
[[ $status == 1 ]] || fail "hosts set-default ' ': status $status, expected 1"
printf 'default' >default.host.txt

# A failing task: ansible-playbook ends with status 2, tamrosk with 1.
run role create broken
require_ok role create broken
cat >roles/broken/tasks/install.yml <<-YAML
	# vi: set tabstop=2 shiftwidth=2 expandtab :
	---
	- name: fail on purpose
	  ansible.builtin.fail:
	    msg: deliberate failure
YAML
run install broken
[[ $status == 1 ]] || fail "install broken: status $status, expected 1"
[[ "$(tail -n 1 "$tmp/out")" == "exit status 2" ]] || fail "install broken: last line of stdout: $(tail -n 1 "$tmp/out")"
[[ "$(head -n 1 "$tmp/err")" == "Error: exit status 2" ]] || fail "install broken: first line of stderr: $(head -n 1 "$tmp/err")"
grep -q 'deliberate failure' "$tmp/out" || fail "install broken: ansible's own report is missing from stdout"
expect_markers "install broken" ""

# A host that cannot be reached is ansible's failure (status 4), passed on.
run hosts add nowhere "127.0.0.1:1" "$SSHD_USER"
require_ok hosts add nowhere
run install --target nowhere web
[[ $status == 1 ]] || fail "install --target nowhere: status $status, expected 1"
[[ "$(tail -n 1 "$tmp/out")" == "exit status 4" ]] || fail "install --target nowhere: last line: $(tail -n 1 "$tmp/out")"

if ((failures > 0)); then
	echo "$failures check(s) failed" >&2
	exit 1
fi
echo "install over ssh: all checks passed"
