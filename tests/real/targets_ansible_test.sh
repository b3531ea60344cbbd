#!/bin/bash
# The targets that completion offers for install --target are exactly the
# groups and hosts the real ansible-inventory sees in the same inventory:
# every fixture inventory, and one with groups nested three deep, a group
# with vars and no hosts, an empty group, a group named like a host, and
# top-level keys whose values Ansible skips as no group definition.
#   bash targets_ansible_test.sh <path-to-tamrosk> <source-dir>
set -uo pipefail
# Ansible refuses a standard input that another process made non-blocking;
# nothing here reads it.
exec </dev/null

bin=$1
src=$2

# shellcheck source-path=SCRIPTDIR source=lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/check.sh"

if ! command -v ansible-inventory >/dev/null; then
	echo "FAIL: ansible-inventory is not installed" >&2
	exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/nested.hosts.yml" <<'EOF'
all:
  children:
    prod:
      children:
        eu:
          children:
            eu_web:
              hosts:
                web-eu-1:
                web-eu-2:
        us:
          hosts:
            web-us-1:
    monitoring:
      vars:
        ntp: pool.ntp.org
    empty:
    localhost:
      hosts:
        localhost:
          ansible_connection: local
ungrouped:
  hosts:
    lonely:
odd: 3
xs: [1]
note: text
EOF

# The names of a --graph listing, groups and hosts alike, sorted, each once.
ansible_names() {
	ansible-inventory -i "$1" --graph 2>/dev/null | sed -E 's/^[ |]*--//; s/^@//; s/:$//' | sort -u
}

for inventory in "$src"/tests/real/fixtures/*.hosts.yml "$work/nested.hosts.yml"; do
	name=$(basename "$inventory")
	space=$work/space-$name
	mkdir -p "$space"
	cp "$inventory" "$space/hosts.yml"
	expected=$(ansible_names "$inventory")
	[[ -n $expected ]] || fail "$name: ansible-inventory lists nothing"
	actual=$("$bin" __completeNoDesc --workdir "$space" install --target '' 2>/dev/null | grep -v '^:' | sort)
	expect "$name: the targets are Ansible's groups and hosts" "$expected" "$actual"
done
((failures == 0)) || exit 1
echo "all checks passed"
