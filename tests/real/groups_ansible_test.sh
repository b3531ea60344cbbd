#!/bin/bash
# Group memberships edited by the tool, judged by the real Ansible: for each
# inventory shape, `ansible-inventory --list` before and after each edit
# (--export: variables where they are set) must differ in exactly the memberships asked for and in the fields set.
#   - `hosts add x 10.0.0.9:2222 deploy --group G,fresh`: a new host in an
#     existing group and a new one, its fields in G;
#   - `hosts add h ... --group J`: a host that stands already joins J, its
#     fields changed where they stand;
#   - `hosts remove h --group L`: h leaves L only, its variables as before;
#   - `hosts list --group G` lists the hosts Ansible counts in G;
#   - `hosts add x ... --group G` then `hosts remove x` gives back the file
#     byte for byte.
#   bash groups_ansible_test.sh <path-to-tamrosk> <source-dir>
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

# Each shape: the inventory, then (after "|") the existing group G, the
# host h, a group L that h leaves and a group J that h joins.
shapes=(
	# Groups at the top level.
	$'web:\n  hosts:\n    web1:\n    h:\n    web3: {ansible_host: 10.0.0.3}\n  vars: {tier: front}\ndb:\n  hosts:\n    h: {ansible_host: d, app: 1}\n|web|h|db|newg'
	# Groups under all.children, a host in two of them with its fields in one.
	$'all:\n  vars:\n    ansible_user: ops\n  children:\n    web:\n      hosts:\n        h:\n          ansible_host: 10.0.0.1\n          ansible_port: 2200\n        web2:\n    db:\n      hosts:\n        h:\n        db1:\n    mon:\n      hosts:\n        m1:\n|mon|h|web|mon'
	# Nested three deep; the group is named first as a bare reference.
	$'all:\n  children:\n    eu:\n      children:\n        de:\n          children:\n            fra:\n              hosts:\n                h: {ansible_user: u}\n                f2:\n          hosts:\n            h: {ansible_port: 5}\n    fra:\n|fra|h|fra|eu'
	# A group with vars and no hosts.
	$'web:\n  vars:\n    http_port: 80\nungrouped:\n  hosts:\n    h:\n      ansible_host: 10.0.0.7\n      note: kept\ndb:\n  hosts:\n    h:\n|web|h|ungrouped|web'
	# Flow-style groups.
	$'web: {hosts: {web1: {ansible_host: a}, h: {x: 1}}, vars: {y: 2}}\ndb: {hosts: {h: ~, db1: ~}}\n|db|h|web|web'
	# A host whose variables stand only in the entry that goes.
	$'web:\n  hosts:\n    h: {ansible_port: 2201, color: blue}\ndb:\n  hosts:\n    h:\n    d1:\n|db|h|web|web'
	# Empty groups and tables written in flow style.
	$'web: {}\ndb: {vars: {a: 1}}\napp:\n  hosts:\n    h: {ansible_host: 10.0.0.5}\n  vars: {b: 2}\nback:\n  hosts:\n    h:\n|web|h|back|db'
	$'mon:\n  hosts: {}\n  vars: {c: 3}\nweb:\n  hosts:\n    h:\n    w1:\ndb: {hosts: {h: {ansible_port: 2}}}\n|mon|h|web|mon'
)

# judge BEFORE.json AFTER.json HOST JOINS LEAVES FIELDS: AFTER is BEFORE
# with HOST in the groups JOINS (comma-separated) and out of LEAVES, its
# variables as before or, with FIELDS "yes", with the four fields set.
judge() {
	python3 - "$@" <<'PY'
import json, sys
before, after = (json.load(open(p)) for p in sys.argv[1:3])
host, joins, leaves, fields = sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6]
joins = [g for g in joins.split(",") if g]
leaves = [g for g in leaves.split(",") if g]
def hostvars(inv):
    out = {h: {} for g, v in inv.items() if g != "_meta" for h in v.get("hosts", [])}
    out.update(inv["_meta"]["hostvars"])
    return out
want = hostvars(before)
if fields == "yes":
    want[host] = dict(want.get(host, {}), ansible_host="10.0.0.9", ansible_port=2222, ansible_user="deploy",
                      ansible_python_interpreter="/usr/bin/python3")
got = hostvars(after)
if got != want:
    sys.exit("host variables:\nwant %r\ngot  %r" % (want, got))
def members(inv):
    return {g: set(v.get("hosts", [])) for g, v in inv.items() if g not in ("_meta", "ungrouped")}
want = members(before)
for g in joins:
    want.setdefault(g, set()).add(host)
for g in leaves:
    want.get(g, set()).discard(host)
