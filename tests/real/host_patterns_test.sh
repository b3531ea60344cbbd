#!/bin/bash
# `hosts list --target P` names the hosts the real
#   ansible-playbook -i hosts.yml playbook.yml -l P --list-hosts
# lists for the space's play, byte for byte on the names, and fails exactly
# when ansible-playbook refuses the limit. Checked for a table of patterns
# (unions, "&" and "!" written anywhere, subscripts, globs, regular
# expressions, a host named like a group, address terms) on an inventory
# made for them, and for patterns built from the names of every inventory
# fixture. Ansible 2.14 lists the hosts in an order that changes from run to
# run, so the names are compared sorted.
#   bash host_patterns_test.sh <path-to-tamrosk> <source-dir>
set -uo pipefail
# Ansible refuses a standard input that another process made non-blocking;
# nothing here reads it.
exec </dev/null

bin=$(realpath "$1")
src=$2

# shellcheck source-path=SCRIPTDIR source=lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/check.sh"

command -v ansible-playbook >/dev/null || {
	echo "FAIL: ansible-playbook is not installed" >&2
	exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ANSIBLE_LOCAL_TEMP=$work/.ansible-tmp ANSIBLE_HOME=$work/.ansible ANSIBLE_NOCOLOR=1
space=$work/space
"$bin" --verbose 0 --workdir "$work" space create space >/dev/null || {
	echo "FAIL: space create" >&2
	exit 1
}

# The names ansible-playbook lists for pattern $1, sorted, one a line, and
# its status on the last line.
ansible_hosts() {
	local out status
	out=$(cd "$space" && ansible-playbook -i hosts.yml playbook.yml -l "$1" --list-hosts 2>/dev/null)
	status=$?
	if ((status == 0)); then
		printf '%s\n' "$out" | sed -n '/^    hosts (/,$p' | sed -n 's/^      //p' | LC_ALL=C sort
	fi
	echo "status $((status != 0))"
}

# The same from the tool: its names (nothing when it fails) and status.
tool_hosts() {
	local out status
	out=$("$bin" --workdir "$space" hosts list --target "$1" 2>/dev/null)
	status=$?
	if ((status == 0)); then printf '%s\n' "$out" | LC_ALL=C sort; fi
	echo "status $((status != 0))"
}

check_patterns() {
	local name=$1 pattern
	shift
	for pattern in "$@"; do
		expect "$name: -l $pattern" "$(ansible_hosts "$pattern")" "$(tool_hosts "$pattern")"
	done
}

# Host order: solo, web1, lb, web2, edge1, db1, db2, 10.0.0.1. lb is a host
# of web before it is a group of its own; edge is a group under web.
cat >"$space/hosts.yml" <<'EOF'
all:
  hosts:
    solo:
  children:
    web:
      hosts:
        web1:
        lb:
        web2:
      children:
        edge:
          hosts:
            edge1:
    db:
      hosts:
        db1:
        web2:
    lb:
      hosts:
        db2:
    other:
      hosts:
        10.0.0.1:
EOF
check_patterns patterns \
	all ungrouped web 'web,db' 'web:db' 'web db' ' web1 , db2 ' ',,web1' \
	'db:&web' '&web:db' '!db:web' '!db' '&db' 'web:db:!edge:&web' 'web:!db,db' '!db,web' 'web:db,lb' \
	'web[0]' 'web[-1]' 'web[1:2]' 'web[2:]' 'web[1-2]' 'web[2:0]' 'web[3:1]' 'web[4]' 'web[-5]' 'web[:1]' \
	'we*' 'we*[1]' 'we*[5]' '*' '*2' 'w?b1' '[ds]*' '~w' '~eb' '~.*2$' '~(' \
	lb '!lb' 'lb[0]' 'web:!lb' '10.0.0.1' '10.0.0.*' 'db1:22' nosuch 'nosuch[0]' 'solo:!web[7]'

# Names are matched as characters (a Cyrillic letter is two bytes).
printf 'all:\n  hosts:\n    сервер1:\n    web1:\n' >"$space/hosts.yml"
check_patterns characters '~с.р' '~[а-я]+1' 'с?рв*' '~web|с'

# On every inventory fixture: all subscripted (the order of all's hosts
# decides), a glob, a regular expression, and the first names (groups and
# hosts, as completion offers them) alone, excluded and subscripted. Each
# run of ansible-playbook takes about a second, so the table stays short.
for inventory in "$src"/tests/real/fixtures/inventories/*.yml; do
	name=$(basename "$inventory")
	cp "$inventory" "$space/hosts.yml"
	mapfile -t names < <("$bin" __completeNoDesc --workdir "$space" install --target '' 2>/dev/null | grep -v '^:')
	((${#names[@]})) || fail "$name: no names to build patterns from"
	patterns=('all[0]' 'all[-1]' 'all[1:3]' '*1' '~[a-m]')
	for n in "${names[@]:1:2}"; do patterns+=("$n" "!$n" "$n[1:2]"); done
	check_patterns "$name" "${patterns[@]}"
done

((failures == 0)) || exit 1
echo "all checks passed"
