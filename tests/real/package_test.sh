#!/bin/bash
# The Debian package as an operator gets it. scripts/package.sh builds it
# from the source tree into a temporary directory; lintian judges it; it is
# unpacked into a throw-away root and used from there: the program runs, man
# renders the page with every command of the program's help screens,
# mandoc -T lint accepts the page, a real bash with bash-completion loads
# the completion file on demand when TAB is pressed, and zsh and fish find
# their files in the vendor directories.
# Usage: package_test.sh <tamrosk binary> <source dir>

source "$(dirname "${BASH_SOURCE[0]}")/lib/completion.sh"

export HOME=$WORK/home
mkdir -p "$HOME"

# --- cmake --install from the build directory of the program under test
cmake --install "$(dirname "$TAMROSK_BIN")" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1 ||
	fail "cmake --install" "status 0" "$(cat "$WORK/install.log")"
check_eq "cmake --install: the files installed" "$(printf '%s\n' \
	bin/tamrosk \
	share/bash-completion/completions/tamrosk \
	share/doc/tamrosk/CHANGELOG.md \
	share/doc/tamrosk/LICENSE \
	share/fish/vendor_completions.d/tamrosk.fish \
	share/man/man1/tamrosk.1 \
	share/zsh/vendor-completions/_tamrosk)" \
	"$(cd "$WORK/prefix" && find . -type f | sed 's#^\./##' | sort)"
check_eq "cmake --install: the completion file is the program's own" \
	"$("$TAMROSK_BIN" completion bash)" "$(cat "$WORK/prefix/share/bash-completion/completions/tamrosk")"

# --- the package
started=$SECONDS
if ! deb=$(bash "$SOURCE_DIR/scripts/package.sh" "$WORK/deb" 2>"$WORK/package.err"); then
	fail "scripts/package.sh builds the package" "status 0" "$(cat "$WORK/package.err")"
	finish
fi
echo "package built in $((SECONDS - started)) s: $deb"

# lintian's errors and warnings both fail; it only grumbles about root on
# standard error.
lintian --fail-on error,warning "$deb" >"$WORK/lintian.out" 2>&1
status=$?
lintian_out=$(grep -v '^running with root privileges' "$WORK/lintian.out")
check_eq "lintian: no errors, no warnings" "status 0" "status $status${lintian_out:+$'\n'$lintian_out}"

