#!/bin/bash
# The fish completion script in a real fish: "complete -C" lists what fish
# would offer for a line, and an interactive fish in tmux shows what TAB
# puts on the line. First against a fake program with canned answers, then
# against the real program in a space with roles and hosts.
# Usage: completion_fish_test.sh <tamrosk binary> <source dir>

source "$(dirname "${BASH_SOURCE[0]}")/lib/completion.sh"

export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share
mkdir -p "$HOME"

# Prints what fish offers for the line: one candidate per line, with a tab
# and the description where there is one. Runs in the current directory
# with $BIN_DIR first on PATH.
fish_complete() {
	PATH="$BIN_DIR:$PATH" fish --no-config -c 'source $argv[1]; and complete -C $argv[2]' "$SCRIPT" "$1"
}

make_fake_program
BIN_DIR=$FAKE_DIR/bin
SCRIPT=$WORK/tamrosk.fish
render_template "$SOURCE_DIR/resources/completion/fish.fish" __complete >"$SCRIPT"
mkdir -p "$WORK/cwd"
cd "$WORK/cwd" || exit 1

# --- the request: words up to the cursor, empty last word after a space
fake_answer 0 $'web\nweb2\ndb\n:0\n'
check_eq "offers the candidates after a space, sorted" \
	$'db\nweb\nweb2' "$(fish_complete "tamrosk role remove ")"
check_eq "request words after a space" \
	$'[__complete]\n[role]\n[remove]\n[]\n--' "$(fake_args)"
fake_answer 0 $'web\nweb2\ndb\n:0\n'
check_eq "keeps the candidates that begin with the word" \
	$'web\nweb2' "$(fish_complete "tamrosk role remove we")"
check_eq "request words inside a word" \
	$'[__complete]\n[role]\n[remove]\n[we]\n--' "$(fake_args)"
fake_answer 0 $'web\nweb2\ndb\n:0\n'
check_eq "the program's standard error is discarded" \
	$'web\nweb2' "$(fish_complete "tamrosk role remove we" 2>&1)"

fake_answer 0 $':4\n'
SCRIPT=$WORK/tamrosk-nodesc.fish
render_template "$SOURCE_DIR/resources/completion/fish.fish" __completeNoDesc >"$SCRIPT"
fish_complete "tamrosk " >/dev/null
check_eq "--no-descriptions script sends __completeNoDesc" $'[__completeNoDesc]\n[]\n--' "$(fake_args)"
SCRIPT=$WORK/tamrosk.fish

fake_answer 0 $':0\n'
fish_complete "tamrosk --workdir \"/my dir\" ~/sp a\\ b 'c\$(x)*' \$HOME 'x y" >/dev/null
check_eq "words are dequoted, never evaluated" \
	"$(printf '[%s]\n' __complete --workdir "/my dir" "$HOME/sp" "a b" 'c$(x)*' '$HOME' 'x y')"$'\n--' \
	"$(fake_args)"

mkdir -p "$WORK/elsewhere"
cp "$FAKE_DIR/bin/tamrosk" "$WORK/elsewhere/tamrosk"
fake_answer 0 $'x\n:0\n'
check_eq "runs the program named by a path" \
	"x" "$(BIN_DIR=/nonexistent fish_complete "../elsewhere/tamrosk role remove ")"

# --- reading the output
fake_answer 0 $'b\na\n'
check_eq "no directive line reads as 0" $'a\nb' "$(fish_complete "tamrosk x ")"
fake_answer 0 $':1x\n:9\nc\n:32\n'
check_eq "the last :<number> line is the directive" $':1x\n:9\nc' "$(fish_complete "tamrosk x ")"

# --- directives
touch "$WORK/cwd/open-file"
fake_answer 0 $'web\n:1\n'
check_eq "directive 1 offers nothing" "" "$(fish_complete "tamrosk x ")"
fake_answer 1 $'open /nowhere/playbook.yml: no such file or directory\n'
check_eq "a failing program offers nothing" "" "$(fish_complete "tamrosk role remove ")"
check_eq "a failing program offers nothing inside a word, not even files" \
	"" "$(fish_complete "tamrosk role remove op")"
fake_answer 0 $'web\n:0\n'
check_eq "no match with directive 0 falls back to file names" \
	"open-file" "$(fish_complete "tamrosk role remove op" | cut -f1)"
fake_answer 0 $'web\n:4\n'
check_eq "no match with directive 4 offers no file names" "" "$(fish_complete "tamrosk role remove op")"
fake_answer 0 $'zeta\nalpha\n:36\n'
check_eq "directive 32 keeps the order" $'zeta\nalpha' "$(fish_complete "tamrosk x ")"
rm "$WORK/cwd/open-file"

mkdir -p "$WORK/cwd/dir1/inner" "$WORK/cwd/dir2" "$WORK/cwd/d x"
touch "$WORK/cwd/file.yml" "$WORK/cwd/file.yaml" "$WORK/cwd/file.txt" "$WORK/cwd/dir1/f.yml"
fake_answer 0 $':16\n'
check_eq "directive 16 completes directories" $'d x/\ndir1/\ndir2/' "$(fish_complete "tamrosk --workdir ")"
check_eq "directive 16 after --workdir= completes the value" \
	$'--workdir=dir1/\n--workdir=dir2/' "$(fish_complete "tamrosk --workdir=di")"
