#!/bin/bash
# Installs the Debian packages the project needs and that a fresh Debian 12
# machine lacks. "build" installs what building needs; "test" adds what the
# tests drive for real (Ansible, sshd, the shells, clang for fuzzing).
set -euo pipefail

build_pkgs=(g++ cmake ninja-build libyaml-dev)
test_pkgs=(libgtest-dev clang libclang-rt-14-dev ansible-core openssh-server
	openssh-client zsh fish bash-completion tmux shellcheck util-linux perl
	hyperfine libbenchmark-dev)

want=("${build_pkgs[@]}")
if [[ "${1:-build}" == test ]]; then
	want+=("${test_pkgs[@]}")
fi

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
