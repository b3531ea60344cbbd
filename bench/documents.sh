#!/bin/bash
# Whole-process cost of the document commands on large files, side by side
# in one run with the floor of any libyaml-based reader: a small C program
# that only pulls libyaml's events from the same file. Medians of time and
# the peak resident memory of one run each.
#   bash bench/documents.sh [path/to/tamrosk]    (HOSTS=100000 ROLES=100000 RUNS=5)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$(realpath "${1:-$root/build/tamrosk}")"
hosts=${HOSTS:-100000}
roles=${ROLES:-100000}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$root/bench/lib.sh"

# An inventory of $hosts hosts, four fields each, and a playbook of $roles roles.
"$bin" --verbose 0 --workdir "$work" space create sp
python3 - "$work/sp" "$hosts" "$roles" <<'PY'
import sys
d, hosts, roles = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(d + "/hosts.yml", "w") as f:
    f.write("# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\nungrouped:\n  hosts:\n")
    for i in range(hosts):
        f.write(f"    host{i:06d}:\n      ansible_host: 10.{i >> 16 & 255}.{i >> 8 & 255}.{i & 255}\n"
                f"      ansible_port: 22\n      ansible_user: deploy\n"
                f"      ansible_python_interpreter: /usr/bin/python3\n")
with open(d + "/roles.yml", "w") as f:
    f.write("- hosts: all\n  roles:\n" + "".join(f"    - role{i:06d}\n" for i in range(roles)))
with open(d + "/big.yml", "w") as f:
    f.write("ungrouped:\n  hosts:\n    a:\n      ansible_host: 10.0.0.1\n      notes: \"" + "x" * (100 << 20) + "\"\n")
with open(d + "/tiny.yml", "w") as f:
    f.write("- hosts: all\n  roles: [" + ", ".join("a" for _ in range((10 << 20) // 3)))  # unclosed
PY
mkdir -p "$work/sp/roles"
cp "$work/sp/hosts.yml" "$work/hosts.orig"
cd "$work/sp"

floor "bare libyaml parse of hosts.yml" hosts.yml
report "hosts list" hosts.yml "$bin" hosts list
report "hosts graph" hosts.yml "$bin" hosts graph
report "__complete hosts remove ''" hosts.yml "$bin" __complete hosts remove ''
# Each run starts from the original file (its copy, some milliseconds,
# counts too).
report "hosts add (one host)" hosts.yml sh -c "cp ../hosts.orig hosts.yml && exec $bin --verbose 0 hosts add zzz 10.9.9.9 root"
middle=$(printf 'host%06d' $((hosts / 2)))
report "hosts remove (one host)" hosts.yml sh -c "cp ../hosts.orig hosts.yml && touch vars/$middle.vars.yml && exec $bin --verbose 0 hosts remove $middle"

cp roles.yml playbook.yml
floor "bare libyaml parse of $roles roles" roles.yml
report "role create" roles.yml sh -c "rm -rf roles/zzz && cp roles.yml playbook.yml && exec $bin --verbose 0 role create zzz"
report "role remove" roles.yml sh -c "cp roles.yml playbook.yml && exec $bin --verbose 0 role remove $(printf 'role%06d' $((roles / 2)))"

floor "bare libyaml parse, 100 MB variable" big.yml
cp big.yml hosts.yml
report "hosts list, 100 MB variable" big.yml "$bin" hosts list

cp tiny.yml playbook.yml
floor "bare libyaml parse, unclosed flow list" tiny.yml
report "role list, unclosed flow list" tiny.yml "$bin" role list
report "TAB on it (role remove)" tiny.yml "$bin" __complete role remove ''
