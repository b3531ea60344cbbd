#!/bin/bash
# Whole-process cost of the group commands on an inventory of many hosts in
# many groups, side by side with the floor of any libyaml-based reader (as
# bench/documents.sh): a host added to a group against one added to
# ungrouped on the same file, and the hosts of one group listed. Medians
# of time and the peak resident memory of one run each.
#   bash bench/groups.sh [path/to/tamrosk]    (HOSTS=100000 GROUP_COUNT=1000 RUNS=5)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$(realpath "${1:-$root/build/tamrosk}")"
hosts=${HOSTS:-100000}
groups=${GROUP_COUNT:-1000}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$root/bench/lib.sh"

# $hosts hosts, four fields each, in $groups groups under all.children.
"$bin" --verbose 0 --workdir "$work" space create sp
python3 - "$work/sp" "$hosts" "$groups" <<'PY'
import sys
d, hosts, groups = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
per = hosts // groups
with open(d + "/hosts.yml", "w") as f:
    f.write("# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\nall:\n  children:\n")
    for g in range(groups):
        f.write(f"    group{g:04d}:\n      hosts:\n")
        for i in range(g * per, (g + 1) * per):
            f.write(f"        host{i:06d}:\n          ansible_host: 10.{i >> 16 & 255}.{i >> 8 & 255}.{i & 255}\n"
                    f"          ansible_port: 22\n          ansible_user: deploy\n"
                    f"          ansible_python_interpreter: /usr/bin/python3\n")
PY
cp "$work/sp/hosts.yml" "$work/hosts.orig"
cd "$work/sp"

group=$(printf 'group%04d' $((groups / 2)))
floor "bare libyaml parse of hosts.yml" hosts.yml
# Each run starts from the original file (its copy counts too).
report "hosts add (into ungrouped)" hosts.yml sh -c "cp ../hosts.orig hosts.yml && exec $bin --verbose 0 hosts add zzz 10.9.9.9 root"
report "hosts add --group (existing group)" hosts.yml sh -c "cp ../hosts.orig hosts.yml && exec $bin --verbose 0 hosts add zzz 10.9.9.9 root --group $group"
cp ../hosts.orig hosts.yml
report "hosts list" hosts.yml "$bin" hosts list
report "hosts list --group (one group)" hosts.yml "$bin" hosts list --group "$group"
