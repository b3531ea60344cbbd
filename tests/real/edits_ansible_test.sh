#!/bin/bash
# Edits of operators' own files, read back by the real Ansible: for each
# inventory and playbook of real-world shape in fixtures/ (as written, with
# CRLF line ends, and without a final line feed), `hosts add` and
# `role create` change only what they add (ansible-inventory and
# ansible-playbook see exactly the intended hosts and roles, the other
# lines stay), and `hosts remove` / `role remove` of the same name give
# back the file byte for byte.
#   bash edits_ansible_test.sh <path-to-tamrosk> <source-dir>
set -uo pipefail
# Ansible refuses a standard input that another process made non-blocking;
# nothing here reads it.
exec </dev/null

bin=$1
fixtures=$2/tests/real/fixtures

# shellcheck source-path=SCRIPTDIR source=lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/check.sh"

for tool in ansible-inventory ansible-playbook python3; do
	command -v "$tool" >/dev/null || {
		echo "FAIL: $tool is not installed" >&2
		exit 1
	}
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ANSIBLE_LOCAL_TEMP=$work/.ansible-tmp ANSIBLE_HOME=$work/.ansible ANSIBLE_NOCOLOR=1

# A new $space with the directories given: a space to the commands, which
# refuse a directory without hosts.yml and playbook.yml, so both are there,
# empty, until a case writes the document it is about.
new_space() {
	rm -rf "$space" && mkdir -p "$space" "$@" && : >"$space/hosts.yml" && : >"$space/playbook.yml"
}

# ansible-inventory --list of $1 into $2; on failure its own words go to
# standard error, so that a failed run says why.
list_inventory() {
	ansible-inventory -i "$1" --list >"$2" 2>"$work/ansible.err" && return 0
	cat "$work/ansible.err" >&2
	return 1
}

# variants FILE: writes the three forms of FILE into $work/variants/.
variants() {
	rm -rf "$work/variants" && mkdir "$work/variants"
	cp "$1" "$work/variants/lf"
	sed 's/$/\r/' "$1" >"$work/variants/crlf"
	printf '%s' "$(cat "$1")" >"$work/variants/nofinal"
}

# inserted_only BEFORE AFTER: AFTER is BEFORE with one run of lines added.
inserted_only() {
	python3 - "$1" "$2" <<'PY'
import sys
a = open(sys.argv[1], 'rb').read().splitlines()
b = open(sys.argv[2], 'rb').read().splitlines()
head = 0
while head < len(a) and a[head] == b[head]:
    head += 1
tail = 0
while tail < len(a) - head and a[-1 - tail] == b[-1 - tail]:
    tail += 1
sys.exit(0 if head + tail == len(a) and len(b) > len(a) else 1)
PY
}

# inventory_diff BEFORE.json AFTER.json ADDED REMOVED [UPDATED]: the hosts,
# host variables and groups of AFTER are those of BEFORE with ADDED (a new
# host in ungrouped), without REMOVED (gone from every group), and with
# UPDATED's four fields set (its other variables and groups kept). Each of
# the three may be empty. The four fields are those the test gives.
inventory_diff() {
	python3 - "$@" <<'PY'
import json, sys
before, after = (json.load(open(p)) for p in sys.argv[1:3])
added, removed = sys.argv[3], sys.argv[4]
updated = sys.argv[5] if len(sys.argv) > 5 else ""
fields = {"ansible_host": "10.0.0.9", "ansible_port": 2222, "ansible_user": "deploy",
          "ansible_python_interpreter": "/usr/bin/python3"}
want = dict(before["_meta"]["hostvars"])
want.pop(removed, None)
if updated:
    want[updated] = dict(want[updated], **fields)
if added:
    want[added] = fields
got = after["_meta"]["hostvars"]
if added and got.get(added) is not None:
    got = dict(got)
    got[added] = {k: v for k, v in got[added].items() if k in fields}
if got != want:
    sys.exit("host variables:\n%r\n%r" % (want, got))
def groups(inv, skip):
    # A group left without hosts is not listed by ansible-inventory.
    out = {g: sorted(h for h in v.get("hosts", []) if h != skip)
           for g, v in inv.items() if g != "_meta"}
    return {g: h for g, h in out.items() if h}
if groups(before, removed) != groups(after, added):
    sys.exit("groups:\n%r\n%r" % (groups(before, removed), groups(after, added)))
if added and added not in after["ungrouped"]["hosts"]:
    sys.exit("added host not in ungrouped")
PY
}

