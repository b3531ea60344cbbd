#!/bin/bash
# Whole-process cost of `hosts list --target P` side by side with
# `ansible-playbook -i hosts.yml playbook.yml -l P --list-hosts`, which
# lists the same hosts, on the nested fixture (19 hosts) and on 10,000
# hosts in 100 groups. Medians of runs taken in turn, and the ratio.
#   bash bench/target_hosts.sh [path/to/tamrosk]    (RUNS=5)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$(realpath "${1:-$root/build/tamrosk}")"
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ANSIBLE_LOCAL_TEMP=$work/.ansible-tmp ANSIBLE_HOME=$work/.ansible

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$root/bench/lib.sh"

versus() {
	local name=$1 pattern=$2 o=() t=()
	for _ in $(seq "$runs"); do
		o+=("$(elapsed "$bin" hosts list --target "$pattern")")
		t+=("$(elapsed ansible-playbook -i hosts.yml playbook.yml -l "$pattern" --list-hosts)")
	done
	local mo mt
	mo=$(middleOf "${o[@]}")
	mt=$(middleOf "${t[@]}")
	printf '%-36s %8.4f s  ansible-playbook %8.3f s  x%7.1f faster\n' "$name" "$mo" "$mt" \
		"$(echo "$mt / $mo" | bc -l)"
}

"$bin" --verbose 0 --workdir "$work" space create sp >/dev/null
cd "$work/sp"
cp "$root/tests/real/fixtures/inventories/nested.hosts.yml" hosts.yml
versus "nested: europe:!db" 'europe:!db'
versus "nested: ~fra[0]" '~fra[0]'

python3 - hosts.yml <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("all:\n  children:\n")
    for g in range(100):
        f.write(f"    group{g:03d}:\n      hosts:\n")
        for i in range(g * 100, (g + 1) * 100):
            f.write(f"        host{i:05d}:\n          ansible_host: 10.{i >> 16}.{i >> 8 & 255}.{i & 255}\n")
PY
versus "10,000 hosts: group0*:!host000*" 'group0*:!host000*'
