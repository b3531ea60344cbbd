#!/bin/bash
# Whole-process cost of the inventory views (hosts list --json, hosts graph)
# side by side with ansible-inventory printing the same thing, and with the
# floor of any libyaml-based reader on a large file. Medians of time and the
# peak resident memory of one run each.
#   bash bench/inventory.sh [path/to/tamrosk]    (RUNS=5 BIG=100000)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$(realpath "${1:-$root/build/tamrosk}")"
runs=${RUNS:-5}
big=${BIG:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$root/bench/lib.sh"

# The median of runs of ours and of theirs, in turn, after a warm-up of
# each; the ratio says how many of ours fit in one of theirs.
versus() {
	local name=$1 ours=$2 theirs=$3 o=() t=()
	sh -c "$ours" >/dev/null 2>&1 || true
	sh -c "$theirs" >/dev/null 2>&1 || true
	for _ in $(seq "$runs"); do
		o+=("$(elapsed sh -c "exec $ours")")
		t+=("$(elapsed sh -c "exec $theirs")")
	done
	local mo mt
	mo=$(middleOf "${o[@]}")
	mt=$(middleOf "${t[@]}")
	printf '%-40s %8.4f s  ansible-inventory %8.3f s  x%7.1f faster\n' "$name" "$mo" "$mt" \
		"$(echo "$mt / $mo" | bc -l)"
}

space() {
	"$bin" --verbose 0 --workdir "$work" space create "$1"
	rm -f "$work/$1/hosts.yml"
}

# A small inventory in the shape projects keep in git: tiers of a web
# application, nested groups, variables at every level.
space small
cat >"$work/small/hosts.yml" <<'YAML'
all:
  vars:
    ansible_user: deploy
    ntp_server: ntp.example.org
  children:
    web:
      vars:
        http_port: 80
      hosts:
        web1: {ansible_host: 10.0.1.1}
        web2: {ansible_host: 10.0.1.2}
        web3: {ansible_host: 10.0.1.3}
        web4: {ansible_host: 10.0.1.4}
    app:
      children:
        app_blue:
          hosts:
            app1: {ansible_host: 10.0.2.1}
            app2: {ansible_host: 10.0.2.2}
            app3: {ansible_host: 10.0.2.3}
        app_green:
          hosts:
            app4: {ansible_host: 10.0.2.4}
            app5: {ansible_host: 10.0.2.5}
            app6: {ansible_host: 10.0.2.6}
    db:
      vars:
        postgres_version: 15
      hosts:
        db1: {ansible_host: 10.0.3.1, pg_role: primary}
        db2: {ansible_host: 10.0.3.2, pg_role: replica}
        db3: {ansible_host: 10.0.3.3, pg_role: replica}
    cache:
      hosts:
        redis1: {ansible_host: 10.0.4.1}
        redis2: {ansible_host: 10.0.4.2}
    monitoring:
      hosts:
        prom1: {ansible_host: 10.0.5.1}
        graf1: {ansible_host: 10.0.5.2}
    lb:
      hosts:
        lb1: {ansible_host: 10.0.6.1, keepalived_priority: 150}
        lb2: {ansible_host: 10.0.6.2, keepalived_priority: 100}
    production:
      children:
        web:
        app:
        db:
        cache:
        lb:
YAML

# Many hosts in groups, four fields each.
many() {
	python3 - "$work/$1/hosts.yml" "$2" "$3" <<'PY'
import sys
path, hosts, groups = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
per = hosts // groups
with open(path, "w") as f:
    f.write("all:\n  vars:\n    ansible_user: deploy\n  children:\n")
    for g in range(groups):
        f.write(f"    group{g:04d}:\n      vars:\n        tier: {g % 7}\n      hosts:\n")
        for i in range(g * per, (g + 1) * per):
            f.write(f"        host{i:06d}:\n          ansible_host: 10.{i >> 16 & 255}.{i >> 8 & 255}.{i & 255}\n"
                    f"          ansible_port: 22\n          ansible_user: deploy\n"
                    f"          ansible_python_interpreter: /usr/bin/python3\n")
PY
}
space medium
many medium 10000 100
space large
many large "$big" 1000

cd "$work/small"
echo "$(grep -c 'ansible_host' hosts.yml) hosts in nested groups:"
versus "hosts list --json" "$bin hosts list --json" "ansible-inventory -i hosts.yml --list"
versus "hosts graph" "$bin hosts graph" "ansible-inventory -i hosts.yml --graph"
cd "$work/medium"
echo "10,000 hosts in 100 groups:"
versus "hosts list --json" "$bin hosts list --json" "ansible-inventory -i hosts.yml --list"
cd "$work/large"
echo "$big hosts in 1,000 groups:"
floor "bare libyaml parse of hosts.yml" hosts.yml
report "hosts list --json" hosts.yml "$bin" hosts list --json
report "hosts graph" hosts.yml "$bin" hosts graph