for fixture in "$fixtures"/*.hosts.yml; do
	variants "$fixture"
	for form in lf crlf nofinal; do
		what="$(basename "$fixture") ($form)"
		space=$work/space
		new_space "$space/vars"
		cp "$work/variants/$form" "$space/hosts.yml"
		"$bin" --verbose 0 --workdir "$space" hosts add x 10.0.0.9:2222 deploy || fail "$what: hosts add"
		# A flow table gets its entry inside its line.
		[[ $fixture == *flow* ]] || inserted_only "$work/variants/$form" "$space/hosts.yml" ||
			fail "$what: hosts add changed more than its lines"
		cp "$space/hosts.yml" "$work/added.yml"
		"$bin" --verbose 0 --workdir "$space" hosts remove x || fail "$what: hosts remove"
		cmp -s "$work/variants/$form" "$space/hosts.yml" || fail "$what: add then remove did not give back the file"
		# Line ends do not change what Ansible reads: it reads one form
		# (each run of it costs seconds).
		[[ $form == lf ]] || continue
		list_inventory "$space/hosts.yml" "$work/before.json" ||
			fail "$what: ansible-inventory on the fixture"
		list_inventory "$work/added.yml" "$work/after.json" ||
			fail "$what: ansible-inventory after hosts add"
		inventory_diff "$work/before.json" "$work/after.json" x "" || fail "$what: hosts after hosts add"

		# Removing a host the operator wrote: only it goes.
		first=$(python3 -c 'import json,sys; print(sorted(json.load(open(sys.argv[1]))["ungrouped"]["hosts"])[0])' \
			"$work/before.json")
		touch "$space/vars/$first.vars.yml"
		"$bin" --verbose 0 --workdir "$space" hosts remove "$first" || fail "$what: hosts remove $first"
		list_inventory "$space/hosts.yml" "$work/after.json" ||
			fail "$what: ansible-inventory after hosts remove $first"
		inventory_diff "$work/before.json" "$work/after.json" "" "$first" || fail "$what: hosts after removing $first"
	done
done

# Hosts that stand in groups: updated where they are defined, removed from
# every group, never defined twice.
space=$work/space
new_space "$space/vars"
cp "$fixtures/groups.hosts.yml" "$space/hosts.yml"
list_inventory "$space/hosts.yml" "$work/before.json" || fail "groups: ansible-inventory"
"$bin" --verbose 0 --workdir "$space" hosts add web1 10.0.0.9:2222 deploy || fail "groups: hosts add web1"
list_inventory "$space/hosts.yml" "$work/after.json" || fail "groups: ansible-inventory after add"
inventory_diff "$work/before.json" "$work/after.json" "" "" web1 || fail "groups: web1 after hosts add"
cp "$space/hosts.yml" "$work/updated.yml"
touch "$space/vars/db1.vars.yml"
"$bin" --verbose 0 --workdir "$space" hosts remove db1 || fail "groups: hosts remove db1"
list_inventory "$work/updated.yml" "$work/before.json" || fail "groups: ansible-inventory"
list_inventory "$space/hosts.yml" "$work/after.json" || fail "groups: ansible-inventory after remove"
inventory_diff "$work/before.json" "$work/after.json" "" db1 || fail "groups: db1 after hosts remove"

for fixture in "$fixtures"/*.playbook.yml; do
	variants "$fixture"
	for form in lf crlf nofinal; do
		what="$(basename "$fixture") ($form)"
		space=$work/space
		new_space "$space/roles"
		printf -- '- hosts: all\n  gather_facts: false\n  tasks: []\n' >"$space/base.yml"
		for role in common web app; do
			mkdir -p "$space/roles/$role/tasks"
			echo "- ansible.builtin.debug: {msg: $role}" >"$space/roles/$role/tasks/main.yml"
		done
		cp "$work/variants/$form" "$space/playbook.yml"
		"$bin" --verbose 0 --workdir "$space" role create newrole || fail "$what: role create"
		[[ $fixture == *flow* ]] || inserted_only "$work/variants/$form" "$space/playbook.yml" ||
			fail "$what: role create changed more than its lines"
		if [[ $form == lf ]]; then
			# The new role's one task is the include of its install tasks.
			tasks=$(cd "$space" && ansible-playbook -i localhost, --list-tasks playbook.yml 2>&1) ||
				fail "$what: ansible-playbook --list-tasks after role create: $tasks"
			[[ $tasks == *"newrole : "* || $tasks == *include_tasks* ]] ||
				fail "$what: the new role's tasks are not in the play: $tasks"
		fi
		"$bin" --verbose 0 --workdir "$space" role remove newrole || fail "$what: role remove"
		cmp -s "$work/variants/$form" "$space/playbook.yml" || fail "$what: create then remove did not give back the file"
	done
done

# Inventories without content, emptied collections the operator wrote, an
# empty root: each read by ansible-inventory before and after `hosts add`,
# and after `hosts remove` of the same host as before it (byte for byte
# where the operator's lines can come back).
# shape_hosts WHAT TEXT ROUNDTRIP [BASELINE]: BASELINE, when given, is a
# text that Ansible reads as TEXT means it (Ansible takes a lone "{}" for
# a host name of its INI format).
shape_hosts() {
	local what=$1 text=$2 roundtrip=$3 baseline=${4-$2}
	space=$work/space
	new_space "$space/vars"
	printf '%s' "$baseline" >"$work/baseline.yml"
	list_inventory "$work/baseline.yml" "$work/before.json" ||
		fail "$what: ansible-inventory on the shape"
	printf '%s' "$text" >"$space/hosts.yml"
	cp "$space/hosts.yml" "$work/shape.yml"
	"$bin" --verbose 0 --workdir "$space" hosts add x 10.0.0.9:2222 deploy || fail "$what: hosts add"
	list_inventory "$space/hosts.yml" "$work/after.json" ||
		fail "$what: ansible-inventory after hosts add"
	inventory_diff "$work/before.json" "$work/after.json" x "" || fail "$what: hosts after hosts add"
	"$bin" --verbose 0 --workdir "$space" hosts remove x || fail "$what: hosts remove"
	list_inventory "$space/hosts.yml" "$work/after.json" ||
		fail "$what: ansible-inventory after hosts remove"
	inventory_diff "$work/before.json" "$work/after.json" "" "" || fail "$what: hosts after hosts remove"
	if [[ $roundtrip == yes ]]; then
		cmp -s "$work/shape.yml" "$space/hosts.yml" || fail "$what: add then remove did not give back the file"
	fi
}
shape_hosts "{}" $'{}\n' no $'# nothing\n'
shape_hosts "{} with comments" $'# lab\n{}  # none yet\n' no $'# nothing\n'
shape_hosts "comments only" $'# lab hosts\n\n# none yet\n' no
shape_hosts "--- only" $'---\n' no
shape_hosts "ended by ..." $'# lab\n---\n# later\n...\n' no
shape_hosts "CRLF comments without a final line feed" $'# lab\r\n---' no
shape_hosts "a commented ungrouped beside a group" $'# lab\nungrouped:  # hand-made hosts go here\nweb:\n  hosts:\n    w1:\n' yes
shape_hosts "a commented null host table" $'ungrouped:\n  hosts:  # c\nweb:\n  hosts:\n    w1:\n' yes
shape_hosts "a commented empty flow table" $'ungrouped:\n  hosts: {}   # none yet\nweb:\n  hosts:\n    w1:\n' yes

# The last host of a group under a commented key: the group stays, its
# table a null Ansible reads as empty.
space=$work/space
new_space "$space/vars"
printf 'web:  # front\n  hosts:  # c\n    w1:\n      ansible_port: 1\ndb:\n  hosts:\n    d1:\n' >"$space/hosts.yml"
touch "$space/vars/w1.vars.yml"
list_inventory "$space/hosts.yml" "$work/before.json" || fail "emptied group: ansible-inventory"
"$bin" --verbose 0 --workdir "$space" hosts remove w1 || fail "emptied group: hosts remove w1"
expect "emptied group: the file" $'web:  # front\n  hosts:  # c\ndb:\n  hosts:\n    d1:' "$(cat "$space/hosts.yml")"
list_inventory "$space/hosts.yml" "$work/after.json" ||
	fail "emptied group: ansible-inventory after hosts remove"
inventory_diff "$work/before.json" "$work/after.json" "" w1 || fail "emptied group: hosts after hosts remove"

# A host table shared through an anchor: refused, the file as it was, and
# Ansible reads what it read before.
printf 'ungrouped: {hosts: &h {a: {ansible_host: 10.0.0.1}}}\nweb: {hosts: *h}\n' >"$space/hosts.yml"
cp "$space/hosts.yml" "$work/shape.yml"
if "$bin" --verbose 0 --workdir "$space" hosts add b 10.0.0.2 >/dev/null 2>&1; then
	fail "shared table: hosts add b succeeded"
fi
cmp -s "$work/shape.yml" "$space/hosts.yml" || fail "shared table: the file changed"

# Playbook shapes: checked by ansible-playbook --syntax-check after every
# role edit, and given back byte for byte where the operator's lines can.
# shape_play WHAT TEXT ROUNDTRIP
shape_play() {
	local what=$1 text=$2 roundtrip=$3 out
	space=$work/space
	new_space "$space/roles"
	printf '%s' "$text" >"$space/playbook.yml"
	cp "$space/playbook.yml" "$work/shape.yml"
	"$bin" --verbose 0 --workdir "$space" role create newrole || fail "$what: role create"
	out=$(cd "$space" && ansible-playbook -i localhost, --list-tasks playbook.yml 2>&1) ||
		fail "$what: ansible-playbook --list-tasks after role create: $out"
	[[ $out == *include_tasks* ]] || fail "$what: the new role's tasks are not in the play: $out"
	"$bin" --verbose 0 --workdir "$space" role remove newrole || fail "$what: role remove"
	out=$(cd "$space" && ansible-playbook -i localhost, --syntax-check playbook.yml 2>&1) ||
		fail "$what: ansible-playbook --syntax-check after role remove: $out"
	if [[ $roundtrip == yes ]]; then
		cmp -s "$work/shape.yml" "$space/playbook.yml" || fail "$what: create then remove did not give back the file"
	fi
}
shape_play "a commented empty flow list" $'- hosts: all\n  become: false\n  roles: [] # none yet\n' yes
shape_play "a commented null list" $'- hosts: all\n  become: false\n  roles:   # none yet\n' yes
shape_play "a play that names its hosts in flow" $'- {hosts: all}\n' no

# An empty play gets its roles key; Ansible then reads the role list from
# it (the play still lacks hosts, as it did before).
new_space "$space/roles"
printf -- '# site\n- {}\n' >"$space/playbook.yml"
"$bin" --verbose 0 --workdir "$space" role create newrole || fail "empty play: role create"
python3 -c 'import sys, yaml; sys.exit(yaml.safe_load(open(sys.argv[1])) != [{"roles": ["newrole"]}])' \
	"$space/playbook.yml" || fail "empty play: the play read is not [{roles: [newrole]}]"
out=$(cd "$space" && ansible-playbook -i localhost, --syntax-check playbook.yml 2>&1)
[[ $out == *"the field 'hosts' is required"* ]] || fail "empty play: ansible-playbook says other than before: $out"

# A role list shared through an anchor: refused, nothing written, no role
# directory left, and the playbook still passes the syntax check.
new_space "$space/roles/a/tasks" "$space/roles/b/tasks"
echo '- ansible.builtin.debug: {msg: a}' >"$space/roles/a/tasks/main.yml"
echo '- ansible.builtin.debug: {msg: b}' >"$space/roles/b/tasks/main.yml"
printf -- '- hosts: web\n  roles: &r [a, b]\n- hosts: db\n  roles: *r\n' >"$space/playbook.yml"
cp "$space/playbook.yml" "$work/shape.yml"
if "$bin" --verbose 0 --workdir "$space" role create zz >/dev/null 2>&1; then
	fail "shared list: role create zz succeeded"
fi
cmp -s "$work/shape.yml" "$space/playbook.yml" || fail "shared list: the playbook changed"
[[ ! -e $space/roles/zz ]] || fail "shared list: roles/zz left behind"
out=$(cd "$space" && ansible-playbook -i localhost, --syntax-check playbook.yml 2>&1) ||
	fail "shared list: ansible-playbook --syntax-check: $out"

exit $((failures > 0))
