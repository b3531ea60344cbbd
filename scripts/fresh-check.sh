#!/bin/bash
# Runs the README's two commands on a freshly made Debian 12 root, as a new
# machine would: what this machine has installed over the years hides a
# missing install step, a fresh root does not.
#
# Usage, as root: bash scripts/fresh-check.sh [ROOT]
#   ROOT  where to build the root (default: a new directory under /var/tmp);
#         it is removed at the end unless KEEP_ROOT=1.
#
# It builds a minimal Debian 12 root with mmdebstrap from the Debian mirror
# that apt on this machine is configured with, mounts what a machine has
# (/proc, /sys, /dev, /dev/pts, a tmpfs /tmp, and the root onto itself so that
# mount namespaces work inside it), clones this repository's committed HEAD
# into it, runs `bash scripts/run.sh --help` and then `bash scripts/test.sh`
# there, prints each one's status and duration, and unmounts everything.
# This is a check for developers, not part of the test command.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if ((EUID != 0)); then
	echo "fresh-check: run as root (it builds a root file system and mounts into it)" >&2
	exit 2
fi
if ! command -v mmdebstrap >/dev/null; then
	echo "installing: mmdebstrap"
	DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null
fi

made_root=0
if [[ -n "${1:-}" ]]; then
	target="$1"
else
	target="$(mktemp -d /var/tmp/tamrosk-fresh.XXXXXX)"
	made_root=1
fi
mkdir -p "$target"
target="$(cd "$target" && pwd)"
if [[ "$target" == / ]]; then
	echo "fresh-check: refusing to use / as the root" >&2
	exit 2
fi

mounted=()
# shellcheck disable=SC2317  # called by the EXIT trap
cleanup() {
	local i
	for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
		umount -l "${mounted[i]}" 2>/dev/null || true
	done
	# Only a root this run made is removed, and only once nothing is
	# mounted in it any more.
	if [[ "${KEEP_ROOT:-0}" != 1 && $made_root == 1 ]] && ! findmnt -rn -o TARGET | grep -q "^$target"; then
		rm -rf --one-file-system "$target"
	fi
}
trap 'cleanup' EXIT

# apt's own configuration of this machine names the mirror and the suites.
sources=()
for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list; do
	[[ -s "$f" ]] && grep -qE '^[[:space:]]*(deb |Types:)' "$f" && sources+=("$f")
done

started=$(date +%s)
echo "== building a minimal Debian 12 root in $target"
mmdebstrap --variant=minbase --quiet bookworm "$target" "${sources[@]}"
echo "   root built in $(($(date +%s) - started)) s"

cp /etc/resolv.conf "$target/etc/resolv.conf"
[[ -s "$target/etc/hosts" ]] || printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$target/etc/hosts"

mount_bind() { # SOURCE DEST [options]
	mount --bind "$1" "$2"
	mounted+=("$2")
}
mount_bind "$target" "$target"
mount -t proc proc "$target/proc" && mounted+=("$target/proc")
mount_bind /sys "$target/sys"
mount_bind /dev "$target/dev"
mount_bind /dev/pts "$target/dev/pts"
mount -t tmpfs tmpfs "$target/tmp" && mounted+=("$target/tmp")

echo "== cloning $repo (HEAD $(git -C "$repo" rev-parse --short HEAD)) into the root"
mkdir -p "$target/work"
git clone --quiet "$repo" "$target/work/tamrosk"

run_in_root() { # LABEL COMMAND
	local label="$1" command="$2" begin status
	echo "== $label: $command"
	begin=$(date +%s)
	set +e
	chroot "$target" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
		TERM=dumb bash -c "cd /work/tamrosk && $command"
	status=$?
	set -e
	results+=("$label: status $status, $(($(date +%s) - begin)) s")
	return "$status"
}

results=()
overall=0
run_in_root "run" "bash scripts/run.sh --help" || overall=1
run_in_root "test" "bash scripts/test.sh" || overall=1

echo "== results"
printf -- '-- %s\n' "${results[@]}"
echo "-- total: $(($(date +%s) - started)) s"
exit "$overall"
