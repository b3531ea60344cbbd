#!/bin/bash
# `hosts graph` judged by the real ansible-inventory, on every inventory
# fixture of the tests (tests/real/fixtures/*.hosts.yml and the real-world
# shapes in tests/real/fixtures/inventories/):
#   - `hosts graph` and `hosts graph G` print byte for byte what
#     `ansible-inventory --graph` and `--graph G` print;
#   - the groups, their children and their own hosts that the graph shows
#     are those of `ansible-inventory --list`, in its order;
#   - files Ansible's YAML inventory reader refuses fail with status 1 and
#     the tool's message, and Ansible refuses them too;
#   - a group the inventory does not have fails as Ansible's --graph does.
#   bash inventory_graph_test.sh <path-to-tamrosk> <source-dir>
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
if [[ ! -x $bin ]]; then
	echo "FAIL: $bin is not built" >&2
	exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ANSIBLE_LOCAL_TEMP=$work/.ansible-tmp ANSIBLE_HOME=$work/.ansible ANSIBLE_NOCOLOR=1
space=$work/space
mkdir "$space"
: >"$space/playbook.yml" # the commands refuse a directory that is no space

fixtures=("$src"/tests/real/fixtures/*.hosts.yml "$src"/tests/real/fixtures/inventories/*.hosts.yml)
if ((${#fixtures[@]} < 15)); then
	fail "only ${#fixtures[@]} inventory fixtures found under $src/tests/real/fixtures"
fi

# same NAME ARGS...: `hosts graph ARGS` and `ansible-inventory --graph ARGS`
# on the space, byte for byte, both with status 0.
same() {
	local name=$1
	shift
	(cd "$space" && "$bin" --verbose 0 hosts graph "$@") >"$work/ours" 2>"$work/ours.err"
	local ours=$?
	(cd "$space" && ansible-inventory -i hosts.yml --graph "$@") >"$work/theirs" 2>"$work/theirs.err"
	local theirs=$?
	if ((ours != 0 || theirs != 0)); then
		fail "$name: status $ours, ansible-inventory $theirs"
		cat "$work/ours" "$work/theirs.err" >&2
	elif ! cmp -s "$work/ours" "$work/theirs"; then
		fail "$name: the graph differs from ansible-inventory's"
		diff "$work/ours" "$work/theirs" >&2
	fi
}

for fixture in "${fixtures[@]}"; do
	name=${fixture#"$src"/tests/real/fixtures/}
	cp "$fixture" "$space/hosts.yml"
	same "$name"
	if ! (cd "$space" && ansible-inventory -i hosts.yml --list) >"$work/list.json" 2>"$work/list.err"; then
		fail "$name: ansible-inventory --list failed"
		cat "$work/list.err" >&2
		continue
	fi
	# The groups and hosts of the graph against --list, and one group to
	# graph alone: the one with the most levels below it.
	group=$(python3 - "$work/ours" "$work/list.json" "$name" <<'PY'
import json, sys
graph, listed, name = open(sys.argv[1], encoding="utf-8").read(), json.load(open(sys.argv[2], encoding="utf-8")), sys.argv[3]
seen = {}  # group -> (children, hosts) as the graph shows it
stack = []
order = []
for line in graph.splitlines():
    if line.startswith("@"):
        level, text = 0, line
    else:
        head, _, text = line.rpartition("|--")
        level = len(head) // 3 + 1
    del stack[level:]
    if text.startswith("@") and text.endswith(":"):
        g = text[1:-1]
        if stack:
            stack[-1][1].append(g)
        entry = (g, [], [])
        stack.append((g, entry[1], entry))
        order.append(entry)
    else:
        stack[-1][2][2].append(text)
bad = False
for g, children, hosts in order:
    if g in seen and seen[g] != (children, hosts):
        print(f"{name}: group {g} shows twice, differently", file=sys.stderr)
        bad = True
    seen.setdefault(g, (children, hosts))
want = {g: v for g, v in listed.items() if g != "_meta"}
have = {}
for g, (children, hosts) in seen.items():
    entry = {}
    if children:
        entry["children"] = children
    if hosts:
        entry["hosts"] = hosts
    if entry:
        have[g] = entry
if have != want:
    print(f"{name}: graph {have}\n  --list {want}", file=sys.stderr)
    bad = True
def height(g):
    return 1 + max((height(c) for c in seen[g][0]), default=0)
pick = max((g for g in seen if g not in ("all", "ungrouped")), key=height, default="ungrouped")
print(pick)
sys.exit(1 if bad else 0)
PY
	) || fail "$name: the graph's groups and hosts are not those of ansible-inventory --list"
	same "$name, group $group" "$group"
done

# Files the YAML inventory reader refuses (Ansible then prints an empty
# inventory with warnings, or stops): status 1 and the message, never an
# empty graph. Each: the file, "|", the message.
refused=(
	$'- web1\n- web2\n|Ansible не примет hosts.yml как инвентарь: строка 1: вместо групп (отображения) в начале файла список'
	$'---\n|Ansible не примет hosts.yml как инвентарь: в файле нет ни одной группы'
	$'web:\n  hosts: [web1, web2]\n|Ansible не примет hosts.yml как инвентарь: строка 2: hosts группы "web" должны быть отображением, а это список'
	$'web:\n  vars:\n    - a: 1\n|Ansible не примет hosts.yml как инвентарь: строка 3: vars группы "web" должны быть отображением, а это список'
	$'web:\n  children: [db]\n|Ansible не примет hosts.yml как инвентарь: строка 2: children группы "web" должны быть отображением, а это список'
	$'web:\n  hosts:\n    web1: [a]\n|Ansible не примет hosts.yml как инвентарь: строка 3: переменные хоста "web1" должны быть отображением, а это список'
	$'web:\n  children:\n    db: [1]\n|Ansible не примет hosts.yml как инвентарь: строка 3: группа "db" в children группы "web" нигде не задана'
	$'a:\n  children:\n    b:\n      children:\n        a:\n|Ansible не примет hosts.yml как инвентарь: строка 3: группа "b" в children группы "a" замыкает круг: "a" уже входит в неё'
	$'a:\n  children:\n    a:\n|Ansible не примет hosts.yml как инвентарь: строка 3: группа "a" не может быть своей же подгруппой'
	$'web:\n  children:\n    all:\n|Ansible не примет hosts.yml как инвентарь: строка 3: группа "all" в children группы "web" замыкает круг: "web" уже входит в неё'
	$'web:\n  hosts:\n    web[1:3:0]:\n|Ansible не примет hosts.yml как инвентарь: строка 3: имя хоста "web[1:3:0]": шаг диапазона не может быть нулём'
	$'web:\n  hosts:\n    web[01:3]:\n|Ansible не примет hosts.yml как инвентарь: строка 3: имя хоста "web[01:3]": у диапазона с нулями впереди начало и конец должны быть одной длины'
	$'web:\n  hosts:\n    web[a:3]:\n|Ansible не примет hosts.yml как инвентарь: строка 3: имя хоста "web[a:3]": начало диапазона не число и не буква'
	$'"":\n  hosts:\n    web1:\n|Ansible не примет hosts.yml как инвентарь: строка 1: у группы пустое имя'
	$'plugin: constructed\nweb:\n  hosts:\n    web1:\n|Ansible не примет hosts.yml как инвентарь: строка 1: ключ plugin в начале файла делает его настройкой другого источника инвентаря, а не инвентарём'
	$'web:\n  hosts:\n    web1:\n---\ndb:\n  hosts:\n    db1:\n|Ansible не примет hosts.yml как инвентарь: в файле больше одного документа YAML'
	$'web:\n  hosts:\n    web1:\n  vars:\n    since: 2019-02-30\n|yaml: line 5: Ansible не прочтёт дату "2019-02-30": такого дня или времени нет'
	$'web:\n  hosts:\n    web1:\n      ansible_user: =\n|yaml: line 4: Ansible не прочтёт значение "="'
	$'web:\n  hosts:\n    web1:\n      role: !custom db\n|yaml: line 4: Ansible не прочтёт тег !custom'
	$'web:\n  vars:\n    ansible_group_priority: high\n  hosts:\n    web1:\n|yaml: line 3: Ansible не прочтёт ansible_group_priority группы "web": это не целое число'
)
for case in "${refused[@]}"; do
	printf '%s' "${case%|*}" >"$space/hosts.yml"
	want=${case##*|}
	got=$(cd "$space" && "$bin" --verbose 0 hosts graph 2>/dev/null)
	status=$?
	expect "refused ${case%%$'\n'*}: status" 1 "$status"
	expect "refused ${case%%$'\n'*}: message" "$want" "$got"
	# Every view says the same, and no edit is made of such a file; but an
	# empty document is the empty host table to the list and the edits,
	# which fill it.
	[[ ${case%|*} == $'---\n' ]] && continue
	for view in "hosts list" "hosts list --json"; do
		got=$(cd "$space" && $bin --verbose 0 $view 2>/dev/null)
		expect "refused ${case%%$'\n'*}: $view status" 1 "$?"
		[[ $want == *"строка 1: вместо групп"* ]] ||
			expect "refused ${case%%$'\n'*}: $view message" "$want" "$got"
	done
	cp "$space/hosts.yml" "$work/before"
	(cd "$space" && "$bin" --verbose 0 hosts add zz 10.0.0.9 root) >/dev/null 2>&1
	expect "refused ${case%%$'\n'*}: hosts add status" 1 "$?"
	cmp -s "$work/before" "$space/hosts.yml" || fail "refused ${case%%$'\n'*}: hosts add changed the file"
	# Ansible refuses the file, or (a plugin's configuration) reads no host
	# of it.
	(cd "$space" && ansible-inventory -i hosts.yml --graph) >"$work/theirs" 2>"$work/theirs.err"
	if ! grep -q -e 'Unable to parse' -e '^ERROR!' "$work/theirs.err" && grep -q -e '--[^@]' "$work/theirs"; then
		fail "refused ${case%%$'\n'*}: ansible-inventory takes the file"
		cat "$work/theirs" "$work/theirs.err" >&2
	fi
done

# A name that is no group: Ansible's --graph stops, and so does the tool.
cp "$src/tests/real/fixtures/groups.hosts.yml" "$space/hosts.yml"
for g in nosuch web1; do
	got=$(cd "$space" && "$bin" --verbose 0 hosts graph "$g" 2>/dev/null)
	expect "graph $g: status" 1 "$?"
	expect "graph $g: message" "Группы \"$g\" нет в hosts.yml" "$got"
	if (cd "$space" && ansible-inventory -i hosts.yml --graph "$g") >/dev/null 2>&1; then
		fail "graph $g: ansible-inventory takes the name"
	fi
done

if ((failures > 0)); then
	echo "$failures check(s) failed" >&2
	exit 1
fi
echo "inventory graph: all checks passed"
