#!/bin/bash
# The zsh completion script in a real interactive zsh, driven in tmux with
# compinit loaded from a temporary ZDOTDIR: after TAB the screen shows the
# line and the listing, and running the line shows what the program gets.
# First against a fake program with canned answers, then against the real
# program in a space with roles and hosts, with the script both sourced and
# installed as _tamrosk in $fpath.
# Usage: completion_zsh_test.sh <tamrosk binary> <source dir>

source "$(dirname "${BASH_SOURCE[0]}")/lib/completion.sh"

export HOME=$WORK/home
mkdir -p "$HOME"

# Starts an interactive zsh in tmux in the directory $2, with $BIN_DIR first
# on PATH and the script $1 loaded: "source" sources it after compinit,
# "fpath" installs it as _tamrosk in a directory of $fpath before compinit.
zsh_start() {
	local script=$1 dir=$2 how=$3 zdot=$WORK/zdot-$RANDOM
	mkdir -p "$zdot/functions"
	{
		echo "PROMPT='%% '"
		echo "RPROMPT=''"
		if [[ $how == fpath ]]; then
			cp "$script" "$zdot/functions/_tamrosk"
			echo "fpath=('$zdot/functions' \$fpath)"
		fi
		echo "autoload -U compinit && compinit -u -d '$zdot/.zcompdump'"
		[[ $how == source ]] && echo "source '$script'"
		echo "cd '$dir' && print ok >'$zdot/ready'"
	} >"$zdot/.zshrc"
	tmux_start env -i HOME="$HOME" ZDOTDIR="$zdot" TERM=xterm LC_ALL=C.UTF-8 PATH="$BIN_DIR:$PATH" zsh -i
	wait_for_file "$zdot/ready" || fail "interactive zsh starts" "ready" "$(tmux_screen)"
}

# Types the line into a cleared screen, presses TAB, types the text $3 (if
# any), waits until the screen shows the text $2 and prints the screen
# without its empty lines.
zsh_tab() {
	local line=$1 expect=$2
	tmux_keys C-u
	tmux_keys -l "clear"
	tmux_keys Enter
	wait_for_screen_exactly "% "
	tmux_keys -l "$line"
	tmux_keys Tab
	[[ -n ${3-} ]] && tmux_keys -l "$3"
	wait_for_screen "$expect"
	tmux_screen | sed -e 's/ *$//' -e '/^$/d'
}

# Waits until the screen shows nothing but this one line.
wait_for_screen_exactly() {
	local i
	for ((i = 0; i < 100; i++)); do
		[[ $(tmux_screen | sed -e 's/ *$//' -e '/^$/d') == "${1% }" ]] && return 0
		sleep 0.1
	done
}

# Types the line, presses TAB, types the text $2 (if any) and Enter, and
# prints the words the fake program got when the line ran.
zsh_tab_run() {
	tmux_keys C-u
	rm -f "$FAKE_DIR/run-args"
	tmux_keys -l "$1"
	tmux_keys Tab
	wait_for_file "$FAKE_DIR/args"
	[[ -n ${2-} ]] && tmux_keys -l "$2"
	tmux_keys Enter
	wait_for_file "$FAKE_DIR/run-args"
	cat "$FAKE_DIR/run-args" 2>&1
}

make_fake_program
BIN_DIR=$FAKE_DIR/bin
SCRIPT=$WORK/tamrosk.zsh
render_template "$SOURCE_DIR/resources/completion/zsh.zsh" __complete >"$SCRIPT"
mkdir -p "$WORK/cwd/dir1/inner" "$WORK/cwd/dir2" "$WORK/cwd/d x"
touch "$WORK/cwd/file.yml" "$WORK/cwd/file.txt" "$WORK/cwd/open-file" "$WORK/cwd/dir1/ifile"

check_eq "the first two lines" $'#compdef tamrosk\ncompdef _tamrosk tamrosk' "$(head -2 "$SCRIPT")"

