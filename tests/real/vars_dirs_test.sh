#!/bin/bash
# group_vars/ and host_vars/ beside hosts.yml, judged by the real program run
# inside the space: `hosts list --json`, `--json --export` and `hosts show`
# of every host must print what `ansible-inventory -i hosts.yml --list`
# (with --export) and `--host NAME` print, byte for byte, for layouts in the
# shapes real projects keep. Where Ansible fails on a vars file (status 4,
# no file named), the tool fails with status 1 and a message naming it.
#   bash vars_dirs_test.sh <path-to-tamrosk> <source-dir>
set -uo pipefail
# Ansible refuses a standard input that another process made non-blocking;
# nothing here reads it.
exec </dev/null

bin=$1

# shellcheck source-path=SCRIPTDIR source=lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/check.sh"

command -v ansible-inventory >/dev/null || {
	echo "FAIL: ansible-inventory is not installed" >&2
	exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ANSIBLE_LOCAL_TEMP=$work/.ansible-tmp ANSIBLE_HOME=$work/.ansible ANSIBLE_NOCOLOR=1

# fresh HOSTS_YML: an empty space in $work/space with that inventory.
fresh() {
	rm -rf "$work/space" "$work/shared"
	mkdir "$work/space"
	: >"$work/space/playbook.yml" # the commands refuse a directory that is no space
	printf '%s' "$1" >"$work/space/hosts.yml"
}

# put PATH TEXT: writes a file of the space, making its directories.
put() {
	mkdir -p "$(dirname "$work/space/$1")"
	printf '%s' "$2" >"$work/space/$1"
}

# compare NAME MESSAGE OURS_ARGS -- THEIRS_ARGS: runs both inside the space.
# With Ansible's success, the outputs must be equal and ours succeed
# quietly; with its failure (status 4), ours must fail with status 1 and
# the message MESSAGE, printing no inventory.
compare() {
	local name=$1 message=$2 ours theirs status theirStatus
	shift 2
	local -a mine=()
	while [[ $1 != -- ]]; do
		mine+=("$1")
		shift
	done
	shift
	theirs=$(cd "$work/space" && ansible-inventory -i hosts.yml "$@" 2>"$work/ansible.err")
	theirStatus=$?
	ours=$(cd "$work/space" && "$bin" "${mine[@]}" 2>"$work/ours.err")
	status=$?
	if ((theirStatus != 0)); then
		expect "$name: Ansible's status" 4 "$theirStatus"
		expect "$name: status where Ansible fails" 1 "$status"
		expect "$name: message where Ansible fails" "$message" "$ours"
		grep -qF "Error: $message" "$work/ours.err" || fail "$name: no error on standard error"
		return
	fi
	[[ -z $message ]] || fail "$name: Ansible succeeds where the tool is expected to fail"
	expect "$name: status" 0 "$status"
	expect "$name: standard error" "" "$(cat "$work/ours.err")"
	if [[ $ours != "$theirs" ]]; then
		fail "$name: output differs from ansible-inventory $*"
		diff <(printf '%s\n' "$theirs") <(printf '%s\n' "$ours") | head -20 >&2
	fi
}

# The names of every host in the inventory of the space, by Ansible's
# graph, which reads no vars file.
hostNames() {
	(cd "$work/space" && ansible-inventory -i hosts.yml --graph 2>/dev/null) | sed -n 's/.*|--\([^@].*\)$/\1/p' | sort -u
}

# judge NAME [LIST_MESSAGE EXPORT_MESSAGE [HOST=MESSAGE...]]: every command
# for the space; the messages are those expected where Ansible fails.
judge() {
	local name=$1 list=${2:-} export=${3:-} host message
	shift 3 || shift $#
	compare "$name: --json" "$list" hosts list --json -- --list
	compare "$name: --json --export" "$export" hosts list --json --export -- --list --export
	local -a hosts
	mapfile -t hosts < <(hostNames)
	expect "$name: the hosts of the inventory" "db1.example.com lone web1.example.com web2.example.com" "${hosts[*]}"
	for host in "${hosts[@]}"; do
		message=
		for pair in "$@"; do
			[[ ${pair%%=*} == "$host" ]] && message=${pair#*=}
		done
		compare "$name: show $host" "$message" hosts show "$host" -- --host "$host"
	done
}

inventory='# groups nested two levels, a priority, hosts by fully qualified names
all:
  vars:
    ntp: inv_all
    level: inv_all
    from_child: inv_all
  children:
    web:
      vars: {level: inv_web, port_web: 80}
      hosts:
        web1.example.com:
        web2.example.com: {level: inv_host}
    db:
      vars:
        ansible_group_priority: 5
        level: inv_db
      children:
        db_primary:
          vars: {from_child: inv_db_primary}
          hosts:
            db1.example.com:
    empty:
    ungrouped:
      hosts:
        lone:
'

# The shapes real projects keep, all in one space.
fresh "$inventory"
put group_vars/all/10-base.yml $'level: gv_all\nlist: [1, 2]\nfrom_child: gv_all\n'
put group_vars/all/20-net.yaml $'dns: [10.0.0.1]\nlist: [3]\n'
put group_vars/all/net $'# no extension, read all the same\nmtu: 9000\n'
put group_vars/all/z.json '{"timeout": 1e3, "ratio": 0.5, "nested": {"b": 2, "a": 1}}'
put group_vars/all/sub/deeper.yml $'deeper: yes\n'
put group_vars/all/x.d/skipped.yml $'skipped: true\n'
put group_vars/all/.hidden.yml $'hidden: true\n'
put group_vars/all/backup.yml~ $'backup: true\n'
put group_vars/all/notes.txt $'not yaml at all: [\n'
put group_vars/all.yml $'hidden_by_dir: true\n'
put group_vars/web.yml $'level: gv_web\nmode: 0644\nwhen: 2001-12-14\nduration: 1:30\n'
put group_vars/web.yaml $'hidden_by_yml: true\n'
put group_vars/web.json '{"hidden_by_yml": true}'
put group_vars/ungrouped.yaml $'hidden_by_yml: true\n'
put group_vars/db.json '{"level": "gv_db", "big": 12345678901234567890, "off": false}'
put group_vars/db_primary.yml ''
put group_vars/ungrouped.yml $'# only comments here\n# and here\n'
put group_vars/empty.yml $'{}\n'
put group_vars/nothing.yml $'- named after no group, never read\n'
put host_vars/web1.example.com $'---\nlevel: hv_web1\nsecret: !vault |\n  $ANSIBLE_VAULT;1.1;AES256\n  62313365396662343061393464336163383764373764613633653634306231386433626436623361\nempty_value:\nflag: off\n'
put host_vars/db1.example.com/a.yml $'level: hv_a\nonly_a: 1\n'
put host_vars/db1.example.com/b.yml $'level: hv_b\n'
put host_vars/lone.yml $'false\n'
judge "corpus"

# The same variables through a symlinked group_vars/.
mv "$work/space/group_vars" "$work/shared"
ln -s ../shared "$work/space/group_vars"
judge "symlinked group_vars"

# Files Ansible reads and cannot combine: each fails the commands that read
# it, and no other.
combine() { echo "Ansible не сможет объединить переменные из $1: в начале файла $2, а не словарь переменных"; }
vault() { echo "Файл $1 зашифрован Ansible Vault: Ansible нужен пароль vault, чтобы его прочесть, и без пароля он не запустится"; }

fresh "$inventory"
put host_vars/web1.example.com.yml $'- a\n- b\n'
judge "list in host_vars" "$(combine host_vars/web1.example.com.yml список)" \
	"$(combine host_vars/web1.example.com.yml список)" "web1.example.com=$(combine host_vars/web1.example.com.yml список)"

fresh "$inventory"
put group_vars/empty.yml $'just a line of text\n'
judge "text in a group without hosts" "" "$(combine group_vars/empty.yml текст)"

fresh "$inventory"
put group_vars/all/README $'Variables of every host live here.\n'
put group_vars/all/main.yml $'a: 1\n'
msg=$(combine group_vars/all/README текст)
judge "README in group_vars/all" "$msg" "$msg" "web1.example.com=$msg" "web2.example.com=$msg" \
	"db1.example.com=$msg" "lone=$msg"

fresh "$inventory"
put group_vars/db_primary.json '42'
msg=$(combine group_vars/db_primary.json число)
judge "number in group_vars" "$msg" "$msg" "db1.example.com=$msg"

# A whole-file vault without a password: --list and --export fail, --host
# of a host that does not read it does not.
fresh "$inventory"
put group_vars/db.yml $'$ANSIBLE_VAULT;1.1;AES256\n62313365396662343061393464336163383764373764613633653634306231386433626436623361\n'
msg=$(vault group_vars/db.yml)
judge "vault in group_vars" "$msg" "$msg" "db1.example.com=$msg"

# An unknown host, and a host named only in a vars file, are no hosts.
fresh "$inventory"
put host_vars/ghost.yml $'a: 1\n'
for name in ghost nobody; do
	out=$(cd "$work/space" && "$bin" hosts show "$name" 2>/dev/null)
	expect "show $name: status" 1 "$?"
	expect "show $name: message" "Хоста \"$name\" нет в hosts.yml" "$out"
done

# The origin of each value, judged by taking it away: the first line's value
# is Ansible's; with the line that set it removed, Ansible's value is the one
# listed next, and once the last is removed the variable is gone.
fresh $'all:\n  vars:\n    v: inv_all\n    w: inv_all\n  children:\n    web:\n      vars:\n        v: inv_web\n        u: inv_web\n      hosts:\n        h1:\n          v: inv_h1\n          t: inv_h1\n    db:\n      vars:\n        ansible_group_priority: 2\n        u: inv_db\n      hosts:\n        h1:\n          t: inv_h1_db\n'
put group_vars/all/a.yml $'v: gv_all_a\nu: gv_all_a\n'
put group_vars/all/b.yml $'v: gv_all_b\n'
put group_vars/web.yml $'w: gv_web\nu: gv_web\n'
put group_vars/db.json $'{\n"u": "gv_db",\n"s": [1, 2.5]\n}\n'
put host_vars/h1/x.yml $'t: hv_x\nv: hv_x\n'
put host_vars/h1/y $'v: hv_y\n'
# originRows VAR: "value<TAB>file:line" for each line of VAR in --origin.
originRows() {
	(cd "$work/space" && "$bin" hosts show h1 --origin) | python3 -c 'import re, sys
name = None
for line in sys.stdin:
    fields = re.split(r"\s{2,}", line.rstrip("\n"))
    if not line.startswith(" "):
        name = fields.pop(0)
    else:
        fields.pop(0)
    if name == sys.argv[1]:
        print(fields[0] + "\t" + fields[1])' "$1"
}
# theirValue VAR: Ansible's value of VAR for h1 as one line of JSON, or <none>.
theirValue() {
	(cd "$work/space" && ansible-inventory -i hosts.yml --host h1 2>/dev/null) | python3 -c 'import json, sys
d = json.load(sys.stdin)
print(json.dumps(d[sys.argv[1]], ensure_ascii=False) if sys.argv[1] in d else "<none>")' "$1"
}
for var in s t u v w; do
	mapfile -t rows < <(originRows "$var")
	((${#rows[@]} > 0)) || fail "origin of $var: no line"
	while ((${#rows[@]} > 0)); do
		expect "origin of $var: the value is Ansible's" "$(theirValue "$var")" "${rows[0]%%$'\t'*}"
		place=${rows[0]#*$'\t'}
		sed -i "${place##*:}d" "$work/space/${place%:*}"
		next=("${rows[@]:1}")
		mapfile -t rows < <(originRows "$var")
		expect "origin of $var after removing $place" "${next[*]%%$'\t'*}" "${rows[*]%%$'\t'*}"
	done
	expect "origin of $var: gone with its last source" "<none>" "$(theirValue "$var")"
done

exit $((failures > 0))
