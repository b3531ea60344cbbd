#!/bin/bash
# Start-up cost of the program against a statically linked empty C program,
# measured side by side in one run. Completion runs the program on every TAB,
# so this is the figure that decides how completion feels.
#   bash bench/startup.sh [path/to/tamrosk]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="$(realpath "${1:-$root/build/tamrosk}")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'int main(void){return 0;}\n' >"$work/empty.c"
gcc -O2 -static "$work/empty.c" -o "$work/empty"

# A space with 1,000 roles for the role-name completion request.
"$bin" --verbose 0 --workdir "$work" space create sp
{
	printf '# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\n- hosts: all\n  gather_facts: true\n  pre_tasks:\n'
	printf '    - name: Include vars\n      include_vars: vars/{{ inventory_hostname }}.vars.yml\n  roles:\n'
	for i in $(seq 1 1000); do printf '    - role%04d\n' "$i"; done
} >"$work/sp/playbook.yml"

cd "$work/sp"
hyperfine -N --warmup 50 --runs "${RUNS:-1000}" --export-json "$work/result.json" \
	-n empty "$work/empty" \
	-n version "$bin --version" \
	-n complete-root "$bin __complete ''" \
	-n complete-roles "$bin __complete role remove ''" >/dev/null

python3 - "$work/result.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
base = results["empty"]["median"]
for name, r in results.items():
    print(f"{name:16s} median {r['median']*1e6:8.1f} us   x{r['median']/base:5.2f} of empty")
PY