fake_answer 0 $'dir1\n:16\n'
check_eq "directive 16 with one candidate completes inside it" $'inner/' "$(fish_complete "tamrosk --workdir ")"
fake_answer 0 $'yml\nyaml\n:8\n'
check_eq "directive 8 completes files with the extensions" \
	$'d x/\ndir1/\ndir2/\nfile.yaml\nfile.yml' "$(fish_complete "tamrosk --file ")"

# --- descriptions
fake_answer 0 $'help\tHelp about any command\nhosts\tработа с хостами\nspace\n:4\n'
check_eq "descriptions beside the names" \
	$'help\tHelp about any command\nhosts\tработа с хостами\nspace' "$(fish_complete "tamrosk ")"

# --- candidates are text: never run, never expanded
evil="a b\$(touch PWNED)*'\"\\"
fake_answer 0 "$evil"$'\n*\n:0\n'
check_eq "candidates with shell syntax are offered as text" \
	"$(printf '%s\n' '*' "$evil")" "$(fish_complete "tamrosk hosts remove ")"
check_eq "no candidate was ever run" "" "$(find "$WORK" -name PWNED)"

# --- the trace file
echo "earlier line" >"$WORK/debug.log"
fake_answer 0 $'web\n:0\n'
BASH_COMP_DEBUG_FILE=$WORK/debug.log fish_complete "tamrosk role remove w" >/dev/null
check_eq "trace lines are appended to BASH_COMP_DEBUG_FILE" \
	"$(printf '%s\n' "earlier line" "========= starting completion logic ==========" \
		"request: tamrosk __complete role remove w" "exit status: 0" "output lines: 2" \
		"directive: 0" "completions: 1 candidates")" \
	"$(cat "$WORK/debug.log")"

# --- an interactive fish: what TAB puts on the line reaches the program
# unchanged when the line runs
tmux_start env -i HOME="$HOME" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" XDG_DATA_HOME="$XDG_DATA_HOME" \
	TERM=xterm LC_ALL=C.UTF-8 PATH="$FAKE_DIR/bin:$PATH" fish --no-config
tmux_keys "source '$SCRIPT'; and echo ok >'$WORK/fish-ready'" Enter
wait_for_file "$WORK/fish-ready" || fail "interactive fish starts" "ready" "$(tmux_screen)"
for line in "tamrosk hosts remove a" "tamrosk hosts remove 'a" 'tamrosk hosts remove "a'; do
	fake_answer 0 "$evil"$'\n:0\n'
	rm -f "$FAKE_DIR/run-args"
	tmux_keys -l "$line"
	tmux_keys Tab
	wait_for_file "$FAKE_DIR/args"
	tmux_keys Enter
	wait_for_file "$FAKE_DIR/run-args"
	check_eq "interactive fish: TAB after $line" \
		"$(printf '[%s]\n' hosts remove "$evil")"$'\n--' "$(cat "$FAKE_DIR/run-args" 2>&1)"
done
tmux_stop
check_eq "no candidate was ever run" "" "$(find "$WORK" -name PWNED)"

# --- the real program in a space
if ! "$TAMROSK_BIN" __complete "" >/dev/null 2>&1; then
	fail "the real program answers completion requests" "status 0" "it does not"
	finish
fi
make_space
link_real_program
BIN_DIR=$REAL_BIN_DIR
SCRIPT=$WORK/real.fish
"$TAMROSK_BIN" completion fish >"$SCRIPT"
cd "$SPACE" || exit 1

check_eq "real: role remove" $'nginx\nnodejs\npostgres' "$(fish_complete "tamrosk role remove ")"
check_eq "real: install with a prefix" $'nginx\nnodejs' "$(fish_complete "tamrosk install n")"
check_eq "real: hosts remove" "$(printf '%s\n' "$evil" db web1 web2)" \
	"$(fish_complete "tamrosk hosts remove ")"
targets=$(printf '%s\n' "$evil" all db db_main dbs ungrouped web web1 web2)
check_eq "real: install --target offers the groups and the hosts" "$targets" \
	"$(fish_complete "tamrosk install --target ")"
check_eq "real: install --target with a prefix" $'web\nweb1\nweb2' \
	"$(fish_complete "tamrosk install nginx --target w")"
check_eq "real: hosts set-default offers the groups and the hosts" "$targets" \
	"$(fish_complete "tamrosk hosts set-default ")"
check_eq "real: hosts subcommands" "$(printf '%s\t%s\n' add 'добавить новый хост' graph 'дерево групп и хостов' \
	import 'добавить хосты и группы из инвентаря (INI или YAML)' list 'список хостов' remove 'удалить хост' set-default 'установка хоста по-умолчанию' \
	show 'переменные хоста, как ansible-inventory --host')" \
	"$(fish_complete "tamrosk hosts ")"
