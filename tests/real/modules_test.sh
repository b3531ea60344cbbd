#!/bin/bash
# The three modules a new space carries in library/, run for real: directly
# with bash and an arguments file as Ansible writes it, qv.sethostname inside
# a private mount and UTS namespace (so the machine's own name and /etc/hosts
# stay untouched), and all of them under ansible-playbook in a space made by
# the program.
#   bash modules_test.sh <path-to-tamrosk> <source-dir>
set -uo pipefail
# Ansible refuses a standard input that another process made non-blocking;
# nothing here reads it.
exec </dev/null

bin=$1
src=$2
lib="$src/resources/scaffold"
self="${BASH_SOURCE[0]}"

# shellcheck source-path=SCRIPTDIR source=lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/check.sh"

# expect_file NAME EXPECTED PATH: the file holds exactly EXPECTED.
expect_file() {
	local actual=""
	IFS= read -r -d '' actual <"$3"
	expect "$1" "$2" "$actual"
}

# run_module MODULE ARGS: runs library MODULE with an arguments file holding
# ARGS; sets out (standard output, byte for byte), err and rc.
run_module() {
	printf '%s' "$2" >"$work/args"
	bash "$lib/$1.sh" "$work/args" >"$work/out" 2>"$work/err"
	rc=$?
	out=""
	IFS= read -r -d '' out <"$work/out"
	err=$(<"$work/err")
}

# expect_failure NAME: the last module run failed and printed no result.
expect_failure() {
	if ((rc == 0)); then
		fail "$1: exit status 0"
	fi
	expect "$1: no result" "" "$out"
	if [[ -z $err ]]; then
		fail "$1: no message on standard error"
	fi
}

