#!/bin/bash
# New group names, judged by the real Ansible: `hosts add --group NAME`
# takes exactly the names Ansible takes as groups without its "Invalid
# characters" warning. Every name taken is written into one space, whose
# inventory Ansible then reads without a warning, with each new host in its
# group; every name refused is written by hand into an inventory of its own,
# where Ansible warns about it.
#   bash group_names_test.sh <path-to-tamrosk> <source-dir>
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
export LC_ALL=C.UTF-8
export ANSIBLE_LOCAL_TEMP=$work/.ansible-tmp ANSIBLE_HOME=$work/.ansible ANSIBLE_NOCOLOR=1

# Taken: letters and numbers of any script and "_", a decimal digit only
# after the first character (Arabic-Indic three, fullwidth and mathematical
# digits; superscript two, Ethiopic one and a fraction, which are numbers
# but no decimal digits, even first; Roman numerals; modifier letters).
taken=(web _x x9 $'x\u0663' $'x\uff10' $'x\U0001d7ce' $'x\u00b2' $'\u00b2x' $'\u1369x' $'x\u00bd'
	$'x\u216b' $'\u216bx' $'\u3007x' $'x\u02b0' $'\u02b0x' $'x\u2e2f' $'\u0436\u0435\u043b\u0435\u0437\u043e')
# Refused: a decimal digit of any script first, marks, joiners, connector
# punctuation other than "_", symbols, other punctuation.
refused=(9x $'\u0663x' $'\uff10x' $'x\u0301' $'x\u0903' $'x\u203f' $'x\u200c' $'\u2118x' $'x\u212e'
	$'x\u00b7' $'x\u309b' x-y)

space=$work/s
"$bin" --verbose 0 --workdir "$work" space create s --name s0 || fail "space create"
i=0
for name in "${taken[@]}"; do
	i=$((i + 1))
	"$bin" --verbose 0 --workdir "$space" hosts add "n$i" 10.0.0.2 --group "$name" >/dev/null 2>&1 ||
		fail "hosts add --group $(printf %q "$name") is refused"
done
if ! ansible-inventory -i "$space/hosts.yml" --list >"$work/list.json" 2>"$work/ansible.err"; then
	fail "ansible-inventory refuses the inventory written"
fi
expect "Ansible's words on the inventory written" "" "$(cat "$work/ansible.err")"
i=0
for name in "${taken[@]}"; do
	i=$((i + 1))
	hosts=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1])).get(sys.argv[2], {}).get("hosts"))' \
		"$work/list.json" "$name")
	expect "hosts of group $(printf %q "$name")" "['n$i']" "$hosts"
done

i=0
for name in "${refused[@]}"; do
	i=$((i + 1))
	out=$("$bin" --verbose 0 --workdir "$space" hosts add "r$i" 10.0.0.3 --group "$name" 2>/dev/null)
	# The name itself is quoted with escapes for what cannot be printed.
	expect "hosts add --group $(printf %q "$name")" \
		"Недопустимое имя группы :Ansible принимает в имени группы только буквы, цифры и \"_\", и имя не может начинаться с цифры" \
		"${out%%\"*}:${out#*\": }"
	printf '"%s":\n  hosts:\n    r%s:\n' "$name" "$i" >"$work/hand.yml"
	ansible-inventory -i "$work/hand.yml" --list >/dev/null 2>"$work/ansible.err"
	grep -q 'Invalid characters were found in group names' "$work/ansible.err" ||
		fail "Ansible takes the group $(printf %q "$name") without a warning"
done

exit $((failures > 0))
