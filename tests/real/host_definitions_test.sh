#!/bin/bash
# Hosts defined more than once, judged by the real Ansible: for each shape
# (several groups at different depths, the model's table before and after a
# group, a key twice in one mapping), `hosts list` shows for every host the
# address, port and user that ansible-inventory gives it; after
# `hosts add h 10.0.0.9:2222 deploy` ansible-inventory gives h exactly
# those, with every other variable and group as before; after
# `hosts remove h` h is gone from every group and nothing else changed.
#   bash host_definitions_test.sh <path-to-tamrosk> <source-dir>
set -uo pipefail
# Ansible refuses a standard input that another process made non-blocking;
# nothing here reads it.
exec </dev/null

bin=$1

# shellcheck source-path=SCRIPTDIR source=lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/check.sh"

for tool in ansible-inventory python3; do
	command -v "$tool" >/dev/null || {
		echo "FAIL: $tool is not installed" >&2
		exit 1
	}
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ANSIBLE_LOCAL_TEMP=$work/.ansible-tmp ANSIBLE_HOME=$work/.ansible ANSIBLE_NOCOLOR=1

shapes=(
	# The address in a deeper group read later than the first definition.
	$'all:\n  children:\n    proxmox:\n      hosts:\n        pl1:\n        h:\n    lab:\n      children:\n        pve:\n          hosts:\n            h:\n              ansible_host: 192.168.1.10\n              ansible_port: 22\n'
	# Twice as a key of one table.
	$'web:\n  hosts:\n    h: {ansible_host: old, ansible_port: 1, ansible_become: true}\n    g: {ansible_host: 10.0.0.2}\n    h: {ansible_user: u, app: x}\n'
	# A field twice in one host.
	$'web:\n  hosts:\n    h:\n      ansible_port: 1\n      ansible_port: 2\n      ansible_host: a\n      ansible_host: b\n'
	# A child group twice under one parent.
	$'a:\n  children:\n    s:\n      hosts:\n        h: {ansible_host: old}\n        gone:\n    s:\n      hosts:\n        h: {ansible_user: u}\n'
	# all's own hosts before a group three levels down, and after it.
	$'all:\n  hosts:\n    h: {ansible_port: 1, ansible_host: a}\n  children:\n    deep:\n      children:\n        deeper:\n          hosts:\n            h: {ansible_port: 2, ansible_user: x}\n'
	$'all:\n  children:\n    deep:\n      children:\n        deeper:\n          hosts:\n            h: {ansible_port: 2, ansible_user: x}\n  hosts:\n    h: {ansible_port: 1, ansible_host: a}\n'
	# Children written before the group's own hosts.
	$'top:\n  children:\n    sub:\n      hosts:\n        h: {ansible_host: s}\n  hosts:\n    h: {ansible_host: t}\n    k:\n'
	# The model's table before a group, and after one.
	$'ungrouped:\n  hosts:\n    h:\n      ansible_host: a\n      ansible_port: 22\n    u1: {ansible_host: 10.0.0.3}\nweb:\n  hosts:\n    h: {ansible_port: 2}\n'
	$'web:\n  hosts:\n    h: {ansible_host: g, ansible_user: w}\nungrouped:\n  hosts:\n    h: {ansible_port: 1}\n    u1:\n'
	# Three top-level groups, each setting another field.
	$'web:\n  hosts:\n    h: {ansible_host: w}\ndb:\n  hosts:\n    h: {ansible_user: d}\n    pg: {ansible_port: 5432}\nmon:\n  hosts:\n    h: {ansible_host: m, ansible_port: 9}\n'
)

