#!/bin/bash
# hosts import judged by the real program. Every inventory of the corpus
# (the INI files of fixtures/ini/, the YAML files of fixtures/import/) is
# imported into a fresh space and into one that holds hosts and groups
# already (fixtures/import/space.hosts.yml, once more with CRLF line ends).
# A directory of inventory files too. Afterwards `ansible-inventory -i hosts.yml --list` (and with --export) in
# the space must print byte for byte what `-i hosts.yml -i FILE` printed
# before; every line hosts.yml had must still stand, in order (only a flow
# table that takes entries inside its brackets is rewritten); every host has
# its vars/<host>.vars.yml; and a second import writes nothing.
#   bash import_test.sh <path-to-tamrosk> <source-dir>
set -uo pipefail
# Ansible refuses a standard input that another process made non-blocking;
# nothing here reads it.
exec </dev/null

bin=$(realpath "$1")
src=$(realpath "$2")

# shellcheck source-path=SCRIPTDIR source=lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/check.sh"

command -v ansible-inventory >/dev/null || {
	echo "FAIL: ansible-inventory is not installed" >&2
	exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ANSIBLE_LOCAL_TEMP=$work/.ansible-tmp ANSIBLE_HOME=$work/.ansible ANSIBLE_NOCOLOR=1

(cd "$work" && "$bin" space create fresh --host 10.0.0.5 >/dev/null 2>&1) || {
	echo "FAIL: space create" >&2
	exit 1
}
cp -r "$work/fresh" "$work/full"
cp "$src/tests/real/fixtures/import/space.hosts.yml" "$work/full/hosts.yml"
cp -r "$work/fresh" "$work/crlf"
sed 's/$/\r/' "$src/tests/real/fixtures/import/space.hosts.yml" >"$work/crlf/hosts.yml"
for host in app1 db9 h1 w1 web1.example.com; do
	cp "$work/fresh/vars/default.vars.yml" "$work/full/vars/$host.vars.yml"
	cp "$work/fresh/vars/default.vars.yml" "$work/crlf/vars/$host.vars.yml"
done

# The lines of the spaces' hosts.yml that an import may rewrite: flow
# tables, whose new entries go inside the brackets.
allowed=$'      hosts: {db9: {ansible_host: 10.0.0.9}}\nlb: {}'

# The hosts Ansible lists in the inventory of the current directory.
hostsOf() {
	ansible-inventory -i hosts.yml --list 2>/dev/null | python3 -c '
import json, sys
inv = json.load(sys.stdin)
names = set()
for name, group in inv.items():
    if name != "_meta":
        names.update(group.get("hosts", []))
print("\n".join(sorted(names)))'
}

# judge SPACE FILE: imports FILE (copied into an empty directory, so that
# nothing beside it joins in) into a copy of SPACE.
judge() {
	local space=$1 file=$2 name want wante got gote status removed host missing
	name="$(basename "$file") into $space"
	rm -rf "$work/s" "$work/src"
	cp -r "$work/$space" "$work/s"
	mkdir "$work/src"
	cp -r "$file" "$work/src/"
	file=$work/src/$(basename "$file")
	want=$(cd "$work/s" && ansible-inventory -i hosts.yml -i "$file" --list 2>"$work/ansible.err")
	wante=$(cd "$work/s" && ansible-inventory -i hosts.yml -i "$file" --list --export 2>>"$work/ansible.err")
	if grep -q -E 'Unable to parse|Skipping' "$work/ansible.err"; then
		fail "$name: Ansible does not read the pair: $(cat "$work/ansible.err")"
		return
	fi
	(cd "$work/s" && "$bin" hosts import "$file" >"$work/out" 2>"$work/err")
	status=$?
	expect "$name: status" 0 "$status"
	[[ $status == 0 ]] || cat "$work/out" >&2
	got=$(cd "$work/s" && ansible-inventory -i hosts.yml --list 2>/dev/null)
	gote=$(cd "$work/s" && ansible-inventory -i hosts.yml --list --export 2>/dev/null)
	expect "$name: --list" "$want" "$got"
	expect "$name: --list --export" "$wante" "$gote"
	removed=$(diff <(tr -d '\r' <"$work/$space/hosts.yml") <(tr -d '\r' <"$work/s/hosts.yml") | sed -n 's/^< //p')
	while IFS= read -r line; do
		[[ -z $line ]] && continue
		grep -qxF -- "$line" <<<"$allowed" || fail "$name: the line '$line' of hosts.yml is gone"
	done <<<"$removed"
	if [[ $space == crlf ]] && grep -q -v $'\r$' "$work/s/hosts.yml"; then
		fail "$name: a line of hosts.yml lost its CRLF end"
	fi
	missing=
	while IFS= read -r host; do
		[[ -n $host && ! -f "$work/s/vars/$host.vars.yml" ]] && missing+=" $host"
	done < <(cd "$work/s" && hostsOf)
	expect "$name: hosts without vars/<host>.vars.yml" "" "$missing"
	cp "$work/s/hosts.yml" "$work/again"
	(cd "$work/s" && "$bin" hosts import "$file" >"$work/out" 2>&1)
	expect "$name: second import status" 0 "$?"
	cmp -s "$work/again" "$work/s/hosts.yml" || fail "$name: a second import changed hosts.yml"
}

for file in "$src"/tests/real/fixtures/ini/*.ini "$src"/tests/real/fixtures/import/*.y*ml; do
	[[ $(basename "$file") == space.hosts.yml ]] && continue
	judge fresh "$file"
	judge full "$file"
done
# A directory of inventory files, read as Ansible reads a directory source
# (skipped names among them), with its group_vars/ and host_vars/.
judge fresh "$src/tests/real/fixtures/import/layout"
judge full "$src/tests/real/fixtures/import/layout"
# Sections naming the groups of the space's hosts.yml, which Ansible reads
# first: taken only where the space has them.
judge full "$src/tests/real/fixtures/import/onto-space.ini"
judge crlf "$src/tests/real/fixtures/import/onto-space.ini"
judge crlf "$src/tests/real/fixtures/ini/cluster.ini"
judge crlf "$src/tests/real/fixtures/import/tiers.yml"

exit $((failures > 0))
