#!/bin/bash
# `role create` and `role remove` on playbooks of real-world shape, judged
# by the real ansible-playbook: after every edit that succeeds,
# `ansible-playbook --syntax-check` passes (no play is left naming a role
# whose directory went), and a removal that is refused, because a later
# play or another role's dependencies still name the role, leaves
# playbook.yml and roles/ byte for byte. A role named by its path counts
# as named.
#   bash roles_in_use_test.sh <path-to-tamrosk> <source-dir>
set -uo pipefail
# Ansible refuses a standard input that another process made non-blocking;
# nothing here reads it.
exec </dev/null

bin=$1
fixtures=$2/tests/real/fixtures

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

# syntax_ok WHAT: the real judge accepts the space's playbook.
syntax_ok() {
	local out
	out=$(cd "$space" && ansible-playbook -i localhost, --syntax-check playbook.yml 2>&1) ||
		fail "$1: ansible-playbook --syntax-check: $out"
}

# state: every path below the space with the content of its files.
state() {
	(cd "$space" && find . -print | LC_ALL=C sort && find . -type f -exec sha256sum {} + | LC_ALL=C sort)
}

# shape NAME PLAYBOOK-FILE [ROLE META-TEXT]: a space with the roles common,
# web, app and pg (each with one task), base.yml for imports, the playbook,
# and optionally ROLE's meta/main.yml.
shape() {
	rm -rf "$space" && mkdir -p "$space/roles"
	: >"$space/hosts.yml" # the commands refuse a directory that is no space
	printf -- '- hosts: all\n  gather_facts: false\n  tasks: []\n' >"$space/base.yml"
	for role in common web app pg; do
		mkdir -p "$space/roles/$role/tasks"
		echo "- ansible.builtin.debug: {msg: $role}" >"$space/roles/$role/tasks/main.yml"
	done
	cp "$2" "$space/playbook.yml"
	if (($# > 2)); then
		mkdir -p "$space/roles/$3/meta"
		printf '%s' "$4" >"$space/roles/$3/meta/main.yml"
	fi
	syntax_ok "$1: as written"
}

# edits NAME EDIT...: each EDIT is "create ROLE", "remove ROLE" (which must
# succeed) or "refuse ROLE MESSAGE" (which must fail with MESSAGE and change
# nothing). After each, the playbook passes the syntax check.
edits() {
	local name=$1 edit verb role message out before
	shift
	for edit in "$@"; do
		verb=${edit%% *} && role=${edit#* } && role=${role%% *}
		message=${edit#* "$role" }
		before=$(state)
		out=$("$bin" --verbose 0 --workdir "$space" role "${verb/refuse/remove}" "$role" 2>/dev/null)
		status=$?
		case $verb in
		create)
			expect "$name: role create $role" "0 " "$status $out"
			[[ -d $space/roles/$role ]] || fail "$name: roles/$role not made"
			;;
		remove)
			expect "$name: role remove $role" "0 " "$status $out"
			[[ ! -e $space/roles/$role ]] || fail "$name: roles/$role still there"
			;;
		refuse)
			expect "$name: role remove $role refused" "1 $message" "$status $out"
			expect "$name: role remove $role changed nothing" "$before" "$(state)"
			;;
		esac
		syntax_ok "$name: after $verb $role"
	done
}

# The fixtures of the edit tests: every role a play lists can go, one by one.
for fixture in flowroles import roles site; do
	shape "$fixture" "$fixtures/$fixture.playbook.yml"
	edits "$fixture" "create newrole" "remove newrole" "create pg2" "remove common" "remove web" "remove app" \
		"remove pg2"
done

used="; сначала уберите её оттуда"

# A role in two plays stays while the later play names it; a role only the
# later play names is refused too; the first play's own roles go.
shape twoplays "$fixtures/twoplays.playbook.yml"
edits twoplays \
	"refuse common Роль \"common\" нельзя удалить: её ещё использует плей \"Application tier\" в playbook.yml$used" \
	"refuse app Роль \"app\" нельзя удалить: её ещё использует плей \"Application tier\" в playbook.yml$used" \
	"create newrole" "remove web" "remove newrole"

# A role listed twice, plain and in mapping form: every entry goes with it.
cat >"$work/twice.yml" <<'YAML'
- hosts: all
  gather_facts: false
  roles:
    - role: pg
      tags: db
    - common
    - pg
    - { role: web, tags: [tls] }
    - name: pg
YAML
shape twice "$work/twice.yml"
edits twice "remove pg" "remove common" "create pg" "remove pg"
expect "twice: what is left" $'- hosts: all\n  gather_facts: false\n  roles:\n    - { role: web, tags: [tls] }' \
	"$(cat "$space/playbook.yml")"

# Another role's dependency, plain and in mapping form, keeps the role; once
# the dependency goes (with its role), the role can go.
for meta in $'dependencies: [pg]\n' $'dependencies:\n  - role: pg\n    vars: {port: 5432}\n'; do
	printf -- '- hosts: all\n  gather_facts: false\n  roles: [app, pg]\n' >"$work/deps.yml"
	shape dependency "$work/deps.yml" app "$meta"
	edits dependency \
		"refuse pg Роль \"pg\" нельзя удалить: её ещё использует роль \"app\" (dependencies в её meta/main.yml)$used" \
		"remove app" "remove pg"
done

# A role named by its path (roles/pg, ./roles/pg, pg/, the absolute path):
# in the first play the entry is one of the role's and goes with it; in a
# later play or in another role's dependencies it is a use like the name.
for form in roles/pg ./roles/pg pg/ "$space/roles/pg"; do
	printf -- '- hosts: all\n  gather_facts: false\n  roles: [common, "%s", web]\n' "$form" >"$work/bypath.yml"
	shape "first play names $form" "$work/bypath.yml"
	edits "first play names $form" "remove pg"
	expect "first play names $form: what is left" \
		$'- hosts: all\n  gather_facts: false\n  roles: [common, web]' "$(cat "$space/playbook.yml")"

	printf -- '- hosts: all\n  gather_facts: false\n  roles: [pg]\n- name: Later\n  hosts: all\n  gather_facts: false\n  roles: ["%s"]\n' \
		"$form" >"$work/bypath.yml"
	shape "later play names $form" "$work/bypath.yml"
	edits "later play names $form" \
		"refuse pg Роль \"pg\" нельзя удалить: её ещё использует плей \"Later\" в playbook.yml$used"

	printf -- '- hosts: all\n  gather_facts: false\n  roles: [app, pg]\n' >"$work/deps.yml"
	shape "dependency names $form" "$work/deps.yml" app "dependencies: [\"$form\"]"$'\n'
	edits "dependency names $form" \
		"refuse pg Роль \"pg\" нельзя удалить: её ещё использует роль \"app\" (dependencies в её meta/main.yml)$used" \
		"remove app" "remove pg"
done

if ((failures)); then
	echo "$failures failure(s)" >&2
	exit 1
fi
echo "ok"