# list_matches LIST.txt INVENTORY.json: every host line of `hosts list`
# shows the address, port and user that Ansible gives that host.
list_matches() {
	python3 - "$1" "$2" <<'PY'
import json, re, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()[1:]
inventory = json.load(open(sys.argv[2]))
# A host without variables has no entry of its own.
hostvars = {h: {} for g, v in inventory.items() if g != "_meta" for h in v.get("hosts", [])}
hostvars.update(inventory["_meta"]["hostvars"])
shown = {}
for line in lines:
    m = re.fullmatch(r" - (\S+) \[(.*):(\d+)\] \((.*)\)( @\S+)?( \*)?", line)
    if not m:
        sys.exit("unexpected list line %r" % line)
    shown[m.group(1)] = (m.group(2), int(m.group(3)), m.group(4))
# What Ansible connects with: a non-null older name wins over the newer
# (a null older user wins too, as no user); the inventory name is the
# address where neither is set.
def used(v, older, newer, default, null_wins=False):
    if v.get(older) is not None or (null_wins and older in v):
        return v.get(older)
    return v.get(newer) if v.get(newer) is not None else default
seen = {name: (used(v, "ansible_ssh_host", "ansible_host", name),
               int(used(v, "ansible_ssh_port", "ansible_port", 0)),
               used(v, "ansible_ssh_user", "ansible_user", "", True) or "")
        for name, v in hostvars.items()}
if shown != seen:
    sys.exit("hosts list shows:\n%r\nansible-inventory gives:\n%r" % (shown, seen))
PY
}

# changed_only BEFORE.json AFTER.json MODE: after `hosts add` (MODE add) h
# has the four given fields and everything else is as before; after
# `hosts remove` (MODE remove) h is gone and everything else is as before.
changed_only() {
	python3 - "$@" <<'PY'
import json, sys
before, after = (json.load(open(p)) for p in sys.argv[1:3])
mode = sys.argv[3]
fields = {"ansible_host": "10.0.0.9", "ansible_port": 2222, "ansible_user": "deploy",
          "ansible_python_interpreter": "/usr/bin/python3"}
want = dict(before["_meta"]["hostvars"])
if mode == "add":
    want["h"] = dict(want.get("h", {}), **fields)
else:
    want.pop("h", None)
got = after["_meta"]["hostvars"]
if got != want:
    sys.exit("host variables:\n%r\n%r" % (want, got))
def groups(inv, skip):
    out = {g: sorted(x for x in v.get("hosts", []) if x != skip) for g, v in inv.items() if g != "_meta"}
    return {g: x for g, x in out.items() if x}
skip = "h" if mode == "remove" else ""
if groups(before, skip) != groups(after, ""):
    sys.exit("groups:\n%r\n%r" % (groups(before, skip), groups(after, "")))
PY
}

n=0
for shape in "${shapes[@]}"; do
	n=$((n + 1))
	what="shape $n"
	space=$work/space
	rm -rf "$space" && mkdir -p "$space/vars"
	printf '%s' "$shape" >"$space/hosts.yml"
	: >"$space/playbook.yml" # the commands refuse a directory that is no space
	printf 'none' >"$space/default.host.txt"
	ansible-inventory -i "$space/hosts.yml" --list >"$work/before.json" 2>/dev/null || {
		fail "$what: ansible-inventory on the shape"
		continue
	}
	"$bin" --workdir "$space" hosts list >"$work/list.txt" || fail "$what: hosts list"
	list_matches "$work/list.txt" "$work/before.json" || fail "$what: hosts list before the change"

	"$bin" --verbose 0 --workdir "$space" hosts add h 10.0.0.9:2222 deploy || fail "$what: hosts add"
	host=$(ansible-inventory -i "$space/hosts.yml" --host h 2>/dev/null) || fail "$what: ansible-inventory --host h"
	got=$(python3 -c 'import json,sys; v=json.loads(sys.argv[1]); print(v.get("ansible_host"), v.get("ansible_port"), v.get("ansible_user"), v.get("ansible_python_interpreter"))' "$host")
	expect "$what: what Ansible reads of h after hosts add" "10.0.0.9 2222 deploy /usr/bin/python3" "$got"
	ansible-inventory -i "$space/hosts.yml" --list >"$work/after.json" 2>/dev/null || fail "$what: ansible-inventory after add"
	changed_only "$work/before.json" "$work/after.json" add || fail "$what: the inventory after hosts add"
	"$bin" --workdir "$space" hosts list >"$work/list.txt" || fail "$what: hosts list after add"
	list_matches "$work/list.txt" "$work/after.json" || fail "$what: hosts list after the change"

	"$bin" --verbose 0 --workdir "$space" hosts remove h || fail "$what: hosts remove"
	cp "$work/after.json" "$work/before.json"
	ansible-inventory -i "$space/hosts.yml" --list >"$work/after.json" 2>/dev/null || fail "$what: ansible-inventory after remove"
	changed_only "$work/before.json" "$work/after.json" remove || fail "$what: the inventory after hosts remove"
done

exit $((failures > 0))
