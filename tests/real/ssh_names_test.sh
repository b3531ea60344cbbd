#!/bin/bash
# The address, port and user Ansible connects with, held against what
# `tamrosk hosts list` shows and what `tamrosk hosts add` writes. Each space
# of the table sets them under the older names (ansible_ssh_host,
# ansible_ssh_port, ansible_ssh_user) and the newer ones at different
# levels: all's vars, group_vars/, host_vars/, a host's own; an older name
# set to null, one set to the empty text, only newer names. The judge is
# `ansible HOST -m ping -vvv`: its "ESTABLISH SSH CONNECTION FOR USER:" line
# and the ssh command's "-o Port=". Nothing listens at the loopback
# addresses used; the connection fails after that line is printed.
# Usage: ssh_names_test.sh <path-to-tamrosk> <source-dir>
set -euo pipefail
# Ansible refuses a standard input that another process made non-blocking.
exec </dev/null

tamrosk=$(realpath "$1")
command -v ansible >/dev/null || {
	echo "missing ansible (scripts/install-deps.sh test installs it)" >&2
	exit 1
}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tamrosk-ssh-names.XXXXXX")
trap 'rm -rf -- "$tmp"' EXIT

printf '[defaults]\n' >"$tmp/ansible.cfg"
export ANSIBLE_CONFIG=$tmp/ansible.cfg
export ANSIBLE_HOME=$tmp/ansible-home
export ANSIBLE_LOCAL_TEMP=$tmp/ansible-local
export ANSIBLE_SSH_CONTROL_PATH_DIR=$tmp/ansible-cp
export ANSIBLE_SSH_ARGS="-F /dev/null -o ControlMaster=no -o UserKnownHostsFile=/dev/null"
export ANSIBLE_HOST_KEY_CHECKING=False
export ANSIBLE_NOCOLOR=1
export ANSIBLE_RETRY_FILES_ENABLED=False

# shellcheck source-path=SCRIPTDIR source=lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/check.sh"

# space NAME: a fresh space directory $tmp/NAME, made the current one.
space() {
	mkdir -p "$tmp/$1/vars"
	cd "$tmp/$1"
	: >playbook.yml
	printf 'none' >default.host.txt
}

