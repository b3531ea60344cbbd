#!/bin/bash
# Whole-process cost of `hosts list --json`: on 100,000 hosts in 1,000
# groups against the floor of any libyaml-based reader (see lib.sh), with
# peak memory; on 10,000 hosts in 100 groups and on a small inventory with
# group and host variables against `ansible-inventory --list` itself.
#   bash bench/inventory_json.sh [path/to/tamrosk]    (HOSTS=100000 GROUP_COUNT=1000 RUNS=5)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$(realpath "${1:-$root/build/tamrosk}")"
hosts=${HOSTS:-100000}
groups=${GROUP_COUNT:-1000}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ANSIBLE_LOCAL_TEMP=$work/.ansible-tmp ANSIBLE_HOME=$work/.ansible

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$root/bench/lib.sh"

# inventory DIR HOSTS GROUPS: hosts with four fields each in groups under
# all.children, a variable per group and two for all.
inventory() {
	mkdir -p "$1"
	python3 - "$1" "$2" "$3" <<'PY'
import sys
d, hosts, groups = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
per = hosts // groups
with open(d + "/hosts.yml", "w") as f:
    f.write("all:\n  vars:\n    ntp: pool.ntp.org\n    ansible_become: yes\n  children:\n")
    for g in range(groups):
        f.write(f"    group{g:04d}:\n      vars:\n        tier: t{g}\n      hosts:\n")
        for i in range(g * per, (g + 1) * per):
            f.write(f"        host{i:06d}:\n          ansible_host: 10.{i >> 16 & 255}.{i >> 8 & 255}.{i & 255}\n"
                    f"          ansible_port: 22\n          ansible_user: deploy\n"
                    f"          ansible_python_interpreter: /usr/bin/python3\n")
PY
}

# side NAME FILE: tamrosk against ansible-inventory on FILE, medians.
side() {
	local name=$1 dir=$2 t=() a=()
	"$bin" --workdir "$dir" hosts list --json >/dev/null
	for _ in $(seq "$runs"); do
		t+=("$(elapsed "$bin" --workdir "$dir" hosts list --json)")
		a+=("$(elapsed ansible-inventory -i "$dir/hosts.yml" --list)")
	done
	local m n
	m=$(middleOf "${t[@]}")
	n=$(middleOf "${a[@]}")
	printf '%-36s %8.4f s  ansible-inventory --list %8.3f s  x%.0f faster\n' "$name" "$m" "$n" \
		"$(echo "$n / $m" | bc -l)"
}

inventory "$work/big" "$hosts" "$groups"
floor "bare libyaml parse of hosts.yml" "$work/big/hosts.yml"
report "hosts list --json ($hosts hosts)" "$work/big/hosts.yml" "$bin" --workdir "$work/big" hosts list --json
report "hosts list --json --export" "$work/big/hosts.yml" "$bin" --workdir "$work/big" hosts list --json --export

inventory "$work/mid" 10000 100
side "10,000 hosts in 100 groups" "$work/mid"
mkdir -p "$work/small"
cp "$root/tests/real/fixtures/inventories/precedence.yml" "$work/small/hosts.yml"
side "a small inventory" "$work/small"
