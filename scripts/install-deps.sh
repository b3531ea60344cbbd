#!/bin/bash
# Installs the Debian packages the project needs and that a fresh Debian 12
# machine lacks. "build" installs what building needs; "package" adds what
# building the Debian package needs; "test" adds both and what the tests
# drive for real (Ansible, sshd, the shells, clang for fuzzing, and the
# checkers of the package and its manual page).
set -euo pipefail

build_pkgs=(g++ cmake ninja-build libyaml-dev)
package_pkgs=(build-essential dpkg-dev debhelper)
test_pkgs=(libgtest-dev clang libclang-rt-14-dev ansible-core openssh-server
	openssh-client zsh fish bash-completion tmux shellcheck util-linux perl
	hyperfine libbenchmark-dev lintian mandoc man-db)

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

if ((${#missing[@]})); then
	echo "installing: ${missing[*]}"
	export DEBIAN_FRONTEND=noninteractive
	apt-get update -qq
	apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