# used HOST: what Ansible connects to HOST with, as "ADDR:PORT (USER)": port
# 0 when Ansible passes none to ssh, an empty user for None.
used() {
	local out line addr user port
	out=$(timeout 120 ansible "$1" -i hosts.yml -m ping -vvv -T 2 2>&1 || true)
	line=$(grep -m1 'ESTABLISH SSH CONNECTION FOR USER:' <<<"$out" || true)
	if [[ -z $line ]]; then
		echo "no connection line for $1: $out"
		return
	fi
	addr=${line#<}
	addr=${addr%%>*}
	user=${line#*FOR USER: }
	[[ $user == None ]] && user=
	port=$(grep -m1 -o -- '-o Port=[0-9]*' <<<"$out" | cut -d= -f2 || true)
	printf '%s:%s (%s)' "$addr" "${port:-0}" "$user"
}

# listed HOST: what `hosts list` shows for HOST, in the form of used.
listed() {
	local line rest user
	while IFS= read -r line; do
		if [[ $line == " - $1 ["* ]]; then
			rest=${line#" - $1 ["}
			user=${rest#*"] ("}
			printf '%s (%s)' "${rest%%"] ("*}" "${user%")"*}"
			return
		fi
	done < <("$tamrosk" hosts list)
	echo "no line for $1"
}

# agree CASE HOST [EXPECTED]: the list and the run agree on HOST (and are
# EXPECTED, when given).
agree() {
	local shown run
	shown=$(listed "$2")
	run=$(used "$2")
	expect "$1: hosts list shows what ansible uses for $2" "$run" "$shown"
	[[ $# -lt 3 ]] || expect "$1: ansible uses for $2" "$3" "$run"
}

# added CASE: hosts add of an existing host (h1) and of a new one (h9)
# succeeds, and Ansible then connects with what was given, as the list shows.
added() {
	local status=0
	"$tamrosk" hosts add h1 127.0.0.9:2222 deploy >/dev/null 2>&1 || status=$?
	expect "$1: hosts add h1 exits" 0 "$status"
	agree "$1 after hosts add" h1 "127.0.0.9:2222 (deploy)"
	status=0
	"$tamrosk" hosts add h9 127.0.0.19:2299 deploy >/dev/null 2>&1 || status=$?
	expect "$1: hosts add h9 exits" 0 "$status"
	agree "$1 after hosts add" h9 "127.0.0.19:2299 (deploy)"
}

# Older names in all's vars beat every newer name, the host's own too.
space all_vars_older
cat >hosts.yml <<'YAML'
all:
  vars:
    ansible_ssh_host: 127.0.0.5
    ansible_ssh_port: 2201
    ansible_ssh_user: olduser
  hosts:
    h1:
      ansible_host: 127.0.0.6
      ansible_port: 2202
      ansible_user: newuser
ungrouped:
  hosts:
    h2:
YAML
agree all_vars_older h1 "127.0.0.5:2201 (olduser)"
agree all_vars_older h2 "127.0.0.5:2201 (olduser)"
added all_vars_older

# Older names in group_vars/ beat newer ones written on the host in hosts.yml.
space group_vars_older
mkdir group_vars
cat >hosts.yml <<'YAML'
web:
  hosts:
    h1:
      ansible_host: 127.0.0.6
      ansible_user: newuser
    h2:
YAML
printf 'ansible_ssh_user: olduser\nansible_ssh_port: 2204\n' >group_vars/all.yml
printf 'ansible_ssh_host: 127.0.0.7\n' >group_vars/web.yml
agree group_vars_older h1 "127.0.0.7:2204 (olduser)"
agree group_vars_older h2 "127.0.0.7:2204 (olduser)"
added group_vars_older

# An older address or port set to null counts as unset: the newer name
# decides. A null older user wins all the same, as no user (ssh's own).
space null_older
mkdir group_vars host_vars
cat >hosts.yml <<'YAML'
all:
  vars:
    ansible_ssh_host: 127.0.0.5
    ansible_ssh_user: null
  hosts:
    h1:
      ansible_ssh_host: null
      ansible_host: 127.0.0.7
      ansible_user: newuser
    h2:
      ansible_ssh_user: ~
YAML
printf 'ansible_ssh_port: 2209\n' >group_vars/all.yml
printf 'ansible_ssh_port: null\nansible_port: 2205\n' >host_vars/h2.yml
agree null_older h1 "127.0.0.7:2209 ()"
agree null_older h2 "127.0.0.5:2205 ()"
added null_older

# An older name set to the empty text is a value: it wins.
space empty_older
cat >hosts.yml <<'YAML'
all:
  vars:
    ansible_user: newuser
  hosts:
    h1:
      ansible_host: 127.0.0.8
      ansible_ssh_user: ""
    h2:
      ansible_host: 127.0.0.10
YAML
agree empty_older h1 "127.0.0.8:0 ()"
agree empty_older h2 "127.0.0.10:0 (newuser)"
added empty_older

# Only the newer names, in group_vars/ and host_vars/; a host with none
# connects to its inventory name.
space newer_only
mkdir group_vars host_vars
cat >hosts.yml <<'YAML'
ungrouped:
  hosts:
    127.0.0.11:
    h1:
      ansible_host: 127.0.0.12
      ansible_port: 2206
YAML
printf 'ansible_user: gvuser\n' >group_vars/all.yml
printf 'ansible_port: 2207\n' >host_vars/h1.yml
agree newer_only 127.0.0.11 "127.0.0.11:0 (gvuser)"
agree newer_only h1 "127.0.0.12:2207 (gvuser)"
# host_vars/ overrides what hosts.yml would hold: refused, nothing written.
cp hosts.yml hosts.before
status=0
out=$("$tamrosk" hosts add h1 127.0.0.9:2222 deploy 2>/dev/null) || status=$?
expect "newer_only: hosts add h1 refused" 1 "$status"
expect "newer_only: the refusal names the variable" \
	'Ansible не возьмёт порт хоста "h1" из hosts.yml: его перекрывает переменная ansible_port в host_vars/h1.yml:1; поправьте или уберите её там' \
	"$out"
expect "newer_only: hosts.yml unchanged" "$(cat hosts.before)" "$(cat hosts.yml)"
agree newer_only h1 "127.0.0.12:2207 (gvuser)"
# An older name there overrides both names in hosts.yml: refused as well.
printf 'ansible_ssh_host: 127.0.0.13\n' >host_vars/h9.yml
status=0
out=$("$tamrosk" hosts add h9 127.0.0.19 2>/dev/null) || status=$?
expect "newer_only: hosts add h9 refused" 1 "$status"
expect "newer_only: the refusal names the older variable" \
	'Ansible не возьмёт адрес хоста "h9" из hosts.yml: его перекрывает переменная ansible_ssh_host в host_vars/h9.yml:1; поправьте или уберите её там' \
	"$out"
expect "newer_only: hosts.yml unchanged" "$(cat hosts.before)" "$(cat hosts.yml)"
[[ ! -e vars/h9.vars.yml ]] || fail "newer_only: a refused add left vars/h9.vars.yml"

exit $((failures > 0))
