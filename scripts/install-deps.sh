#!/bin/bash
# Installs the Debian packages the project needs and that a fresh Debian 12
# machine lacks. "build" installs what building needs; "package" adds what
# building the Debian package needs; "test" adds both and what the tests
# drive for real (Ansible, sshd, the shells, clang for fuzzing, the
# checkers of the package and its manual page, and the format and lint
# checkers of the code).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/steps.sh"

build_pkgs=(g++ cmake ninja-build libyaml-dev)
package_pkgs=(build-essential dpkg-dev debhelper)
test_pkgs=(libgtest-dev clang libclang-rt-14-dev ansible-core openssh-server
	openssh-client zsh fish bash-completion tmux shellcheck util-linux perl
	hyperfine libbenchmark-dev lintian mandoc man-db clang-format clang-tidy)

want=("${build_pkgs[@]}")
case "${1:-build}" in
package) want+=("${package_pkgs[@]}") ;;
test) want+=("${package_pkgs[@]}" "${test_pkgs[@]}") ;;
esac

missing=()
for p in "${want[@]}"; do
	if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
		missing+=("$p")
	fi
done
((${#missing[@]})) || exit 0

# apt-get's output goes to a log; while it works, each package it sets up
# (the named ones and what they depend on) is shown as one line, and when it
# fails, the end of the log and the reason.
apt_step() {
	local what=$1
	shift
	local log status
	log=$(mktemp)
	{
		if "$@"; then echo 0 >"$log.status"; else echo $? >"$log.status"; fi
	} 2>&1 | tee "$log" | while IFS= read -r line; do
		if [[ $line == "Setting up "* ]]; then echo "   ${line% ...}"; fi
	done
	status=$(cat "$log.status")
	rm -f "$log.status"
	if ((status != 0)); then
		step_show_log "$log"
		step_fail "$what (exit status $status): its output is above"
	fi
	rm -f "$log"
}

echo "installing: ${missing[*]}"
echo "   (with what they depend on; one line per package set up)"
export DEBIAN_FRONTEND=noninteractive
apt_step "apt-get update" apt-get update -q
apt_step "apt-get install ${missing[*]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "installed: ${missing[*]}"
