#!/bin/bash
# Every inventory that `hosts add` and `hosts remove` write is read by the
# real ansible-inventory with the same hosts and the same values: odd host
# names (yes, 007, Cyrillic, a "#" and quotes inside) and values that look like
# other YAML types stay texts and numbers as given.
#   bash inventory_test.sh <path-to-tamrosk> <source-dir>
set -uo pipefail
# Ansible refuses a standard input that another process made non-blocking;
# nothing here reads it.
exec </dev/null

bin=$1

# shellcheck source-path=SCRIPTDIR source=lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/check.sh"

if ! command -v ansible-inventory >/dev/null; then
	echo "FAIL: ansible-inventory is not installed" >&2
	exit 1
fi
if [[ ! -x $bin ]]; then
	echo "FAIL: $bin is not built" >&2
	exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
space=$work/demo
"$bin" --verbose 0 --workdir "$work" space create demo || {
	echo "FAIL: tamrosk space create" >&2
	exit 1
}

# The hosts the space should hold, one "name<TAB>host<TAB>port<TAB>user"
# line each, in $expected_file.
expected_file=$work/expected.tsv
printf 'default\t127.0.0.1\t22\troot\n' >"$expected_file"

# forget NAME: drops the host from $expected_file.
forget() {
	python3 - "$expected_file" "$1" <<'PY'
import sys
path, name = sys.argv[1], sys.argv[2]
lines = [l for l in open(path, encoding="utf-8") if l.split("\t", 1)[0] != name]
open(path, "w", encoding="utf-8").writelines(lines)
PY
}

# add NAME ADDRESS PORT USER: hosts add with ADDRESS:PORT, then remember
# the host (replacing an entry of that name).
add() {
	if ! "$bin" --verbose 0 --workdir "$space" hosts add "$1" "$2:$3" "$4"; then
		fail "hosts add $1"
		return
	fi
	forget "$1"
	printf '%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" >>"$expected_file"
}

# remove NAME: hosts remove, then forget the host.
remove() {
	if ! "$bin" --verbose 0 --workdir "$space" hosts remove "$1"; then
		fail "hosts remove $1"
		return
	fi
	forget "$1"
}

# check STEP: ansible-inventory --list of the space against the expected
# hosts: the same names in the group ungrouped, and for each exactly the
# four variables with the same values and types.
check() {
	local step=$1
	if ! (cd "$space" && ANSIBLE_NOCOLOR=1 ansible-inventory -i hosts.yml --list) >"$work/inv.json" 2>"$work/inv.err"; then
		fail "$step: ansible-inventory failed"
		cat "$work/inv.err" >&2
		return
	fi
	if grep -q -i 'warning' "$work/inv.err"; then
		fail "$step: ansible-inventory warned"
		cat "$work/inv.err" >&2
	fi
	if ! python3 - "$work/inv.json" "$expected_file" <<'PY'; then
import json, sys
inv = json.load(open(sys.argv[1], encoding="utf-8"))
want = {}
for line in open(sys.argv[2], encoding="utf-8"):
    name, host, port, user = line.rstrip("\n").split("\t")
    want[name] = {"ansible_host": host, "ansible_port": int(port, 0),
                  "ansible_user": user, "ansible_python_interpreter": "/usr/bin/python3"}
got_vars = inv.get("_meta", {}).get("hostvars", {})
got_hosts = sorted(inv.get("ungrouped", {}).get("hosts", []))
ok = True
if got_hosts != sorted(want):
    print("hosts of ungrouped:", got_hosts, "expected:", sorted(want))
    ok = False
for name, props in want.items():
    got = got_vars.get(name)
    if got != props or any(type(got[k]) is not type(v) for k, v in props.items()):
        print("host", repr(name), "got", repr(got), "expected", repr(props))
        ok = False
sys.exit(0 if ok else 1)
PY
		fail "$step: the inventory as Ansible reads it differs"
		sed 's/^/  /' "$space/hosts.yml" >&2
	fi
}

check "new space"
add yes 10.0.0.7 22 ""
check "host yes with an empty user"
add 007 10.0.0.8 2222 22
check "host 007 with a number-looking user"
add 'сервер-1' '10.0.0.9' 65535 'админ'
check "Cyrillic host and user"
add 'web#1"' 'web.example' 1 '"22"'
check "a host name with a hash and a quote, a quoted user"
add true 'null' 1 '~'
check "host true, address null, user ~"
add 'it-s' '1e3' 22 "it's #1"
check "address 1e3, user with quote and hash"
add on '2024-01-02' 22 '0x1F'
check "host on, a date address, a hex-looking user"
add yes 10.0.0.70 23 'root'
check "host yes replaced"
remove 007
check "host 007 removed"
remove 'web#1"'
check "host with a hash and a quote removed"
for name in default yes 'сервер-1' true it-s on; do remove "$name"; done
check "every host removed"
add web 10.0.0.2 22 root
check "a host added to the empty table"

if ((failures)); then
	echo "$failures failure(s)" >&2
	exit 1
fi
echo "ok"
