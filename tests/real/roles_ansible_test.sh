#!/bin/bash
# Roles made by `role create`, run by a real ansible-playbook on this
# machine (local connection): a role includes its tasks/install.yml only
# when the run sets qv_install or qv_install_<role> to true.
#   bash roles_ansible_test.sh <path-to-tamrosk> <source-dir>
set -uo pipefail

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
for role in alpha beta; do
	out=$("$bin" --workdir "$space" role create "$role")
	expect "role create $role" "[info] Роль $role создана" "$out"
	# The installation work of the role: a marker file named after it.
	cat >"$space/roles/$role/tasks/install.yml" <<YAML
# vi: set tabstop=2 shiftwidth=2 expandtab :
---
- name: Leave a marker
  copy:
    content: "$role installed\n"
    dest: "{{ marker_dir }}/$role"
YAML
done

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

if ((failures)); then
	echo "$failures failure(s)" >&2
	exit 1
fi
echo "ok"
