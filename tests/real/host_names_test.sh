#!/bin/bash
# The names and addresses `hosts add` takes, judged by the real Ansible: a
# name is taken only when `ansible-inventory --host NAME` shows that host
# with the address, port and user given, and `ansible-playbook -l NAME
# --list-hosts` selects exactly that one host. Every refused name and
# address leaves hosts.yml and vars/ as they were, with the exact message;
# and a refused name written into an inventory by hand shows why: the real
# programs then read something else (where they do; see the table).
#   bash host_names_test.sh <path-to-tamrosk> <source-dir>
set -uo pipefail
# Ansible refuses a standard input that another process made non-blocking;
# nothing here reads it.
exec </dev/null

bin=$1

# shellcheck source-path=SCRIPTDIR source=lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/check.sh"

for tool in ansible-inventory ansible-playbook python3; do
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
export LC_ALL=C.UTF-8
export ANSIBLE_LOCAL_TEMP=$work/.ansible-tmp ANSIBLE_HOME=$work/.ansible ANSIBLE_NOCOLOR=1

# Neighbours that a misread name would select or change: web for "web\n",
# w and web1..web3 for "w:1" and "web[1:3]", a and b for "a,b" and "a b",
# x for "!x" and the like.
make_space() {
	"$bin" --verbose 0 --workdir "$work" space create "$1" --name web1 --host 10.0.0.1 || return 1
	local name i=2
	for name in web web2 web3 w x a b abc; do
		"$bin" --verbose 0 --workdir "$work/$1" hosts add "$name" "10.0.0.$i" || return 1
		i=$((i + 1))
	done
}
make_space accepted && make_space refused || {
	echo "FAIL: cannot make the test spaces" >&2
	exit 1
}

# judge SPACE NAME HOST PORT USER: whether the real programs read NAME in
# SPACE's inventory as exactly that host, with these connection variables.
# Prints what they saw when not.
judge() {
	local space=$1 name=$2
	# The two judges run side by side: each takes a second or two to start.
	(cd "$space" && ansible-inventory -i hosts.yml --host "$name") >"$work/host.json" 2>"$work/host.err" &
	local inventory_pid=$!
	(cd "$space" && ansible-playbook -i hosts.yml -l "$name" --list-hosts playbook.yml) \
		>"$work/list.out" 2>"$work/list.err" &
	local playbook_pid=$!
	wait "$inventory_pid"
	local inventory_status=$?
	wait "$playbook_pid"
	local playbook_status=$?
	python3 - "$name" "$3" "$4" "$5" "$inventory_status" "$playbook_status" "$work" <<'PY'
import json, sys
name, host, port, user, inv_status, pb_status, work = sys.argv[1:]
seen = []
try:
    got = json.load(open(work + "/host.json", encoding="utf-8")) if inv_status == "0" else None
except ValueError:
    got = None
want = {"ansible_host": host, "ansible_port": int(port), "ansible_user": user}
if got is None or any(got.get(k) != v for k, v in want.items()):
    seen.append("ansible-inventory --host: status %s, %r" % (inv_status, got))
listed = None
if pb_status == "0":
    lines = open(work + "/list.out", encoding="utf-8").read().split("\n")
    for i, line in enumerate(lines):
        if line.strip().startswith("hosts ("):
            listed = [l[6:] for l in lines[i + 1:] if l.startswith("      ")]
            break
if listed != [name]:
    seen.append("ansible-playbook -l: status %s, hosts %r" % (pb_status, listed))
for s in seen:
    print("  " + s)
sys.exit(1 if seen else 0)
PY
}

# accept NAME ADDRESS USER HOST PORT: hosts add NAME ADDRESS USER succeeds
# silently, and the real programs read NAME back as exactly that host at
# HOST, PORT. All accepted hosts share one inventory, so that each stands
# among the others.
accepted=()
accept() {
	local name=$1 out
	if ! out=$("$bin" --verbose 0 --workdir "$work/accepted" hosts add -- "$1" "$2" "$3" 2>&1); then
		fail "hosts add $(printf '%q %q' "$1" "$2") was refused: $out"
		return
	fi
	expect "hosts add $(printf '%q' "$name") prints nothing" "" "$out"
	[[ -f "$work/accepted/vars/$name.vars.yml" ]] || fail "no vars file for $(printf '%q' "$name")"
	accepted+=("$name" "$4" "$5" "$3")
}