zsh_start "$SCRIPT" "$WORK/cwd" source

# --- the request and the listing
fake_answer 0 $'web\nweb2\ndb\n:0\n'
check_eq "offers the candidates after a space" \
	$'% tamrosk role remove\ndb    web   web2' "$(zsh_tab "tamrosk role remove " "web2")"
check_eq "request words after a space" $'[__complete]\n[role]\n[remove]\n[]\n--' "$(fake_args)"
fake_answer 0 $'web\nweb2\ndb\n:0\n'
check_eq "keeps the candidates that begin with the word" \
	"% tamrosk role remove web" "$(zsh_tab "tamrosk role remove we" "remove web")"
check_eq "request words inside a word" $'[__complete]\n[role]\n[remove]\n[we]\n--' "$(fake_args)"

fake_answer 0 $':0\n'
zsh_tab "tamrosk --workdir \"/my dir\" ~/sp a\\ b 'c\$(x)*' \$HOME 'x y" "% tamrosk" >/dev/null
wait_for_file "$FAKE_DIR/args"
check_eq "words are dequoted, never evaluated" \
	"$(printf '[%s]\n' __complete --workdir "/my dir" "$HOME/sp" "a b" 'c$(x)*' '$HOME' 'x y')"$'\n--' \
	"$(fake_args)"

fake_answer 0 $':0\n'
zsh_tab "tamrosk hosts remove a\\ b\\\$" "% tamrosk" >/dev/null
wait_for_file "$FAKE_DIR/args"
check_eq "the word under the cursor is dequoted" \
	"$(printf '[%s]\n' __complete hosts remove 'a b$')"$'\n--' "$(fake_args)"

fake_answer 0 $'completion\tGenerate the autocompletion script\nhelp\tHelp about any command\nhosts\tработа с хостами\nspace\n:4\n'
check_eq "descriptions beside the names" \
	"$(printf '%s\n' '% tamrosk' 'completion  -- Generate the autocompletion script' \
		'help        -- Help about any command' 'hosts       -- работа с хостами' 'space')" \
	"$(zsh_tab "tamrosk " "space")"
fake_answer 0 $'zeta\nalpha\n:36\n'
check_eq "directive 32 keeps the order" $'% tamrosk x\nzeta   alpha' "$(zsh_tab "tamrosk x " "alpha")"

# --- directives, seen through what the line passes when it runs
fake_answer 0 $'web\n:1\n'
check_eq "directive 1 offers nothing" $'[x]\n[op]\n--' "$(zsh_tab_run "tamrosk x op")"
fake_answer 1 $'open /nowhere/playbook.yml: no such file or directory\n'
check_eq "a failing program offers nothing, not even files" $'[role]\n[remove]\n[op]\n--' \
	"$(zsh_tab_run "tamrosk role remove op")"
fake_answer 0 $'web\n:0\n'
check_eq "no match with directive 0 falls back to file names" $'[role]\n[remove]\n[open-file]\n--' \
	"$(zsh_tab_run "tamrosk role remove op")"
fake_answer 0 $'web\n:4\n'
check_eq "no match with directive 4 offers no file names" $'[role]\n[remove]\n[op]\n--' \
	"$(zsh_tab_run "tamrosk role remove op")"
fake_answer 0 $'--workdir=\n:2\n'
check_eq "directive 2 adds no space" $'[--workdir=x]\n--' "$(zsh_tab_run "tamrosk --w" x)"
fake_answer 0 $':16\n'
check_eq "directive 16 completes directories" $'[--workdir]\n[dir1/inner]\n--' \
	"$(zsh_tab_run "tamrosk --workdir dir1/i")"
check_eq "directive 16 after --workdir=" $'[--workdir=dir1/inner]\n--' \
	"$(zsh_tab_run "tamrosk --workdir=dir1/i")"
