#!/bin/bash
# What the tool shows of an inventory and what its edits leave, judged by the
# real ansible-inventory:
#   - on every inventory fixture of the tests, `hosts list` names the hosts
#     Ansible has, `hosts list --group G` the hosts Ansible counts in G for
#     every group, and the `--target` completion offers those groups and
#     hosts;
#   - on shapes where the tool once read the file otherwise than Ansible
#     (merge keys, ungrouped under a group, ranges, a text value of hosts),
#     a list shows Ansible's hosts, and an edit is either exact (Ansible
#     sees the change asked, nothing else) or refused with the file left
#     byte for byte.
#   bash inventory_view_test.sh <path-to-tamrosk> <source-dir>
set -uo pipefail
# Ansible refuses a standard input that another process made non-blocking;
# nothing here reads it.
exec </dev/null

bin=$(realpath "$1")
src=$2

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
space=$work/space
"$bin" --verbose 0 --workdir "$work" space create space >/dev/null || {
	echo "FAIL: space create" >&2
	exit 1
}

# ansible_view: from ansible-inventory --list of the space, one line per
# group "GROUP: hosts it counts, sorted" (its own and its descendants'),
# where all's and the line "*: every host" are the hosts of the graph and
# those `ansible all --list-hosts` names (--list shows no host that stands
# in all alone, and a host named all is all that pattern selects).
ansible_view() {
	(cd "$space" && ansible-inventory -i hosts.yml --list) >"$work/list.json" 2>"$work/list.err" || {
		cat "$work/list.err" >&2
		return 1
	}
	(cd "$space" && ansible all -i hosts.yml --list-hosts) >"$work/all.txt" 2>"$work/list.err" || {
		cat "$work/list.err" >&2
		return 1
	}
	(cd "$space" && ansible-inventory -i hosts.yml --graph) >"$work/graph.txt" 2>"$work/list.err" || {
		cat "$work/list.err" >&2
		return 1
	}
	python3 - "$work/list.json" "$work/all.txt" "$work/graph.txt" <<'PY'
import json, sys
inv = json.load(open(sys.argv[1], encoding="utf-8"))
every = {line.strip() for line in open(sys.argv[2], encoding="utf-8").read().splitlines()[1:]}
for line in open(sys.argv[3], encoding="utf-8").read().splitlines():
    text = line.rpartition("|--")[2]
    if not text.startswith("@"):
        every.add(text)
every = sorted(every)
with open(sys.argv[2] + ".names", "w", encoding="utf-8") as out:
    out.write("".join(name + "\n" for name in every))
groups = {g: v for g, v in inv.items() if g != "_meta"}
def members(g, seen):
    if g in seen:
        return set()
    seen.add(g)
    out = set(groups.get(g, {}).get("hosts", []))
    for c in groups.get(g, {}).get("children", []):
        out |= members(c, seen)
    return out
for g in sorted(groups):
    hosts = every if g == "all" else sorted(members(g, set()))
    print(g + ": " + " ".join(hosts))
print("*: " + " ".join(every))
PY
}

# our_view: the same lines from `hosts list` and `hosts list --group G`,
# for the groups of the lines given on standard input.
our_view() {
	local line group names
	while IFS= read -r line; do
		group=${line%%: *}
		if [[ $group == "*" ]]; then
			names=$(cd "$space" && "$bin" --verbose 0 hosts list) || return 1
		else
			names=$(cd "$space" && "$bin" --verbose 0 hosts list --group "$group") || return 1
		fi
		names=$(sed -n 's/^ - \(.*\) \[.*$/\1/p' <<<"$names" | LC_ALL=C sort | tr '\n' ' ')
		echo "$group: ${names% }"
	done
}

