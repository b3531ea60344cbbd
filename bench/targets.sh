#!/bin/bash
# Whole-process cost of the target completion (install --target, hosts
# set-default) on a space of 1,000 hosts in 100 groups, side by side in one
# run with the floor of any libyaml-based reader: a small C program that
# only pulls libyaml's events from the same hosts.yml. The ratio is the
# figure; the seconds drift with the machine.
#   bash bench/targets.sh [path/to/tamrosk]    (HOSTS=1000 GROUP_COUNT=100 RUNS=300)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$(realpath "${1:-$root/build/tamrosk}")"
hosts=${HOSTS:-1000}
groups=${GROUP_COUNT:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$root/bench/lib.sh"

# The groups under all.children, each holding its share of the hosts with
# their four fields, the way an operator's inventory of tiers looks.
"$bin" --verbose 0 --workdir "$work" space create sp
python3 - "$work/sp/hosts.yml" "$hosts" "$groups" <<'PY'
import sys
path, hosts, groups = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(path, "w") as f:
    f.write("# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\nall:\n  children:\n")
    per = hosts // groups
    for g in range(groups):
        f.write(f"    group{g:03d}:\n      hosts:\n")
        for i in range(g * per, (g + 1) * per):
            f.write(f"        host{i:04d}:\n          ansible_host: 10.0.{i >> 8 & 255}.{i & 255}\n"
                    f"          ansible_port: 22\n          ansible_user: deploy\n"
                    f"          ansible_python_interpreter: /usr/bin/python3\n")
PY

cd "$work/sp"
printf 'hosts.yml: %d hosts in %d groups, %d KB\n' "$hosts" "$groups" $(($(stat -c %s hosts.yml) / 1024))
# Rounds in turn, each command once per round after a warm-up, so that the
# load of a shared machine weighs on all alike; wall time and the CPU time
# the child used (from wait4), medians of the rounds.
python3 - "$work/parse" "$bin" "${RUNS:-300}" <<'PY'
import os, statistics, sys, time
parse, tamrosk, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
commands = {
    "bare libyaml parse": [parse, "hosts.yml"],
    "install --target ''": [tamrosk, "__complete", "install", "--target", ""],
    "install --target group05": [tamrosk, "__complete", "install", "--target", "group05"],
    "install --target group001,h": [tamrosk, "__complete", "install", "--target", "group001,h"],
    "hosts set-default ''": [tamrosk, "__complete", "hosts", "set-default", ""],
    "hosts remove ''": [tamrosk, "__complete", "hosts", "remove", ""],
}
null = os.open(os.devnull, os.O_WRONLY)
def once(argv):
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{argv} ended with status {status}")
    return wall, usage.ru_utime + usage.ru_stime
wall = {name: [] for name in commands}
cpu = {name: [] for name in commands}
for round in range(runs + 10):
    for name, argv in commands.items():
        w, c = once(argv)
        if round >= 10:
            wall[name].append(w)
            cpu[name].append(c)
base_wall = statistics.median(wall["bare libyaml parse"])
base_cpu = statistics.median(cpu["bare libyaml parse"])
for name in commands:
    w, c = statistics.median(wall[name]), statistics.median(cpu[name])
    print(f"{name:30s} wall {w * 1e3:6.2f} ms  x{w / base_wall:5.2f}   cpu {c * 1e3:6.2f} ms  x{c / base_cpu:5.2f}"
          "   of the bare parse")
PY