fake_answer 0 $'dir1\n:16\n'
check_eq "directive 16 with one candidate completes inside it" $'[--workdir]\n[inner]\n--' \
	"$(zsh_tab_run "tamrosk --workdir ")"
fake_answer 0 $'yaml\ntxt\n:8\n'
check_eq "directive 8 completes files with the extensions" $'[--file]\n[file.txt]\n--' \
	"$(zsh_tab_run "tamrosk --file fi")"

# --- candidates are text: quoted onto the line, never run
evil="a b\$(touch PWNED)*'\"\\"
for line in "tamrosk hosts remove a" "tamrosk hosts remove 'a" 'tamrosk hosts remove "a'; do
	fake_answer 0 "$evil"$'\n:0\n'
	check_eq "TAB after $line" "$(printf '[%s]\n' hosts remove "$evil")"$'\n--' "$(zsh_tab_run "$line")"
done
check_eq "no candidate was ever run" "" "$(find "$WORK" -name PWNED)"

# --- the trace file
echo "earlier line" >"$WORK/debug.log"
tmux_keys -l "export BASH_COMP_DEBUG_FILE='$WORK/debug.log'"
tmux_keys Enter
fake_answer 0 $'web\n:0\n'
zsh_tab_run "tamrosk role remove w" >/dev/null
check_eq "trace lines are appended to BASH_COMP_DEBUG_FILE" \
	"$(printf '%s\n' "earlier line" "========= starting completion logic ==========" \
		"request: tamrosk __complete role remove w" "exit status: 0" "output lines: 2" \
		"directive: 0" "completions: 1 candidates")" \
	"$(cat "$WORK/debug.log")"
tmux_stop

# --- the real program in a space
if ! "$TAMROSK_BIN" __complete "" >/dev/null 2>&1; then
	fail "the real program answers completion requests" "status 0" "it does not"
	finish
fi
make_space
link_real_program
BIN_DIR=$REAL_BIN_DIR
SCRIPT=$WORK/real.zsh
# The host name as the shell quotes it on the line.
evil_quoted='a\ b\$\(touch\ PWNED\)\*\'"'"'\"\\'
"$TAMROSK_BIN" completion zsh >"$SCRIPT"
# The groups and hosts of the space as zsh lists them, in columns.
targets=$(printf '%-32s%-32s%s\n' "$evil_quoted" db_main web all dbs web1 db ungrouped web2)

# Completes the pattern $1 in a --target of a line that only prints the
# ansible-playbook command, waits until the line shows $2, runs it and
# prints that command.
zsh_tab_generate() {
	tmux_keys C-u
	rm -f "$WORK/generated"
	tmux_keys -l "tamrosk --verbose 0 install --generate-only --target $1"
	tmux_keys Tab
	wait_for_screen "--target $2"
	tmux_keys -l " >'$WORK/generated'"
	tmux_keys Enter
	wait_for_file "$WORK/generated"
	cat "$WORK/generated" 2>&1
}

