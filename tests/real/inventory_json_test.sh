#!/bin/bash
# `hosts list --json` and `--json --export` judged by the real program: for
# every inventory fixture, and for each once more with CRLF line ends, the
# output must be byte for byte what `ansible-inventory --list` (with
# --export) prints for the same file. A file the real program does not read
# as a YAML inventory must make the tool fail with status 1 and print no
# inventory.
#   bash inventory_json_test.sh <path-to-tamrosk> <source-dir>
set -uo pipefail
# Ansible refuses a standard input that another process made non-blocking;
# nothing here reads it.
exec </dev/null

bin=$1
src=$2

# shellcheck source-path=SCRIPTDIR source=lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/check.sh"

command -v ansible-inventory >/dev/null || {
	echo "FAIL: ansible-inventory is not installed" >&2
	exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ANSIBLE_LOCAL_TEMP=$work/.ansible-tmp ANSIBLE_HOME=$work/.ansible ANSIBLE_NOCOLOR=1

# judge NAME: compares both outputs for the inventory in $work/space.
judge() {
	local name=$1 mode theirs ours status
	for mode in "" --export; do
		theirs=$(ansible-inventory -i "$work/space/hosts.yml" --list $mode 2>"$work/ansible.err")
		if grep -q 'Unable to parse' "$work/ansible.err"; then
			# Ansible falls back to an empty inventory: the tool refuses.
			ours=$("$bin" --workdir "$work/space" hosts list --json $mode 2>/dev/null)
			status=$?
			expect "$name $mode: status for a file Ansible does not read" 1 "$status"
			[[ $ours == *'"_meta"'* ]] && fail "$name $mode: an inventory printed for a file Ansible does not read"
			continue
		fi
		ours=$("$bin" --workdir "$work/space" hosts list --json $mode 2>"$work/ours.err")
		status=$?
		local twin
		twin=$(sed -n 's/.*Found both group and host with same name: \(all\|ungrouped\)$/\1/p' "$work/ansible.err" | head -1)
		if [[ -n $twin ]]; then
			# Ansible shows the hosts' variables of such a file garbled.
			expect "$name $mode: status for a host named $twin" 1 "$status"
			expect "$name $mode: message for a host named $twin" "Хост \"$twin\" в hosts.yml называется как встроенная группа Ansible, и переменные хостов такого файла ansible-inventory выводит искажённо: переименуйте хост" "$ours"
			continue
		fi
		expect "$name $mode: status" 0 "$status"
		expect "$name $mode: standard error" "" "$(cat "$work/ours.err")"
		if [[ $ours != "$theirs" ]]; then
			fail "$name $mode: output differs from ansible-inventory --list $mode"
			diff <(printf '%s\n' "$theirs") <(printf '%s\n' "$ours") | head -20 >&2
		fi
	done
}

fixtures=("$src"/tests/real/fixtures/*.hosts.yml "$src"/tests/real/fixtures/inventories/*.yml)
[[ ${#fixtures[@]} -ge 5 ]] || fail "too few inventory fixtures: ${#fixtures[@]}"
for fixture in "${fixtures[@]}"; do
	rm -rf "$work/space"
	mkdir "$work/space"
	: >"$work/space/playbook.yml" # the commands refuse a directory that is no space
	cp "$fixture" "$work/space/hosts.yml"
	judge "$(basename "$fixture")"
	sed 's/\r*$/\r/' "$fixture" >"$work/space/hosts.yml"
	judge "$(basename "$fixture") (CRLF)"
done

# Files Ansible's YAML inventory reader refuses for one value.
refused=(
	$'all:\n  hosts:\n    h1:\n      x: =\n'
	$'all:\n  hosts:\n    h1:\n      x: 2001-02-30\n'
	$'all:\n  hosts:\n    h1:\n      x: !!int ten\n'
	$'all:\n  hosts:\n    h1:\n      x: !custom tag\n'
	$'all:\n  hosts:\n    h1:\n      x: {<<: 1}\n'
	$'all:\n  children:\n    g:\n      vars: {ansible_group_priority: high}\n      hosts: {h1: }\n'
)
for i in "${!refused[@]}"; do
	rm -rf "$work/space"
	mkdir "$work/space"
	: >"$work/space/playbook.yml"
	printf '%s' "${refused[$i]}" >"$work/space/hosts.yml"
	ansible-inventory -i "$work/space/hosts.yml" --list >/dev/null 2>"$work/ansible.err"
	grep -q 'Unable to parse' "$work/ansible.err" || fail "refused file $i: Ansible reads it after all"
	judge "refused file $i"
done

exit $((failures > 0))
