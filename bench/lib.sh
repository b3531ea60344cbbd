# shellcheck shell=bash disable=SC2154  # work and runs come from the sourcing script
# Shared by the document benchmarks: the floor of any libyaml-based reader
# (parse.c, which only pulls libyaml's events from a file) built into
# $work, and the timing helpers. The sourcing script sets work and runs.
gcc -O2 "$(dirname "${BASH_SOURCE[0]}")/parse.c" -o "$work/parse" -lyaml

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