for how in source fpath; do
	zsh_start "$SCRIPT" "$SPACE" "$how"
	check_eq "real ($how): role remove" $'% tamrosk role remove\nnginx     nodejs    postgres' \
		"$(zsh_tab "tamrosk role remove " "postgres")"
	check_eq "real ($how): install with a prefix" $'% tamrosk install n\nnginx   nodejs' \
		"$(zsh_tab "tamrosk install n" "nodejs")"
	check_eq "real ($how): hosts remove" \
		"$(printf '%s\n' '% tamrosk hosts remove' "$evil_quoted  web1" \
			'db                              web2')" \
		"$(zsh_tab "tamrosk hosts remove " "web2")"
	check_eq "real ($how): the host with shell syntax" "% tamrosk hosts remove $evil_quoted" \
		"$(zsh_tab "tamrosk hosts remove a" "PWNED")"
	check_eq "real ($how): install --target offers the groups and the hosts" \
		"$(printf '%s\n' '% tamrosk install --target' "$targets")" \
		"$(zsh_tab "tamrosk install --target " "web2")"
	check_eq "real ($how): install --target with a prefix inserts what the names share" \
		'% tamrosk install nginx --target web' "$(zsh_tab "tamrosk install nginx --target w" "--target web")"
	check_eq "real ($how): hosts set-default offers the groups and the hosts" \
		"$(printf '%s\n' '% tamrosk hosts set-default' "$targets")" \
		"$(zsh_tab "tamrosk hosts set-default " "web2")"
	check_eq "real ($how): hosts subcommands" "$(printf '%s\n' '% tamrosk hosts' \
		'add          -- добавить новый хост' 'graph        -- дерево групп и хостов' \
		'import       -- добавить хосты и группы из инвентаря (INI или YAML)' \
		'list         -- список хостов' 'remove       -- удалить хост' \
		'set-default  -- установка хоста по-умолчанию' \
		'show         -- переменные хоста, как ansible-inventory --host')" \
		"$(zsh_tab "tamrosk hosts " "show")"
	check_eq "real ($how): hosts show offers the hosts" \
		"$(printf '%s\n' '% tamrosk hosts show' "$evil_quoted  web1" \
			'db                              web2')" \
		"$(zsh_tab "tamrosk hosts show " "web2")"
	check_eq "real ($how): hosts graph offers the groups" \
		$'% tamrosk hosts graph\nall        db_main    dbs        ungrouped  web' \
		"$(zsh_tab "tamrosk hosts graph " "web")"
	# A pattern: each candidate holds the whole pattern, quoted for the line;
	# what TAB puts there (typed, shown after TAB, the limit printed when
	# the line runs) reaches the program as the pattern meant.
	check_eq "real ($how): a pattern after a comma" \
		$'% tamrosk install --target web,db\nweb,db       web,db_main  web,dbs' \
		"$(zsh_tab "tamrosk install --target web,db" "web,dbs")"
	check_eq "real ($how): a pattern after a colon and !" \
		$'% tamrosk install --target web:\\!db\nweb:\\!db       web:\\!db_main  web:\\!dbs' \
		"$(zsh_tab "tamrosk install --target web:\\!db" "dbs")"
	for pair in "web,db_|web,db_main|web,db_main" "web:!db_|web:\\!db_main|'web:!db_main'" \
		"'web:&db_|'web:&db_main'|'web:&db_main'" "web:\\&db_|web:\\&db_main|'web:&db_main'" \
		"web:db_main,!w|web:db_main,\\!web|'web:db_main,!web'"; do
		check_eq "real ($how): TAB in the pattern ${pair%%|*}" \
			"/usr/bin/ansible-playbook -i hosts.yml -l ${pair##*|} --extra-vars qv_install=true playbook.yml" \
			"$(shown=${pair#*|} && zsh_tab_generate "${pair%%|*}" "${shown%|*}")"
	done
	check_eq "real ($how): --workdir completes directories" $'% tamrosk --workdir\nlibrary/  roles/    vars/' \
		"$(zsh_tab "tamrosk --workdir " "vars/")"
	check_eq "real ($how): space create --" \
		"$(printf '%s\n' '% tamrosk space create --' '--help     -- help for create' \
			'--host     -- SSH адрес' '--name     -- псевдоним сервера' '--port     -- SSH порт' \
			'--user     -- SSH пользователь' '--verbose  -- verbose mode (0-3)' \
			'--workdir  -- рабочая директория')" \
		"$(zsh_tab "tamrosk space create --" "--workdir  --")"
	check_eq "real ($how): a failing provider offers nothing" \
		"% tamrosk --workdir /nonexistent role remove op." \
		"$(zsh_tab "tamrosk --workdir /nonexistent role remove op" "op." ".")"
	tmux_stop
done
check_eq "real: nothing was run" "" "$(find "$WORK" -name PWNED)"

finish
