#!/bin/bash
# Builds the Debian package of tamrosk with Debian's own tools (dh with the
# CMake build system, dpkg-shlibdeps, dh_strip, lintian-clean) into
# build-deb/, or into the directory given, and prints the package's path:
#   bash scripts/package.sh [output directory]
# dpkg-buildpackage builds inside its source tree and writes the packages
# beside it, so the sources are copied into the output directory first,
# with a debian/changelog made from CHANGELOG.md.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh" package
out=$(realpath -m "${1:-$root/build-deb}")

# The newest release of CHANGELOG.md names the package's version.
heading='^## ([0-9][^ ]*) \(([0-9]{4}-[0-9]{2}-[0-9]{2})\)$'
newest=$(grep -m1 -E '^## ' "$root/CHANGELOG.md")
[[ $newest =~ $heading ]] || {
	echo "CHANGELOG.md: the newest release must be headed \"## <version> (<YYYY-MM-DD>)\", not \"$newest\"" >&2
	exit 1
}
version=${BASH_REMATCH[1]}
src=$out/tamrosk-$version

rm -rf "$out"
mkdir -p "$src"
# The files git tracks, as they are in the work tree now: whatever else
# lies there (a space made by trying the tool, a scratch file) stays out of
# the package. A plain copy without git has no such list; it gives the tree
# less its build directories.
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
	git -C "$root" ls-files -z --cached |
		while IFS= read -r -d '' f; do [[ -e "$root/$f" ]] && printf '%s\0' "$f"; done |
		tar -C "$root" --null -T - -cf - | tar -C "$src" -xf -
else
	tar -C "$root" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$src" -xf -
fi

# debian/changelog: one entry per release of CHANGELOG.md, one item per
# bullet, signed by the maintainer of debian/control on the release's date.
maintainer=$(sed -n 's/^Maintainer: //p' "$src/debian/control")
awk -v maintainer="$maintainer" '
	function close_entry() { if (open) printf "\n -- %s  %s\n", maintainer, when; open = 0 }
	/^## / {
		close_entry()
		if (entries++) print ""
		date = substr($3, 2, 10)
		cmd = "date -u -R -d " date; cmd | getline when; close(cmd)
		printf "tamrosk (%s) unstable; urgency=medium\n\n", $2
		open = 1
		next
	}
	!open { next }
	/^- / { gsub(/`/, ""); print "  * " substr($0, 3); next }
	/^  [^ ]/ { gsub(/`/, ""); print "    " substr($0, 3); next }
	END { close_entry() }
' "$root/CHANGELOG.md" >"$src/debian/changelog"

echo "building the package in $src (log: $out/build.log)" >&2
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
	dpkg-buildpackage --build=binary --no-sign) >"$out/build.log" 2>&1 || {
	tail -40 "$out/build.log" >&2
	exit 1
}
echo "$out/tamrosk_${version}_$(dpkg --print-architecture).deb"
