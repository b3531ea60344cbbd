#!/bin/bash
# Texts the operator gives as values (here the SSH user of `hosts add` and
# `space create`) reach Ansible as those texts: the writer quotes every text
# that YAML 1.1, by which Ansible reads hosts.yml, would read as anything
# else (the value tag "=", the merge key "<<", 1.1 booleans, base-60
# numbers, 0b integers, .inf and .nan spellings, timestamps with blanks,
# dates by their form that name no real day, which Ansible then refuses).
# Judged by one `ansible-inventory --list` over a space holding them all.
#   bash value_texts_test.sh <path-to-tamrosk> <source-dir>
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

texts=(
	'=' '<<' '<<=' '=='
	y Y n N yes Yes YES on On ON off Off OFF true False NULL '~' null
	1:20 -1:20 190:20:30 1:20.5 190:20:30.15 +1:0
	0b1 0b101 -0b1 +0b_1 0x1F 0x_a 010 0o17 1_000 1__0 +12 -0
	.inf .Inf .INF +.inf -.Inf .nan .NaN .NAN ._ ._1 1. 1.e+3 1e3 1.0e-2 .5
	2001-12-14 2001-12-14t21:59:43.10-05:00 '2001-12-14 21:59:43.10 -5'
	'2001-12-14 21:59:43.10 Z' '2001-12-14	21:59:43' 2002-1-1T1:00:00
	'2001-12-14 21:59:43.10 -5x' 2001-13-40 2023-02-29 '1 : 2' 'a=b' '=x' 'x='
)

space=$work/s
"$bin" --verbose 0 --workdir "$work" space create s --user '=' || fail "space create --user ="
i=0
for text in "${texts[@]}"; do
	i=$((i + 1))
	# A text that begins with "-" follows "--" so that it is not a flag.
	"$bin" --verbose 0 --workdir "$space" hosts add "h$i" 10.0.0.1 -- "$text" ||
		fail "hosts add h$i with the user $(printf %q "$text")"
done

if ! ansible-inventory -i "$space/hosts.yml" --list >"$work/list.json" 2>"$work/ansible.err"; then
	fail "ansible-inventory refuses the inventory written"
	cat "$work/ansible.err" >&2
	exit 1
fi
grep -q . "$work/ansible.err" && {
	fail "ansible-inventory warns about the inventory written"
	cat "$work/ansible.err" >&2
}

# The user of each host as Ansible has it: the type's name and the value,
# so that a text reading as a number or a date shows as one.
read_user() {
	python3 - "$work/list.json" "$1" <<'PY'
import json, sys
v = json.load(open(sys.argv[1]))["_meta"]["hostvars"].get(sys.argv[2], {}).get("ansible_user", "<missing>")
print(type(v).__name__ + ":" + (v if isinstance(v, str) else repr(v)))
PY
}

expect "space create --user =" "str:=" "$(read_user default)"
i=0
for text in "${texts[@]}"; do
	i=$((i + 1))
	expect "user $(printf %q "$text")" "str:$text" "$(read_user "h$i")"
done

exit $((failures > 0))