got = members(after)
clean = lambda m: {g: sorted(x) for g, x in m.items() if x}
if clean(got) != clean(want):
    sys.exit("memberships:\nwant %r\ngot  %r" % (clean(want), clean(got)))
# Ansible's own ungrouped: the hosts in no other group.
inother = {h for g, x in got.items() if g != "all" for h in x}
if set(after.get("ungrouped", {}).get("hosts", [])) != set(got.get("all", set()) | set(hostvars(after))) - inother:
    sys.exit("ungrouped is not the hosts in no other group")
PY
}

# counted INVENTORY.json GROUP: the hosts Ansible counts in GROUP, through
# children, one a line in the order of `hosts list`.
counted() {
	python3 - "$@" <<'PY'
import json, re, sys
inv = json.load(open(sys.argv[1]))
todo, seen, hosts = [sys.argv[2]], set(), set()
while todo:
    g = todo.pop()
    if g in seen or g not in inv:
        continue
    seen.add(g)
    hosts |= set(inv[g].get("hosts", []))
    todo += inv[g].get("children", [])
key = lambda h: [(0, int(p), "") if p.isdigit() else (1, 0, p) for p in re.findall(r"\d+|\D+", h)]
print("\n".join(sorted(hosts, key=key)))
PY
}

inventory() {
	ansible-inventory -i "$space/hosts.yml" --list --export >"$1" 2>"$work/err" || {
		fail "$what: ansible-inventory: $(cat "$work/err")"
		return 1
	}
}

n=0
for entry in "${shapes[@]}"; do
	n=$((n + 1))
	what="shape $n"
	IFS='|' read -r G h L J <<<"${entry#*|}"
	shape=${entry%%|*}
	space=$work/space
	rm -rf "$space" && mkdir -p "$space/vars"
	printf '%s' "$shape" >"$space/hosts.yml"
	: >"$space/playbook.yml" # the commands refuse a directory that is no space
	printf 'none' >"$space/default.host.txt"
	inventory "$work/0.json" || continue

	# hosts list --group, for every group Ansible knows.
	for g in $(python3 -c 'import json,sys; print(" ".join(k for k in json.load(open(sys.argv[1])) if k != "_meta"))' "$work/0.json"); do
		want=$(counted "$work/0.json" "$g")
		got=$("$bin" --workdir "$space" hosts list --group "$g" | sed -n 's/^ - \([^ ]*\) .*/\1/p')
		expect "$what: hosts list --group $g" "$want" "$got"
	done

	# A new host into G and a new group; then away again, byte for byte.
	"$bin" --verbose 0 --workdir "$space" hosts add x 10.0.0.9:2222 deploy --group "$G,fresh" ||
		fail "$what: hosts add x --group $G,fresh"
	inventory "$work/1.json" && { judge "$work/0.json" "$work/1.json" x "$G,fresh" "" yes || fail "$what: after hosts add x --group $G,fresh"; }
	"$bin" --verbose 0 --workdir "$space" hosts remove x --group fresh || fail "$what: hosts remove x --group fresh"
	inventory "$work/2.json" && { judge "$work/1.json" "$work/2.json" x "" fresh no || fail "$what: after hosts remove x --group fresh"; }
	printf '%s' "$shape" >"$space/hosts.yml"
	"$bin" --verbose 0 --workdir "$space" hosts add x 10.0.0.9:2222 deploy --group "$G" || fail "$what: hosts add x --group $G"
	"$bin" --verbose 0 --workdir "$space" hosts remove x || fail "$what: hosts remove x"
	expect "$what: the file after hosts add x --group $G and hosts remove x" "$shape." "$(cat "$space/hosts.yml"; printf .)"
	printf '%s' "$shape" >"$space/hosts.yml"

	# The host that stands already joins J: its fields change where they are.
	"$bin" --verbose 0 --workdir "$space" hosts add "$h" 10.0.0.9:2222 deploy --group "$J" ||
		fail "$what: hosts add $h --group $J"
	inventory "$work/3.json" && { judge "$work/0.json" "$work/3.json" "$h" "$J" "" yes || fail "$what: after hosts add $h --group $J"; }
	printf '%s' "$shape" >"$space/hosts.yml"

	# It leaves L, its variables as Ansible had them.
	"$bin" --verbose 0 --workdir "$space" hosts remove "$h" --group "$L" || fail "$what: hosts remove $h --group $L"
	inventory "$work/4.json" && { judge "$work/0.json" "$work/4.json" "$h" "" "$L" no || fail "$what: after hosts remove $h --group $L"; }
done

exit $((failures > 0))