# refuse NAME ADDRESS MESSAGE MISREAD: hosts add NAME ADDRESS exits 1 with
# MESSAGE on standard output and "Error: MESSAGE" first on standard error,
# and leaves hosts.yml and vars/ as they were. With MISREAD "misread", the
# name written into a copy of the inventory by hand is not read back as
# that one host; "-" where the real programs here happen to read it right
# (the name is refused for what the host pattern means all the same).
refuse() {
	local name=$1 address=$2 message=$3 misread=$4 what
	what="hosts add $(printf '%q %q' "$name" "$address")"
	local space=$work/refused vars
	cp "$space/hosts.yml" "$work/before.yml"
	vars=$(ls -A "$space/vars")
	"$bin" --workdir "$space" hosts add -- "$name" "$address" >"$work/out" 2>"$work/err"
	expect "$what: status" 1 "$?"
	expect "$what: standard output" "$message" "$(cat "$work/out")"
	expect "$what: first line of standard error" "Error: $message" "$(head -n 1 "$work/err")"
	cmp -s "$work/before.yml" "$space/hosts.yml" || fail "$what: hosts.yml changed"
	expect "$what: vars/ unchanged" "$vars" "$(ls -A "$space/vars")"
	[[ $misread == misread ]] || return

	# The same host written by hand, as a double-quoted YAML key (raw bytes
	# where the name is no UTF-8).
	rm -rf "$work/hand" && cp -a "$space" "$work/hand"
	python3 - "$work/hand/hosts.yml" "$name" <<'PY'
import json, os, sys
path, name = sys.argv[1], os.fsencode(sys.argv[2])
try:
    key = json.dumps(name.decode("utf-8")).encode()
except UnicodeDecodeError:
    key = b'"' + name + b'"'
with open(path, "ab") as f:
    f.write(b"    " + key + b":\n      ansible_host: 10.9.9.9\n      ansible_port: 2222\n"
            b"      ansible_user: deploy\n")
PY
	if judge "$work/hand" "$name" 10.9.9.9 2222 deploy >/dev/null; then
		fail "$(printf '%q' "$name") written by hand is read right by Ansible: the table says it is not"
	fi
}

# Names that must be taken: non-ASCII, with "." and "-" inside, IPv6
# addresses, characters that mean something in patterns only at the front
# or as globs (Ansible matches an exact host name first), names that look
# like other YAML types.
accept 'сервер1' 10.0.1.1 root 10.0.1.1 22
accept 'web-1' 10.0.1.2 root 10.0.1.2 22
accept 'db.example.com' 10.0.1.3 root 10.0.1.3 22
accept 'a-' 10.0.1.4 root 10.0.1.4 22
accept 'web_2' 10.0.1.5 root 10.0.1.5 22
accept '10.0.0.5' 10.0.0.5 root 10.0.0.5 22
accept 'x!' 10.0.1.6 root 10.0.1.6 22
accept 'a&b' 10.0.1.7 root 10.0.1.7 22
accept 'a@b' 10.0.1.8 root 10.0.1.8 22
accept 'a~b' 10.0.1.9 root 10.0.1.9 22
accept 'web*' 10.0.1.10 root 10.0.1.10 22
accept 'a?c' 10.0.1.11 root 10.0.1.11 22
accept '%x' 10.0.1.12 root 10.0.1.12 22
accept 'a#b' 10.0.1.13 root 10.0.1.13 22
accept "a'b\"c" 10.0.1.14 root 10.0.1.14 22
accept 'yes' 10.0.1.15 root 10.0.1.15 22
accept '007' 10.0.1.16 root 10.0.1.16 22
accept $'a\x01b' 10.0.1.17 root 10.0.1.17 22
accept '::1' 10.0.1.18 root 10.0.1.18 22
accept 'fe80::1' 10.0.1.19 root 10.0.1.19 22
accept '2001:DB8:0:0:0:0:0:1' 10.0.1.20 root 10.0.1.20 22
accept '::ffff:10.0.0.5' 10.0.1.21 root 10.0.1.21 22
accept '::' 10.0.1.22 root 10.0.1.22 22
accept '1::' 10.0.1.23 root 10.0.1.23 22
accept '::2:3:4:5:6:7:8' 10.0.1.24 root 10.0.1.24 22
accept '1:2:3:4:5::10.0.0.5' 10.0.1.25 root 10.0.1.25 22
# Addresses that must be taken, with the host and port Ansible gets.
accept 'h-plain' 10.0.2.1 deploy 10.0.2.1 22
accept 'h-port' 10.0.2.2:2222 deploy 10.0.2.2 2222
accept 'h-hex' 'web.example.com:0x50' deploy web.example.com 80
accept 'h-one' 'h:1' '' h 1
accept 'h-max' 'h:65535' root h 65535
accept 'h-idn' 'сервер.рф:2200' root 'сервер.рф' 2200
accept 'h-v6' 'fe80::1' root fe80::1 22
accept 'h-v6-brackets' '[fe80::1]' root fe80::1 22
accept 'h-v6-port' '[2001:db8::1]:2222' root 2001:db8::1 2222
accept 'h-v6-loop' '::1' root ::1 22