# ---------------------------------------------------------------------------
# qv.sethostname, run in a private namespace by the outer script (below).
sethostname_cases() {
	local hosts_src="$work/hosts" stubs="$work/stubs" log="$work/hostnamectl.log"
	mkdir -p "$stubs"
	# hostnamectl would ask systemd; the stub sets the namespace's own name.
	cat >"$stubs/hostnamectl" <<-'EOF'
		#!/bin/bash
		printf '%s\n' "$*" >>"$HOSTNAMECTL_LOG"
		[[ -z ${HOSTNAMECTL_FAIL:-} ]] || { echo "hostnamectl: refused" >&2; exit 1; }
		[[ $1 == set-hostname && $# == 2 ]] || exit 2
		hostname "$2"
	EOF
	chmod +x "$stubs/hostnamectl"
	export PATH="$stubs:$PATH" HOSTNAMECTL_LOG="$log"

	local original expected
	original=$(
		cat <<-'EOF'
			127.0.0.1	localhost
			127.0.1.1	old-name old-name.local
			# old-name in a comment stays
			::1 localhost ip6-localhost   # old-name stays here too

			10.0.0.5 other old-name-2 xold-name old-name
			192.0.2.1 old-name	old-name alias
		EOF
		printf .
	)
	original=${original%.}
	expected=${original//127.0.1.1	old-name /127.0.1.1	new-name }
	expected=${expected//xold-name old-name/xold-name new-name}
	expected=${expected//192.0.2.1 old-name	old-name/192.0.2.1 new-name	new-name}
	printf '%s' "$original" >"$hosts_src"
	mount --bind "$hosts_src" /etc/hosts || {
		fail "bind mount over /etc/hosts"
		return
	}
	hostname old-name

	# The wanted name is already set: nothing is called or written.
	: >"$log"
	run_module qv.sethostname "name=old-name "
	expect "sethostname unchanged: result" $'{ "changed": false }\n' "$out"
	expect "sethostname unchanged: status" 0 "$rc"
	expect "sethostname unchanged: hostnamectl" "" "$(<"$log")"
	expect_file "sethostname unchanged: /etc/hosts" "$original" /etc/hosts

	# hostnamectl fails: the module fails and /etc/hosts is not touched.
	HOSTNAMECTL_FAIL=1 run_module qv.sethostname "name=new-name "
	expect_failure "sethostname hostnamectl fails"
	expect_file "sethostname hostnamectl fails: /etc/hosts" "$original" /etc/hosts

	# A change: the name is set and /etc/hosts rewritten in place (a
	# bind-mounted file cannot be replaced by rename); comments, blank lines
	# and names that merely contain the old one survive.
	: >"$log"
	run_module qv.sethostname "name=new-name "
	expect "sethostname change: result" $'{ "changed": true }\n' "$out"
	expect "sethostname change: status" 0 "$rc"
	expect "sethostname change: stderr" "" "$err"
	expect "sethostname change: hostnamectl" "set-hostname new-name" "$(<"$log")"
	expect "sethostname change: hostname" new-name "$(hostname)"
	expect_file "sethostname change: /etc/hosts" "$expected" "$hosts_src"

	# A second run with the same name reports no change.
	: >"$log"
	run_module qv.sethostname "name=new-name "
	expect "sethostname again: result" $'{ "changed": false }\n' "$out"
	expect "sethostname again: hostnamectl" "" "$(<"$log")"
	expect_file "sethostname again: /etc/hosts" "$expected" "$hosts_src"

	# No name given.
	run_module qv.sethostname ""
	expect_failure "sethostname without name"
}

if [[ ${3:-} == --in-namespace ]]; then
	work=$4
	sethostname_cases
	exit "$((failures > 0))"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---------------------------------------------------------------------------
# The shape every module shares, and shellcheck's approval.
rule="#------------------------------------------------#"
dots="# . . . . . . . . . . . . . . . . . . . . . . . ."
section="## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##"
for m in qv.datetime qv.restore qv.sethostname; do
	mapfile -t lines <"$lib/$m.sh"
	n=${#lines[@]}
	expect "$m: shebang" "#!/bin/bash" "${lines[0]}"
	expect "$m: modeline" "# vi: set tabstop=4 shiftwidth=4 noexpandtab :" "${lines[1]}"
	expect "$m: opening rule" "$rule" "${lines[2]}"
	header=$(printf '%s\n' "${lines[@]:3}" | sed -n "/^$rule\$/q;p")
	grep -qxF -- "$dots" <<<"$header" || fail "$m: no dotted line in the header"
	grep -qE "^# +$m:" <<<"$header" || fail "$m: no example task in the header"
	grep -qxF -- "$section" "$lib/$m.sh" || fail "$m: no section line"
	# shellcheck disable=SC2016 # the literal line of the module
	expect "$m: strict mode after reading the arguments" 'set -euo pipefail' \
		"$(grep -xF -A1 'source "$1"' "$lib/$m.sh" | tail -n +2)"
	[[ ${lines[n - 1]} == 'echo "{ \"changed\": '* ]] || fail "$m: last line is not the result echo"
	! grep -qE '^ +[^ ]' "$lib/$m.sh" || fail "$m: indented with blanks, not tabs"
	if command -v shellcheck >/dev/null; then
		shellcheck "$lib/$m.sh" >&2 || fail "$m: shellcheck"
	else
		fail "shellcheck is not installed"
	fi
done

# ---------------------------------------------------------------------------
# qv.datetime
run_module qv.datetime ""
expect "datetime: status" 0 "$rc"
if ! [[ $out =~ ^'{ "changed": false, "datetime": "'[0-9]{4}(0[1-9]|1[0-2])(0[1-9]|[12][0-9]|3[01])_([01][0-9]|2[0-3])[0-5][0-9][0-9]{2}'" }'$'\n'$ ]]; then
	fail "datetime: result $(printf '%q' "$out")"
fi

# ---------------------------------------------------------------------------
# qv.restore
backups="$work/role/backups/inv"
mkdir -p "$backups"

# A date other than "latest" comes back as given; no directory is read
# (the role path does not exist).
run_module qv.restore "role_path=/nonexistent inventory=inv datetime=20240412_231753 "
expect "restore given: result" $'{ "changed": false, "inventory": "inv", "datetime": "20240412_231753" }\n' "$out"
expect "restore given: status" 0 "$rc"

# The newest entry wins, by time and not by name; dot entries are not listed.
touch -d '2024-01-01 10:00' "$backups/20240301_000000"
touch -d '2024-02-01 10:00' "$backups/20240201_000000"
touch -d '2023-12-01 10:00' "$backups/20231201_000000"
touch -d '2024-05-01 10:00' "$backups/.hidden"
run_module qv.restore "role_path=$work/role inventory=inv datetime=latest "
expect "restore latest: result" $'{ "changed": false, "inventory": "inv", "datetime": "20240201_000000" }\n' "$out"
expect "restore latest: status" 0 "$rc"

# An empty backup directory gives an empty date.
mkdir -p "$work/role/backups/empty"
run_module qv.restore "role_path=$work/role inventory=empty datetime=latest "
expect "restore latest empty: result" $'{ "changed": false, "inventory": "empty", "datetime": "" }\n' "$out"
expect "restore latest empty: status" 0 "$rc"

# Values that would break the JSON line are escaped.
run_module qv.restore "inventory='a\"b\\c'\$'\\t''d'\$'\\n''e' datetime='x/\"y\"'\$'\\r' "
expect "restore escaping: result" '{ "changed": false, "inventory": "a\"b\\c\u0009d\u000ae", "datetime": "x/\"y\"\u000d" }'$'\n' "$out"
expect "restore escaping: status" 0 "$rc"
mkdir -p "$work/role/backups/odd"
touch "$work/role/backups/odd/"'we"ird\name'
run_module qv.restore "role_path=$work/role inventory=odd datetime=latest "
expect "restore escaping latest: result" '{ "changed": false, "inventory": "odd", "datetime": "we\"ird\\name" }'$'\n' "$out"

# Many backups: the listing outgrows the pipe buffer, which must not make
# the module fail.
many="$work/role/backups/many"
mkdir -p "$many"
(cd "$many" && touch -d '2024-01-01 10:00' b{00001..20000})
touch -d '2024-06-01 10:00' "$many/20240601_100000"
run_module qv.restore "role_path=$work/role inventory=many datetime=latest "
expect "restore latest 20000: result" $'{ "changed": false, "inventory": "many", "datetime": "20240601_100000" }\n' "$out"
expect "restore latest 20000: status" 0 "$rc"

# Failures: a missing backup directory, a file in place of it, missing
# arguments.
run_module qv.restore "role_path=$work/role inventory=missing datetime=latest "
expect_failure "restore latest missing directory"
touch "$work/role/backups/plain-file"
run_module qv.restore "role_path=$work/role inventory=plain-file datetime=latest "
expect_failure "restore latest on a file"
run_module qv.restore "inventory=inv "
expect_failure "restore without datetime"
run_module qv.restore "datetime=20240412_231753 "
expect_failure "restore without inventory"
run_module qv.restore "inventory=inv datetime=latest "
expect_failure "restore latest without role_path"

# ---------------------------------------------------------------------------
# qv.sethostname in a private mount and UTS namespace.
if ((EUID != 0)); then
	echo "skip: qv.sethostname needs root for its namespace"
elif ! unshare -m -u --propagation private true 2>/dev/null; then
	fail "unshare: no private mount and UTS namespace"
else
	mkdir -p "$work/ns"
	unshare -m -u --propagation private bash "$self" "$bin" "$src" --in-namespace "$work/ns" ||
		fail "qv.sethostname cases (see above)"
fi

# ---------------------------------------------------------------------------
# Under ansible-playbook: a space made by the program, a role written by
# hand that calls the modules by their names, run on this machine.
ansible_cases() {
	local space="$work/ansible/demo" log="$work/ansible.log"
	mkdir -p "$work/ansible"
	if ! "$bin" --verbose 0 --workdir "$work/ansible" space create demo; then
		fail "tamrosk space create"
		return
	fi
	local m
	for m in qv.datetime qv.restore qv.sethostname; do
		cmp -s "$lib/$m.sh" "$space/library/$m.sh" || fail "library/$m.sh differs from the resource"
	done

	mkdir -p "$space/roles/probe/tasks" "$space/roles/probe/backups/inv"
	touch -d '2024-01-01 10:00' "$space/roles/probe/backups/inv/20240101_100000"
	touch -d '2024-03-01 10:00' "$space/roles/probe/backups/inv/20240301_100000"
	cat >"$space/roles/probe/tasks/main.yml" <<-'EOF'
		---
		- name: Current date and time
		  qv.datetime:
		  register: current_datetime
		- name: Latest backup
		  qv.restore:
		    role_path: "{{ role_path }}"
		    inventory: inv
		    datetime: latest
		  register: latest
		- name: A given backup
		  qv.restore:
		    inventory: 'in"v'
		    datetime: "20240412_231753"
		  register: given
		- name: Check the results
		  ansible.builtin.assert:
		    that:
		      - not current_datetime.changed
		      - current_datetime.datetime is match('^[0-9]{8}_[0-9]{6}$')
		      - not latest.changed
		      - not given.changed
		- name: Save the results
		  ansible.builtin.copy:
		    dest: "{{ result_file }}"
		    content: "{{ latest.inventory }} {{ latest.datetime }} {{ given.inventory }} {{ given.datetime }}\n"
	EOF
	# The space's own play (with its vars pre-task) and then the probe role.
	cat >"$space/probe.yml" <<-'EOF'
		---
		- import_playbook: playbook.yml
		- hosts: all
		  gather_facts: false
		  roles:
		    - probe
	EOF

	if ! (cd "$space" &&
		ANSIBLE_TRANSPORT=local ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 \
			ANSIBLE_LOCAL_TEMP="$work/ansible-tmp" ANSIBLE_REMOTE_TEMP="$work/ansible-tmp" \
			ansible-playbook -i hosts.yml -l default -e "result_file=$work/result.txt" probe.yml) >"$log" 2>&1; then
		fail "ansible-playbook"
		cat "$log" >&2
		return
	fi
	expect_file "ansible results" $'inv 20240301_100000 in"v 20240412_231753\n' "$work/result.txt"
}

if ! command -v ansible-playbook >/dev/null; then
	fail "ansible-playbook is not installed"
elif [[ ! -x $bin ]]; then
	fail "$bin is not built: the ansible-playbook part cannot run"
else
	ansible_cases
fi

if ((failures)); then
	echo "$failures check(s) failed" >&2
	exit 1
fi
