#!/bin/bash
# Roles made by `role create`, run by a real ansible-playbook on this
# machine (local connection): a role includes its tasks/install.yml only
# when the run sets qv_install or qv_install_<role> to true.
#   bash roles_ansible_test.sh <path-to-tamrosk> <source-dir>
set -uo pipefail
# Ansible refuses a standard input that another process made non-blocking;
# nothing here reads it.
exec </dev/null

bin=$1

# shellcheck source-path=SCRIPTDIR source=lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/check.sh"

if ! command -v ansible-playbook >/dev/null; then
	echo "FAIL: ansible-playbook is not installed" >&2
	exit 1
fi
if [[ ! -x $bin ]]; then
	echo "FAIL: $bin is not built" >&2
	exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
space=$work/demo
markers=$work/markers

"$bin" --verbose 0 --workdir "$work" space create demo || {
	echo "FAIL: tamrosk space create" >&2
	exit 1
}
# create_role NAME: `role create`, and as the installation work of the role
# a marker file named after it.
create_role() {
	local role=$1 out
	out=$("$bin" --workdir "$space" role create "$role")
	expect "role create $role" "[info] Роль $role создана" "$out"
	cat >"$space/roles/$role/tasks/install.yml" <<YAML
# vi: set tabstop=2 shiftwidth=2 expandtab :
---
- name: Leave a marker
  copy:
    content: "$role installed\n"
    dest: "{{ marker_dir }}/$role"
YAML
}
create_role alpha
create_role beta

# run_play NAME EXPECTED-MARKERS [extra ansible-playbook arguments...]:
# runs the space's playbook on the host default and compares the markers
# left behind (a sorted list of "<role>: <content>").
run_play() {
	local name=$1 expected=$2
	shift 2
	rm -rf "$markers"
	mkdir -p "$markers"
	if ! (cd "$space" &&
		ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_LOCAL_TEMP="$work/tmp" \
			ANSIBLE_REMOTE_TEMP="$work/tmp" ansible-playbook -c local -i hosts.yml -l default \
			-e "marker_dir=$markers" "$@" playbook.yml) >"$work/run.log" 2>&1; then
		fail "$name: ansible-playbook failed"
		cat "$work/run.log" >&2
		return
	fi
	check_markers "$name" "$expected"
}

# check_markers NAME EXPECTED-MARKERS: compares the markers left behind.
check_markers() {
	local name=$1 expected=$2
	local actual="" f
	for f in "$markers"/*; do
		[[ -e $f ]] || continue
		actual+="$(basename "$f"): $(cat "$f")"$'\n'
	done
	expect "$name" "$expected" "$actual"
}

both=$'alpha: alpha installed\nbeta: beta installed\n'
run_play "no variable: nothing installed" ""
run_play "qv_install=true: every role" "$both" -e qv_install=true
run_play "qv_install_alpha=true: alpha alone" $'alpha: alpha installed\n' -e qv_install_alpha=true
run_play "qv_install defined as false: nothing" "" -e '{"qv_install": false, "qv_install_beta": false}'
run_play "another role's variable: nothing" "" -e qv_install_gamma=true

# A removed role no longer runs; the other one still runs by its name.
"$bin" --verbose 0 --workdir "$space" role remove alpha
run_play "removed role" $'beta: beta installed\n' -e qv_install_alpha=true -e qv_install_beta=true

# `install <name>` runs the installation of that role alone, for any name
# that `role create` takes (a Cyrillic one and a leading digit here): the
# program's own command line, through a stand-in for ansible-playbook that
# only adds the local connection and the marker directory.
create_role гамма
create_role 2nd_role
cat >"$work/ansible-local" <<SH
#!/bin/bash
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_LOCAL_TEMP="$work/tmp" ANSIBLE_REMOTE_TEMP="$work/tmp"
exec ansible-playbook -c local -e "marker_dir=$markers" "\$@"
SH
chmod +x "$work/ansible-local"
for role in гамма 2nd_role beta; do
	rm -rf "$markers"
	mkdir -p "$markers"
	if ! "$bin" --verbose 0 --workdir "$space" install "$role" --ansible-bin "$work/ansible-local" \
		>"$work/run.log" 2>&1; then
		fail "install $role: failed"
		cat "$work/run.log" >&2
		continue
	fi
	check_markers "install $role: that role alone" "$role: $role installed"$'\n'
done

if ((failures)); then
	echo "$failures failure(s)" >&2
	exit 1
fi
echo "ok"
