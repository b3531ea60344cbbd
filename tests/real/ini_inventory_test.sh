#!/bin/bash
# The INI inventory reader judged by the real program: for every INI file of
# the corpus, and for each once more with CRLF line ends, the JSON the tool
# makes of it must be byte for byte what `ansible-inventory -i FILE --list`
# (and with --export) prints. A file Ansible refuses (it skips the source with a warning and
# status 0) must make the tool fail with status 1, name the line where
# Ansible does, and print no inventory.
#   bash ini_inventory_test.sh <path-to-tamrosk> <source-dir>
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
mkdir -p "$work/run"

# judge NAME FILE: the tool's JSON against Ansible's for FILE, read in an
# empty directory so that no group_vars/ join in.
judge() {
	local name=$1 file=$2 theirs ours status mode
	for mode in "" --export; do
		theirs=$(cd "$work/run" && ansible-inventory -i "$file" --list $mode 2>"$work/ansible.err")
		if grep -q -E 'Unable to parse|Skipping' "$work/ansible.err"; then
			fail "$name: Ansible does not read the corpus file: $(cat "$work/ansible.err")"
			return
		fi
		ours=$("$bin" hosts __inv-json "$file" $mode 2>"$work/ours.err")
		status=$?
		expect "$name $mode: status" 0 "$status"
		expect "$name $mode: JSON" "$theirs" "$ours"
	done
}