fixtures=("$src"/tests/real/fixtures/*.hosts.yml "$src"/tests/real/fixtures/inventories/*.yml)
if ((${#fixtures[@]} < 20)); then
	fail "only ${#fixtures[@]} inventory fixtures found under $src/tests/real/fixtures"
fi
for fixture in "${fixtures[@]}"; do
	name=${fixture#"$src"/tests/real/fixtures/}
	cp "$fixture" "$space/hosts.yml"
	want=$(ansible_view) || {
		fail "$name: ansible-inventory --list failed"
		continue
	}
	expect "$name: the hosts of every group" "$want" "$(our_view <<<"$want")"
	# The --target candidates: every group Ansible has (its graph shows
	# the empty ones too) and every host, as the shell completes them
	# (names it cannot type back aside).
	got=$(cd "$space" && "$bin" __completeNoDesc install --target '' 2>/dev/null | sed '$d')
	got=$(grep -E '^[[:alnum:]._@+=%^-]+$' <<<"$got" | LC_ALL=C sort -u)
	theirs=$(
		sed -n 's/^.*@\(.*\):$/\1/p' "$work/graph.txt"
		cat "$work/all.txt.names"
	)
	theirs=$(grep -E '^[[:alnum:]._@+=%^-]+$' <<<"$theirs" | LC_ALL=C sort -u)
	expect "$name: the --target candidates" "$theirs" "$got"
done

# Shapes. Each: a name, the file, the command, and "refused" (status 1, the
# file as it was, no vars file for a new host) or the lines of Ansible's
# view expected after it ("GROUP: hosts" as ansible_view prints them, only
# the groups named).
check_shape() {
	local name=$1 file=$2 command=$3 expected=$4
	printf '%s' "$file" >"$space/hosts.yml"
	cp "$space/hosts.yml" "$work/before"
	rm -f "$space"/vars/x.vars.yml
	(cd "$space" && eval "\"\$bin\" --verbose 0 $command") >"$work/out" 2>&1
	local status=$?
	if [[ $expected == refused ]]; then
		expect "$name: status" 1 "$status"
		cmp -s "$work/before" "$space/hosts.yml" || fail "$name: hosts.yml changed by a refused edit"
		[[ ! -e $space/vars/x.vars.yml ]] || fail "$name: a refused edit left vars/x.vars.yml"
		return
	fi
	if ((status != 0)); then
		fail "$name: status $status"
		cat "$work/out" >&2
		return
	fi
	local view line
	view=$(ansible_view) || {
		fail "$name: ansible-inventory refuses the file written"
		return
	}
	while IFS= read -r line; do
		grep -qxF -- "$line" <<<"$view" || fail "$name: Ansible's view lacks '$line'"$'\n'"$view"
	done <<<"$expected"
}

merge_web=$'base: &b\n  hosts:\n    m1:\n      ansible_host: 10.0.0.1\nweb:\n  <<: *b\n'
check_shape "a group merged from an anchor: join it" "$merge_web" "hosts add x 10.0.0.9 root --group web" refused
check_shape "a group merged from an anchor: a host elsewhere" "$merge_web" "hosts add x 10.0.0.9 root" \
	$'web: m1\n*: m1 x'
merge_ungrouped=$'base: &u\n  hosts:\n    u1:\n      ansible_host: 10.0.0.1\nungrouped:\n  <<: *u\n'
check_shape "ungrouped merged from an anchor" "$merge_ungrouped" "hosts add x 10.0.0.9 root" refused
merge_children=$'g: &c\n  web:\n    hosts:\n      w1:\nall:\n  children:\n    <<: *c\n'
check_shape "children merged from an anchor" "$merge_children" "hosts add x 10.0.0.9 root --group web" refused
merge_vars=$'z:\n  vars: &B\n    v: 1\na:\n  hosts:\n    h:\n      <<: *B\n      y: 2\nc:\n  hosts:\n    h:\n'
check_shape "a host entry merging variables: leave its group" "$merge_vars" "hosts remove h --group a" refused
text_hosts=$'web:\n  hosts: h1\nungrouped:\n  hosts:\n    h1:\n'
check_shape "a text value of hosts: remove the host" "$text_hosts" "hosts remove h1" refused
check_shape "a text value of hosts: join the group" "$text_hosts" "hosts add x 10.0.0.9 root --group web" refused
ranges=$'web:\n  hosts:\n    node[0:10:5]:\n    w1:\n'
check_shape "a range: remove one of its hosts" "$ranges" "hosts remove node5" refused
check_shape "a range: change one of its hosts" "$ranges" "hosts add node5 10.0.0.9 root" refused
check_shape "a range: a new host beside it" "$ranges" "hosts add x 10.0.0.9 root --group web" \
	$'web: node0 node10 node5 w1 x'

# The lists of the shapes above, against Ansible's.
for file in "$merge_web" "$merge_ungrouped" "$merge_children" "$text_hosts" "$ranges" \
	$'top:\n  children:\n    ungrouped:\n      hosts:\n        u1:\n' $'web:\n  hosts:\n    h1:2222:\n'; do
	printf '%s' "$file" >"$space/hosts.yml"
	want=$(ansible_view) || {
		fail "shape ${file%%$'\n'*}: ansible-inventory --list failed"
		continue
	}
	expect "shape ${file%%$'\n'*}...: the hosts of every group" "$want" "$(our_view <<<"$want")"
done

if ((failures > 0)); then
	echo "$failures check(s) failed" >&2
	exit 1
fi
echo "inventory view: all checks passed"
