#!/bin/bash
# Whole-process cost of the commands that read group_vars/ and host_vars/,
# side by side with the Ansible commands that print the same: on a
# real-sized project (19 hosts in nested groups, a group_vars/ of 10 files,
# a host_vars/ of 19) `hosts show NAME` against `ansible-inventory --host`
# and `hosts list --target P` against `ansible P --list-hosts`; on 10,000
# hosts with a group_vars file per group, `hosts list --json` against
# `ansible-inventory --list`. Medians of runs taken in turn, and the ratio.
#   bash bench/vars.sh [path/to/tamrosk]    (RUNS=5)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$(realpath "${1:-$root/build/tamrosk}")"
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ANSIBLE_LOCAL_TEMP=$work/.ansible-tmp ANSIBLE_HOME=$work/.ansible

# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$root/bench/lib.sh"

# versus NAME "OURS" "THEIRS": each a command line, run in turn.
versus() {
	local name=$1 ours=$2 theirs=$3 o=() t=()
	for _ in $(seq "$runs"); do
		o+=("$(elapsed sh -c "$ours")")
		t+=("$(elapsed sh -c "$theirs")")
	done
	local mo mt
	mo=$(middleOf "${o[@]}")
	mt=$(middleOf "${t[@]}")
	printf '%-40s %8.4f s  Ansible %8.3f s  x%7.1f faster\n' "$name" "$mo" "$mt" "$(echo "$mt / $mo" | bc -l)"
}

"$bin" --verbose 0 --workdir "$work" space create sp >/dev/null
cd "$work/sp"
python3 - <<'PY'
import os
# europe > germany > {frankfurt, berlin}, europe > france > paris,
# america > usa > {virginia, oregon}; web and db across them.
cities = {"frankfurt": ("germany", "europe"), "berlin": ("germany", "europe"),
          "paris": ("france", "europe"), "virginia": ("usa", "america"), "oregon": ("usa", "america")}
hosts = []
with open("hosts.yml", "w") as f:
    f.write("all:\n  vars:\n    ntp: pool.example.org\n  children:\n")
    for region in ("europe", "america"):
        f.write(f"    {region}:\n      vars:\n        region: {region}\n      children:\n")
        for country in sorted({c for c, r in cities.values() if r == region}):
            f.write(f"        {country}:\n          children:\n")
            for city in sorted(k for k, (c, r) in cities.items() if c == country):
                f.write(f"            {city}:\n              hosts:\n")
                for n in range(4 if city != "oregon" else 3):
                    name = f"{city[:3]}-{'web' if n < 2 else 'db'}{n}"
                    hosts.append(name)
                    f.write(f"                {name}:\n                  ansible_host: 10.0.{len(hosts)}.1\n")
    f.write("    web:\n      hosts:\n")
    for h in hosts:
        if "-web" in h:
            f.write(f"        {h}:\n")
    f.write("    db:\n      hosts:\n")
    for h in hosts:
        if "-db" in h:
            f.write(f"        {h}:\n")
assert len(hosts) == 19, len(hosts)
os.makedirs("group_vars/all", exist_ok=True)
os.makedirs("host_vars", exist_ok=True)
with open("group_vars/all/main.yml", "w") as f:
    f.write("timezone: UTC\nusers: [deploy, ops]\n")
with open("group_vars/all/ssh.yml", "w") as f:
    f.write("ssh_port: 22\n")
for g in ("europe", "america", "germany", "france", "usa", "frankfurt", "web", "db"):
    with open(f"group_vars/{g}.yml", "w") as f:
        f.write(f"{g}_setting: on\nlimits: {{nofile: 1024}}\n")
for h in hosts:
    with open(f"host_vars/{h}.yml", "w") as f:
        f.write(f"hostname: {h}.example.org\n")
PY
versus "hosts show fra-web0 (19 hosts)" "$bin hosts show fra-web0" "ansible-inventory -i hosts.yml --host fra-web0"
versus "hosts list --target 'europe:!db'" "$bin hosts list --target 'europe:!db'" \
	"ansible 'europe:!db' -i hosts.yml --list-hosts"

rm -rf group_vars host_vars
python3 - <<'PY'
import os
os.makedirs("group_vars")
with open("hosts.yml", "w") as f:
    f.write("all:\n  children:\n")
    for g in range(100):
        f.write(f"    group{g:03d}:\n      hosts:\n")
        for i in range(g * 100, (g + 1) * 100):
            f.write(f"        host{i:05d}:\n          ansible_host: 10.{i >> 16}.{i >> 8 & 255}.{i & 255}\n")
        with open(f"group_vars/group{g:03d}.yml", "w") as v:
            v.write(f"rack: r{g}\nlimits: {{nofile: {g}}}\n")
PY
versus "hosts list --json (10,000 hosts)" "$bin hosts list --json" "ansible-inventory -i hosts.yml --list"