for file in "$src"/tests/real/fixtures/ini/*.ini; do
	name=$(basename "$file" .ini)
	cp "$file" "$work/$name.ini"
	judge "$name" "$work/$name.ini"
	sed 's/$/\r/' "$file" >"$work/$name.crlf.ini"
	judge "$name (CRLF)" "$work/$name.crlf.ini"
done

# The reader is chosen by the name as Ansible chooses it: YAML first for
# .yml, .yaml, .json and names without an extension, INI when YAML does not
# take the file; INI alone for any other name.
ini=$'[web]\nw1 a=1\nw2:2222\n[all:vars]\nx=yes\n'
yml=$'web:\n  hosts:\n    w1:\n      a: 1\n'
for case in "ini in.yml:$ini" "ini in.json:$ini" "ini noext:$ini" "ini in.cfg:$ini" \
	"yaml noext:$yml" "yaml in.yaml:$yml" "hosts only.yml:"$'h1\nh2\n' "empty.yml:"; do
	file=${case%%:*}
	printf '%s' "${case#*:}" >"$work/${file// /_}"
	judge "chosen reader for $file" "$work/${file// /_}"
done

# refuse NAME TEXT MESSAGE: a file Ansible skips as unreadable; the tool
# fails with MESSAGE.
refuse() {
	local name=$1 text=$2 message=$3 ours status
	printf '%s' "$text" >"$work/bad.ini"
	(cd "$work/run" && ansible-inventory -i "$work/bad.ini" --list >/dev/null 2>"$work/ansible.err")
	grep -q 'Unable to parse\|Skipping' "$work/ansible.err" || fail "$name: Ansible reads what the tool refuses"
	ours=$("$bin" hosts __inv-json "$work/bad.ini" 2>/dev/null)
	status=$?
	expect "$name: status" 1 "$status"
	expect "$name: message" "Ansible не примет $work/bad.ini: $message" "$ours"
}

refuse "unbalanced quote" $'[g]\nh1 a="x\n' \
	'строка 2: не закрыта кавычка: h1 a="x'
refuse "word without =" $'[g]\nh1 a=1 lonely\n' \
	'строка 2: у хоста ожидалась переменная ключ=значение, а написано "lonely"'
refuse "vars of an undefined group" $'[g]\nh1\n[nowhere:vars]\na=1\n' \
	'строка 3: секция [nowhere:vars] для группы, которая нигде не задана'
refuse "children naming an undefined group" $'[p:children]\nmissing\n' \
	'строка 2: секция [p:children] называет группу "missing", которая нигде не задана'
refuse "unknown section kind" $'[g:members]\nh1\n' \
	'строка 1: у секции [g:members] неизвестный вид "members"'
refuse "spaces in a section" $'[my group]\nh1\n' \
	'строка 1: секция [my group] записана неверно: в ней не должно быть пробелов и других недопустимых знаков'
refuse "vars line without =" $'[g]\nh1\n[g:vars]\njust text\n' \
	'строка 4: ожидалось ключ=значение, а написано "just text"'
refuse "cycle of children" $'[a:children]\nb\n[b:children]\na\n' \
	'строка 4: группа "a" в children группы "b" замыкает круг: "b" уже входит в неё'
# Ansible reads bytes that are no UTF-8 into names it prints as "?" (it
# does not skip the file): the tool refuses them.
printf '[g]\nh\3771\n' >"$work/latin1.ini"
ours=$("$bin" hosts __inv-json "$work/latin1.ini" 2>/dev/null)
expect "no UTF-8: status" 1 "$?"
expect "no UTF-8: message" "$work/latin1.ini: строка 2: байты не в UTF-8; Ansible прочтёт их искажёнными" "$ours"
refuse "host ending in a colon" $'[g]\nh1:\n' \
	'строка 2: имя хоста "h1:" кончается двоеточием, а двоеточие в нём оставлено для порта'

# Values Ansible reads but cannot print (it crashes with status 250), or
# reads by rules the tool does not know: refused, with the line.
unprintable() {
	local name=$1 value=$2 message=$3 ours status
	printf '[g]\nh\n[g:vars]\nv=%s\n' "$value" >"$work/value.ini"
	ours=$("$bin" hosts __inv-json "$work/value.ini" 2>/dev/null)
	status=$?
	expect "$name: status" 1 "$status"
	expect "$name: message" "$work/value.ini: строка 4: $message" "$ours"
}
unprintable "a set" '{1, 2}' 'значение {1, 2} Ansible прочтёт, но не сможет вывести (множество)'
(cd "$work/run" && ansible-inventory -i "$work/value.ini" --list >/dev/null 2>&1)
expect "a set: Ansible's status" 250 "$?"
unprintable "a complex number" '1+2j' 'значение 1+2j Ansible прочтёт, но не сможет вывести (комплексное число)'
(cd "$work/run" && ansible-inventory -i "$work/value.ini" --list >/dev/null 2>&1)
expect "a complex number: Ansible's status" 250 "$?"
unprintable "a character by name" "'\\N{EM DASH}'" \
	"значение '\\N{EM DASH}' не прочесть так, как его прочтёт Ansible (символ по имени \\N{...})"

# Group names Ansible warns about and still reads: read, with a warning.
printf '[web-servers]\nw1\n' >"$work/dash.ini"
judge "group name with a dash" "$work/dash.ini"
grep -q 'Invalid characters were found in group names' "$work/ansible.err" ||
	fail "group name with a dash: Ansible gave no warning"
expect "group name with a dash: warning" \
	'[warning] в именах групп '"$work"'/dash.ini есть знаки, которых Ansible в них не ждёт (он их оставляет): "web-servers"' \
	"$(cat "$work/ours.err")"

# Sources Ansible would run or hand to a plugin: the tool reads nothing of
# them and runs nothing.
printf '#!/bin/sh\ntouch "%s/ran"\necho "{}"\n' "$work" >"$work/script.ini"
chmod +x "$work/script.ini"
ours=$("$bin" hosts __inv-json "$work/script.ini" 2>/dev/null)
expect "executable source: status" 1 "$?"
expect "executable source: message" "$work/script.ini: исполняемый файл; Ansible запустил бы его как скрипт инвентаря, а tamrosk ничего не запускает (снимите бит исполнения, если это файл инвентаря)" "$ours"
[[ -e $work/ran ]] && fail "executable source: the tool ran it"
printf 'plugin: constructed\nstrict: false\n' >"$work/plugin.yml"
ours=$("$bin" hosts __inv-json "$work/plugin.yml" 2>/dev/null)
expect "plugin configuration: status" 1 "$?"
expect "plugin configuration: message" "$work/plugin.yml: ключ plugin в начале файла делает его настройкой модуля инвентаря, а не инвентарём; tamrosk такие источники не читает" "$ours"

exit $((failures > 0))
