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

cat >"$work/parse.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
#include <yaml.h>
/* Reads the file whole and pulls every event: the floor of a reader. */
int main(int argc, char **argv) {
  FILE *f = fopen(argv[1], "rb");
  if (!f) return 1;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fseek(f, 0, SEEK_SET);
  unsigned char *buf = malloc(n + 1);
  if (fread(buf, 1, n, f) != (size_t)n) return 1;
  yaml_parser_t p;
  yaml_event_t e;
  yaml_parser_initialize(&p);
  yaml_parser_set_input_string(&p, buf, n);
  for (;;) {
    if (!yaml_parser_parse(&p, &e)) return 1;
    int end = e.type == YAML_STREAM_END_EVENT;
    yaml_event_delete(&e);
    if (end) break;
  }
  return 0;
}
C
gcc -O2 "$work/parse.c" -o "$work/parse" -lyaml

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

# Seconds one run of a command takes.
elapsed() {
	local s e
	s=$(date +%s.%N)
	"$@" >/dev/null 2>&1 || true
	e=$(date +%s.%N)
	echo "$e - $s" | bc
}
middleOf() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
peak() { { /usr/bin/time -f %M "$@" 2>&1 >/dev/null || true; } | tail -1; }

# The bare parse of a file, with its peak memory and the file's size.
floor() {
	local name=$1 file=$2 t=()
	for _ in $(seq "$runs"); do t+=("$(elapsed "$work/parse" "$file")"); done
	printf '%-36s %8.3f s  peak %d KB (file %d KB)\n' "$name" "$(middleOf "${t[@]}")" \
		"$(peak "$work/parse" "$file")" $(($(stat -c %s "$file") / 1024))
}

# The median of runs of a command and of the bare parse of file, run in
# turn after a warm-up of each: a shared machine whose load drifts then
# weighs on both alike, and the ratio holds where the seconds do not.
report() {
	local name=$1 file=$2
	shift 2
	"$@" >/dev/null 2>&1 || true
	"$work/parse" "$file" || true
	local f=() t=()
	for _ in $(seq "$runs"); do
		f+=("$(elapsed "$work/parse" "$file")")
		t+=("$(elapsed "$@")")
	done
	local m b
	m=$(middleOf "${t[@]}")
	b=$(middleOf "${f[@]}")
	printf '%-36s %8.3f s  x%5.2f of the bare parse (%.3f s)   peak %7d KB\n' "$name" "$m" \
		"$(echo "$m / $b" | bc -l)" "$b" "$(peak "$@")"
}

group=$(printf 'group%04d' $((groups / 2)))
floor "bare libyaml parse of hosts.yml" hosts.yml
# Each run starts from the original file (its copy counts too).
report "hosts add (into ungrouped)" hosts.yml sh -c "cp ../hosts.orig hosts.yml && exec $bin --verbose 0 hosts add zzz 10.9.9.9 root"
report "hosts add --group (existing group)" hosts.yml sh -c "cp ../hosts.orig hosts.yml && exec $bin --verbose 0 hosts add zzz 10.9.9.9 root --group $group"
cp ../hosts.orig hosts.yml
report "hosts list" hosts.yml "$bin" hosts list
report "hosts list --group (one group)" hosts.yml "$bin" hosts list --group "$group"