newest=$(grep -m1 '^## ' "$SOURCE_DIR/CHANGELOG.md")
version=${newest#\#\# }
version=${version%% *}
check_eq "the package's version is CHANGELOG.md's newest" "$version" "$(dpkg-deb -f "$deb" Version)"
# Debian's tools computed the dependencies: the C library and libyaml, and
# nothing else (libstdc++ is linked in, so that start-up loads less).
check_eq "dependencies found by dpkg-shlibdeps" $'libc6\nlibyaml-0-2' \
	"$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed -e 's/^ *//' -e 's/ .*//' | sort)"
check_eq "recommends ansible-core and bash-completion" "ansible-core, bash-completion" "$(dpkg-deb -f "$deb" Recommends)"
check_eq "the files of the package" "$(printf '%s\n' \
	./usr/bin/tamrosk \
	./usr/share/bash-completion/completions/tamrosk \
	./usr/share/doc/tamrosk/changelog.gz \
	./usr/share/doc/tamrosk/copyright \
	./usr/share/fish/vendor_completions.d/tamrosk.fish \
	./usr/share/man/man1/tamrosk.1.gz \
	./usr/share/zsh/vendor-completions/_tamrosk)" \
	"$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)"

ROOT=$WORK/root
dpkg-deb -x "$deb" "$ROOT"
BIN=$ROOT/usr/bin/tamrosk
check_eq "the installed program runs" "tamrosk version $version" "$("$BIN" --version 2>&1)"
check_eq "the Debian changelog starts with the newest release" \
	"tamrosk ($version) unstable; urgency=medium" "$(zcat "$ROOT/usr/share/doc/tamrosk/changelog.gz" | head -1)"

# --- the manual page
PAGE=$ROOT/usr/share/man/man1/tamrosk.1.gz
lint=$(mandoc -T lint "$PAGE" 2>&1)
check_eq "mandoc -T lint accepts the page" "status 0" "status $?${lint:+$'\n'$lint}"
check_eq "lexgrog reads the NAME line" \
	"$PAGE: \"tamrosk - Ansible Playbook Vantrel Control\"" "$(lexgrog "$PAGE" 2>&1)"

# The commands as the installed program's help screens list them, depth
# first: "tamrosk", then each path under it.
help_walk() {
	local path=$1 name
	echo "$path"
	# shellcheck disable=SC2086 # the path is words
	for name in $("$BIN" ${path#tamrosk} --help | sed -n '/^Available Commands:/,/^$/{s/^  \([^ ]*\) .*/\1/p}'); do
		help_walk "$path $name"
	done
}
rendered=$(MANWIDTH=200 man --warnings -l "$PAGE" 2>"$WORK/man.err")
check_eq "man renders the page without complaints" "" "$(cat "$WORK/man.err")"
check_eq "one section per command, headed by its path" "$(help_walk tamrosk)" \
	"$(sed -n 's/^   \(tamrosk.*\)/\1/p' <<<"$rendered")"
# The examples are the README's, with the program on PATH.
readme_examples=$(sed -n '/^## What it is/,/^## /p' "$SOURCE_DIR/README.md" |
	sed -n 's/^    //p' | sed -e 's#^\(\.\./\)*build/tamrosk#tamrosk#' -e 's#<(\(\.\./\)*build/tamrosk#<(tamrosk#')
check_eq "the EXAMPLES are the README's" "$readme_examples" \
	"$(sed -n '/^EXAMPLES$/,/^SEE ALSO$/{s/^ \{11\}//p}' <<<"$rendered")"

# --- bash: bash-completion finds the file by the command's name when TAB is
# first pressed; XDG_DATA_DIRS stands for /usr/share of a real installation.
cat >"$WORK/bashrc" <<EOF
PS1='$ '
source /usr/share/bash-completion/bash_completion
complete -p tamrosk >/dev/null 2>&1; echo \$? >'$WORK/before'
echo ok >'$WORK/bash-ready'
EOF
tmux_start env -i HOME="$HOME" TERM=xterm LC_ALL=C.UTF-8 PATH="$ROOT/usr/bin:/usr/bin:/bin" \
	XDG_DATA_DIRS="$ROOT/usr/share" bash --rcfile "$WORK/bashrc" -i
wait_for_file "$WORK/bash-ready" || fail "interactive bash starts" "ready" "$(tmux_screen)"
check_eq "bash: no completion for tamrosk before the first TAB" \
	1 "$(cat "$WORK/before")"
tmux_keys -l "tamrosk role rem"
tmux_keys Tab
wait_for_screen "tamrosk role remove"
check_eq "bash: TAB completes 'tamrosk role rem'" '$ tamrosk role remove' \
	"$(tmux_screen | sed -e 's/ *$//' -e '/^$/d' | tail -1)"
tmux_keys C-u
tmux_keys -l "complete -p tamrosk >'$WORK/after'"
tmux_keys Enter
wait_for_file "$WORK/after"
check_eq "bash: the installed file was loaded" "complete -o default -F tamrosk_complete tamrosk" \
	"$(cat "$WORK/after")"
tmux_stop

# --- zsh: Debian's zsh has the vendor directory in its $fpath; there it is
# swapped for the one in the throw-away root, and compinit picks the file up.
check_eq "zsh: the vendor directory is on \$fpath" "/usr/share/zsh/vendor-completions" \
	"$(zsh -f -c 'print -rl -- $fpath' | grep -x /usr/share/zsh/vendor-completions)"
check_eq "zsh: compinit binds tamrosk to the installed _tamrosk" \
	"_tamrosk $ROOT/usr/share/zsh/vendor-completions/_tamrosk" \
	"$(ROOT=$ROOT zsh -f -c '
		fpath=(${fpath/#\/usr\/share\/zsh\/vendor-completions/$ROOT/usr/share/zsh/vendor-completions})
		autoload -U compinit && compinit -u -D
		print -r -- $_comps[tamrosk] ${^fpath}/_tamrosk(N)' 2>&1)"

# --- fish: the vendor directories follow XDG_DATA_DIRS, /usr/share by default.
# shellcheck disable=SC2016 # fish expands its own variable
check_eq "fish: /usr/share is a vendor directory by default" "/usr/share/fish/vendor_completions.d" \
	"$(env -u XDG_DATA_DIRS fish -c 'string join \n -- $__fish_vendor_completionsdirs' |
		grep -x /usr/share/fish/vendor_completions.d)"
check_eq "fish: completes 'tamrosk role rem' from the installed file" \
	$'remove\tудаляет роль из пространства' \
	"$(XDG_DATA_DIRS="$ROOT/usr/share:/usr/share" PATH="$ROOT/usr/bin:$PATH" \
		fish -c 'complete -C "tamrosk role rem"' 2>&1)"

finish