for ((i = 0; i < ${#accepted[@]}; i += 4)); do
	name=${accepted[i]}
	if ! out=$(judge "$work/accepted" "$name" "${accepted[i + 1]}" "${accepted[i + 2]}" "${accepted[i + 3]}"); then
		fail "$(printf '%q' "$name") is not read back as exactly that host"
		echo "$out" >&2
	fi
done

n='Недопустимое имя хоста'
space=': имя не может содержать пробельные символы и переводы строк, в шаблоне хостов Ansible они разделяют имена'
brackets=': имя не может содержать "[" и "]", Ansible читает их в инвентаре как диапазон хостов'
comma=': имя не может содержать ",", в шаблоне хостов Ansible она разделяет имена'
colon=': имя не может содержать ":", если оно не IPv6-адрес: Ansible читает ":" в инвентаре как начало порта, а в шаблоне хостов — как разделитель имён'
leading=': имя не может начинаться с "-", "!", "&", "@" или "~", в командной строке и шаблоне хостов Ansible они означают параметр, исключение, пересечение, файл со списком хостов и регулярное выражение'
ipv6=': эту запись IPv6-адреса Ansible в шаблоне хостов делит по ":"; подойдёт '
utf8=': имя не в кодировке UTF-8, Ansible не прочтёт инвентарь с таким именем'

refuse '' 10.0.0.9 'Имя хоста не может быть пустым' misread
refuse 'a b' 10.0.0.9 "$n \"a b\"$space" misread
refuse ' web' 10.0.0.9 "$n \" web\"$space" misread
refuse 'web ' 10.0.0.9 "$n \"web \"$space" misread
refuse $'a\tb' 10.0.0.9 "$n \"a\\tb\"$space" misread
refuse $'web\n' 10.0.0.9 "$n \"web\\n\"$space" misread
refuse $'a\u00a0b' 10.0.0.9 "$n \"a\\u00a0b\"$space" misread
refuse $'a\u2028b' 10.0.0.9 "$n \"a\\u2028b\"$space" misread
refuse $'a\u3000b' 10.0.0.9 "$n \"a\\u3000b\"$space" misread
refuse 'web[1:3]' 10.0.0.9 "$n \"web[1:3]\"$brackets" misread
refuse '[x]' 10.0.0.9 "$n \"[x]\"$brackets" misread
refuse 'x]' 10.0.0.9 "$n \"x]\"$brackets" misread
refuse 'a,b' 10.0.0.9 "$n \"a,b\"$comma" misread
refuse 'w:1' 10.0.0.9 "$n \"w:1\"$colon" misread
refuse 'w:' 10.0.0.9 "$n \"w:\"$colon" misread
# A zone is no part of an IPv6 address; Ansible here reads it whole.
refuse 'fe80::1%eth0' 10.0.0.9 "$n \"fe80::1%eth0\"$colon" -
refuse '1:2:3:4:5:6:7::' 10.0.0.9 "$n \"1:2:3:4:5:6:7::\"$ipv6\"1:2:3:4:5:6:7:0\"" misread
refuse '1:2:3:4:5:6:10.0.0.5' 10.0.0.9 "$n \"1:2:3:4:5:6:10.0.0.5\"$ipv6\"1:2:3:4:5:6:a00:5\"" misread
refuse '-x' 10.0.0.9 "$n \"-x\"$leading" misread
refuse '!x' 10.0.0.9 "$n \"!x\"$leading" misread
refuse '&x' 10.0.0.9 "$n \"&x\"$leading" misread
refuse '@x' 10.0.0.9 "$n \"@x\"$leading" misread
# A pattern that starts with "~" is a regular expression; Ansible here
# looks for a host of exactly that name first.
refuse '~x' 10.0.0.9 "$n \"~x\"$leading" -
refuse $'a\xff' 10.0.0.9 "$n \"a\\xff\"$utf8" misread

a='Недопустимый адрес хоста'
forms=': ожидается ХОСТ, ХОСТ:ПОРТ, IPv6-адрес, [IPv6-адрес] или [IPv6-адрес]:ПОРТ'
refuse new 'h:22:99' "$a \"h:22:99\"$forms" -
refuse new '1.1.1.1:2200:33' "$a \"1.1.1.1:2200:33\"$forms" -
refuse new '[' "$a \"[\"$forms" -
refuse new '[fe80::1' "$a \"[fe80::1\"$forms" -
refuse new 'fe80::zz' "$a \"fe80::zz\"$forms" -
refuse new '[]' "$a \"[]\": в квадратных скобках должен стоять IPv6-адрес" -
refuse new '[h]:22' "$a \"[h]:22\": в квадратных скобках должен стоять IPv6-адрес" -
refuse new ':2222' "$a \":2222\": перед портом не указан хост" -
refuse new ':' "$a \":\": перед портом не указан хост" -
refuse new '' 'Адрес хоста не может быть пустым' -
refuse new 'h/x' "$a \"h/x\": хост не может содержать \"[\", \"]\", \"/\", \",\" и пробельные символы" -
refuse new 'a b:22' "$a \"a b:22\": хост не может содержать \"[\", \"]\", \"/\", \",\" и пробельные символы" -
refuse new 'h:0' 'ParseUint: parsing "0": value out of range' -
refuse new 'h:65536' 'ParseUint: parsing "65536": value out of range' -
refuse new 'h:22x' 'ParseUint: parsing "22x": invalid syntax' -

if ((failures)); then
	echo "$failures failure(s)" >&2
	exit 1
fi
echo "ok"
