#!/bin/bash
# Whole-process cost of hosts import: an INI inventory of many hosts (half
# of its groups new to the space, half the space's own, with host and group
# variables and all's) imported into a space of as many hosts, side by side
# with the floor of any libyaml-based reader (as bench/documents.sh) parsing
# the resulting hosts.yml, and with ansible-inventory reading the two
# together (what the import is judged against) and the INI file alone.
# Each import run starts from the original space (hosts.yml and vars/
# copied back, which the reset line measures alone). Medians of time and
# the peak resident memory of one run each.
#   bash bench/import.sh [path/to/tamrosk]    (HOSTS=10000 GROUP_COUNT=100 RUNS=5)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$(realpath "${1:-$root/build/tamrosk}")"
hosts=${HOSTS:-10000}
groups=${GROUP_COUNT:-100}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$root/bench/lib.sh"

"$bin" --verbose 0 --workdir "$work" space create sp
python3 - "$work" "$hosts" "$groups" <<'PY'
import sys
d, hosts, groups = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
per = hosts // groups
# The space: $hosts hosts, four fields each, in $groups groups under all.
with open(d + "/sp/hosts.yml", "w") as f:
    f.write("# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\nall:\n  children:\n")
    for g in range(groups):
        f.write(f"    group{g:04d}:\n      hosts:\n")
        for i in range(g * per, (g + 1) * per):
            f.write(f"        host{i:06d}:\n          ansible_host: 10.{i >> 16 & 255}.{i >> 8 & 255}.{i & 255}\n"
                    f"          ansible_port: 22\n          ansible_user: deploy\n"
                    f"          ansible_python_interpreter: /usr/bin/python3\n")
for i in range(hosts):
    open(f"{d}/sp/vars/host{i:06d}.vars.yml", "w").write("---\n")
# The INI file: $hosts new hosts, the first half of its groups the space's
# own, the second half new; variables on every host and group.
with open(d + "/inventory", "w") as f:
    f.write("[all:vars]\nntp_server=pool.ntp.org\n\n")
    for g in range(groups):
        name = f"group{g:04d}" if g < groups // 2 else f"new{g:04d}"
        f.write(f"[{name}]\n")
        for i in range(g * per, (g + 1) * per):
            f.write(f"node{i:06d}.example.com ansible_host=172.16.{i >> 8 & 255}.{i & 255} ansible_port=2222 rack={i % 40}\n")
        if g >= groups // 2:
            f.write(f"\n[{name}:vars]\nhttp_port=8080\ntier=\"new\"\n")
        f.write("\n")
PY
cp -r "$work/sp" "$work/sp.orig"
cd "$work/sp"
reset="rm -rf $work/sp/vars && cp -r $work/sp.orig/vars $work/sp/vars && cp $work/sp.orig/hosts.yml $work/sp/hosts.yml"

"$bin" --verbose 0 hosts import ../inventory
cp hosts.yml ../result.yml
sh -c "$reset"
floor "bare libyaml parse of the result" ../result.yml
report "reset of the space alone" ../result.yml sh -c "$reset"
report "hosts import (with the reset)" ../result.yml sh -c "$reset && exec $bin --verbose 0 hosts import ../inventory"
report "hosts import --dry-run" ../result.yml sh -c "cp $work/sp.orig/hosts.yml hosts.yml && exec $bin --verbose 0 hosts import ../inventory --dry-run"
report "hosts import (nothing new)" ../result.yml sh -c "cp ../result.yml hosts.yml && exec $bin --verbose 0 hosts import ../inventory"
if command -v ansible-inventory >/dev/null; then
	sh -c "$reset"
	report "ansible-inventory -i hosts.yml -i INI --list" ../result.yml ansible-inventory -i hosts.yml -i ../inventory --list
	report "ansible-inventory -i INI --list" ../result.yml ansible-inventory -i ../inventory --list
fi