check_eq "real: hosts show offers the hosts" "$(printf '%s\n' "$evil" db web1 web2)" \
	"$(fish_complete "tamrosk hosts show ")"
check_eq "real: hosts graph offers the groups" $'all\ndb_main\ndbs\nungrouped\nweb' \
	"$(fish_complete "tamrosk hosts graph ")"
# A pattern: fish replaces the whole word, so each candidate holds it.
check_eq "real: a pattern after a comma" $'web,db\nweb,db_main\nweb,dbs' \
	"$(fish_complete "tamrosk install --target web,d")"
check_eq "real: a pattern after a colon and !" $'web:!db\nweb:!db_main\nweb:!dbs' \
	"$(fish_complete "tamrosk install --target web:!d")"
check_eq "real: a pattern after --target=" $'--target=web,db\n--target=web,db_main\n--target=web,dbs' \
	"$(fish_complete "tamrosk install --target=web,d")"
check_eq "real: a pattern after a colon and an escaped &" 'web:&db_main' \
	"$(fish_complete "tamrosk hosts set-default web:\\&db_")"
check_eq "real: a pattern in an open quote" $'web:&db\nweb:&db_main\nweb:&dbs' \
	"$(fish_complete "tamrosk install --target 'web:&d")"
check_eq "real: a name the pattern holds already is not offered" $'web1,web\nweb1,web2' \
	"$(fish_complete "tamrosk install --target web1,w")"
check_eq "real: a pattern no name continues offers no file" "" \
	"$(fish_complete "tamrosk install --target web:pl")"
check_eq "real: a prefix no host has offers no file" "" "$(fish_complete "tamrosk install --target play")"
check_eq "real: nothing was run" "" "$(find "$WORK" -name PWNED)"
check_eq "real: --workdir completes directories" $'library/\nroles/\nvars/' \
	"$(fish_complete "tamrosk --workdir ")"
check_eq "real: space create --" \
	"$(printf '%s\n' $'--help\thelp for create' $'--host\tSSH адрес' $'--name\tпсевдоним сервера' \
		$'--port\tSSH порт' $'--user\tSSH пользователь' $'--verbose\tverbose mode (0-3)' \
		$'--workdir\tрабочая директория')" \
	"$(fish_complete "tamrosk space create --")"
check_eq "real: --workdir on the line names the space" $'nginx\nnodejs\npostgres' \
	"$(cd "$WORK" && fish_complete "tamrosk --workdir space role remove ")"
check_eq "real: a failing provider offers nothing" "" \
	"$(cd "$WORK" && fish_complete "tamrosk role remove ")"

# An interactive fish in the space: what TAB puts on the line (typed, shown
# after TAB, the limit printed when the line runs) reaches the program as
# the pattern meant, and the listing shows the whole patterns.
tmux_start env -i HOME="$HOME" XDG_CONFIG_HOME="$XDG_CONFIG_HOME" XDG_DATA_HOME="$XDG_DATA_HOME" \
	TERM=xterm LC_ALL=C.UTF-8 PATH="$REAL_BIN_DIR:$PATH" fish --no-config
tmux_keys "cd '$SPACE'; source '$SCRIPT'; and echo ok >'$WORK/real-ready'" Enter
wait_for_file "$WORK/real-ready" || fail "interactive fish starts in the space" "ready" "$(tmux_screen)"
for pair in "web,db_|web,db_main|web,db_main" "web:!db_|web:!db_main|'web:!db_main'" \
	"'web:&db_|'web:&db_main'|'web:&db_main'" "web:\\&db_|web:\\&db_main|'web:&db_main'" \
	"web:db_main,!w|web:db_main,!web|'web:db_main,!web'"; do
	rm -f "$WORK/generated"
	tmux_keys -l "tamrosk --verbose 0 install --generate-only --target ${pair%%|*}"
	tmux_keys Tab
	shown=${pair#*|}
	wait_for_screen "--target ${shown%|*}"
	tmux_keys -l ">'$WORK/generated'"
	tmux_keys Enter
	wait_for_file "$WORK/generated"
	check_eq "interactive fish: TAB in the pattern ${pair%%|*}" \
		"/usr/bin/ansible-playbook -i hosts.yml -l ${pair##*|} --extra-vars qv_install=true playbook.yml" \
		"$(cat "$WORK/generated" 2>&1)"
done
tmux_keys "clear" Enter
tmux_keys -l "tamrosk install --target web:!db"
tmux_keys Tab
# fish may draw the pager more than once: the line is read until it is
# complete or the wait runs out.
listing=
for ((i = 0; i < 100; i++)); do
	listing=$(tmux_screen | grep -F 'db_main' | sed 's/ *$//')
	[[ $listing == 'web:!db  web:!db_main  web:!dbs' ]] && break
	sleep 0.1
done
check_eq "interactive fish: the listing of a pattern" 'web:!db  web:!db_main  web:!dbs' "$listing"
tmux_stop

finish
