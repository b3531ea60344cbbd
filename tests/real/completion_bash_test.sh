#!/bin/bash
# The bash completion script in a real bash: its completion function is
# called the way bash calls it (COMP_LINE, COMP_POINT, COMP_WORDS,
# COMP_CWORD) and COMPREPLY is compared whole. compopt is replaced by a
# function that prints its arguments, so that the effect of each directive
# shows. First against a fake program with canned answers, then against the
# real program in a space with roles and hosts.
# Usage: completion_bash_test.sh <tamrosk binary> <source dir>

source "$(dirname "${BASH_SOURCE[0]}")/lib/completion.sh"

# Prints what completing the line gives: a "compopt ..." line for each
# change of options, then "reply:<entry>" for each entry of COMPREPLY.
# bash_complete <script> <line> [cursor position]; runs in the current
# directory with $BIN_DIR first on PATH and $COLUMNS (default 80).
bash_complete() {
	local script=$1 line=$2 point=${3:-${#2}}
	PATH="$BIN_DIR:$PATH" COLUMNS=${COLUMNS_FOR_TEST:-80} bash --norc --noprofile -c '
		source "$1" || exit 1
		compopt() { printf "compopt %s\n" "$*"; }
		COMP_LINE=$2
		COMP_POINT=$3
		read -ra COMP_WORDS <<<"${COMP_LINE:0:COMP_POINT}"
		[[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
		COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
		COMP_TYPE=9
		COMP_KEY=9
		compspec=$(complete -p tamrosk)
		func=${compspec#*-F }
		func=${func%% *}
		"$func" tamrosk "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
		for r in "${COMPREPLY[@]}"; do printf "reply:%s\n" "$r"; done
	' bash "$script" "$line" "$point"
}

make_fake_program
BIN_DIR=$FAKE_DIR/bin
SCRIPT=$WORK/tamrosk.bash
render_template "$SOURCE_DIR/resources/completion/bash.sh" __complete >"$SCRIPT"
SCRIPT_NODESC=$WORK/tamrosk-nodesc.bash
render_template "$SOURCE_DIR/resources/completion/bash.sh" __completeNoDesc >"$SCRIPT_NODESC"
mkdir -p "$WORK/cwd"
cd "$WORK/cwd" || exit 1

check_eq "registers with file names as fallback" \
	"complete -o default -F tamrosk_complete tamrosk" \
	"$(bash --norc -c 'source "$1"; complete -p tamrosk' bash "$SCRIPT")"

# --- the request: words up to the cursor, empty last word after a space
fake_answer 0 $'web\nweb2\ndb\n:0\n'
check_eq "offers the candidates after a space" \
	$'reply:web\nreply:web2\nreply:db' "$(bash_complete "$SCRIPT" "tamrosk role remove ")"
check_eq "request words after a space" \
	$'[__complete]\n[role]\n[remove]\n[]\n--' "$(fake_args)"

fake_answer 0 $'web\nweb2\ndb\n:0\n'
check_eq "keeps the candidates that begin with the word" \
	$'reply:web\nreply:web2' "$(bash_complete "$SCRIPT" "tamrosk role remove we")"
check_eq "request words inside a word" \
	$'[__complete]\n[role]\n[remove]\n[we]\n--' "$(fake_args)"
fake_answer 0 $'web\nweb2\ndb\n:0\n'
check_eq "the program's standard error is discarded" \
	$'reply:web\nreply:web2' "$(bash_complete "$SCRIPT" "tamrosk role remove we" 2>&1)"

fake_answer 0 $'web\nweb2\n:0\n'
bash_complete "$SCRIPT" "tamrosk role remove web2 extra" 22 >/dev/null
check_eq "only the words up to the cursor are sent" \
	$'[__complete]\n[role]\n[remove]\n[we]\n--' "$(fake_args)"

fake_answer 0 $':4\n'
bash_complete "$SCRIPT_NODESC" "tamrosk " >/dev/null
check_eq "--no-descriptions script sends __completeNoDesc" \
	$'[__completeNoDesc]\n[]\n--' "$(fake_args)"

# Quotes and backslashes are undone; "$", globs and "~" inside a word stay.
fake_answer 0 $':0\n'
bash_complete "$SCRIPT" "tamrosk --workdir \"/my dir\" -v ~/sp a\\ b 'c\$(x)*' \$HOME \"q\\\"\\\$\" 'x y"
check_eq "words are dequoted, never evaluated" \
	"$(printf '[%s]\n' __complete --workdir "/my dir" -v "$HOME/sp" "a b" 'c$(x)*' '$HOME' 'q"$' 'x y')"$'\n--' \
	"$(fake_args)"

# The program as named on the line: a path that is not on PATH.
mkdir -p "$WORK/elsewhere"
cp "$FAKE_DIR/bin/tamrosk" "$WORK/elsewhere/tamrosk"
fake_answer 0 $'x\n:0\n'
check_eq "runs the program named by a path" \
	"reply:x" "$(BIN_DIR=/nonexistent bash_complete "$SCRIPT" "../elsewhere/tamrosk role remove ")"

# --- reading the output
fake_answer 0 $'a\nb\n'
check_eq "no directive line reads as 0" $'reply:a\nreply:b' "$(bash_complete "$SCRIPT" "tamrosk x ")"
fake_answer 0 $':1x\n:9\nc\n:32\n'
check_eq "the last :<number> line is the directive" \
	$'compopt -o nosort\nreply::1x\nreply::9\nreply:c' "$(bash_complete "$SCRIPT" "tamrosk x ")"
fake_answer 0 $'web\nweb\nweb2\n:0\n'
check_eq "duplicate candidates are offered once" \
	$'reply:web\nreply:web2' "$(bash_complete "$SCRIPT" "tamrosk role remove ")"

# --- directives (file names come in directory order: sorted here)
fake_answer 0 $'web\n:1\n'
check_eq "directive 1 offers nothing, not even file names" \
	"compopt +o default" "$(bash_complete "$SCRIPT" "tamrosk x ")"
fake_answer 1 $'open /nowhere/playbook.yml: no such file or directory\n'
check_eq "a failing program offers nothing" \
	"compopt +o default" "$(bash_complete "$SCRIPT" "tamrosk role remove ")"
check_eq "a failing program offers nothing inside a word" \
	"compopt +o default" "$(bash_complete "$SCRIPT" "tamrosk role remove op")"
fake_answer 0 $'web\n:0\n'
check_eq "no match with directive 0 leaves file names to bash" \
	"" "$(bash_complete "$SCRIPT" "tamrosk role remove x")"
fake_answer 0 $'web\n:4\n'
check_eq "no match with directive 4 turns file names off" \
	"compopt +o default" "$(bash_complete "$SCRIPT" "tamrosk role remove x")"
fake_answer 0 $'--workdir=\n:2\n'
check_eq "directive 2 adds no space" \
	$'compopt -o nospace\nreply:--workdir=' "$(bash_complete "$SCRIPT" "tamrosk --w")"
fake_answer 0 $'zeta\nalpha\n:36\n'
check_eq "directive 32 keeps the order" \
	$'compopt -o nosort\nreply:zeta\nreply:alpha' "$(bash_complete "$SCRIPT" "tamrosk x ")"

mkdir -p "$WORK/cwd/dir1/inner" "$WORK/cwd/dir2" "$WORK/cwd/d x"
touch "$WORK/cwd/file.yml" "$WORK/cwd/file.yaml" "$WORK/cwd/file.txt" "$WORK/cwd/dir1/f.yml"
fake_answer 0 $':16\n'
check_eq "directive 16 completes directories" \
	$'compopt +o default\ncompopt -o filenames\nreply:d x\nreply:dir1\nreply:dir2' \
	"$(bash_complete "$SCRIPT" "tamrosk --workdir " | sort)"
check_eq "directive 16 after --workdir= completes the value" \
	$'compopt +o default\ncompopt -o filenames\nreply:dir1\nreply:dir2' \
	"$(bash_complete "$SCRIPT" "tamrosk --workdir=di" | sort)"
check_eq "directive 16 inside an open quote" \
	$'compopt +o default\ncompopt -o filenames\nreply:d x' \
	"$(bash_complete "$SCRIPT" "tamrosk --workdir \"d ")"
fake_answer 0 $'dir1\n:16\n'
check_eq "directive 16 with one candidate completes inside it" \
	$'compopt +o default\ncompopt -o filenames\nreply:inner' \
	"$(bash_complete "$SCRIPT" "tamrosk --workdir ")"
fake_answer 0 $'yml\nyaml\n:8\n'
check_eq "directive 8 completes files with the extensions" \
	$'compopt +o default\ncompopt -o filenames\nreply:d x\nreply:dir1\nreply:dir2\nreply:file.yaml\nreply:file.yml' \
	"$(bash_complete "$SCRIPT" "tamrosk --file " | sort)"

# --- descriptions
fake_answer 0 $'completion\tGenerate the autocompletion script for the specified shell\nhelp\tHelp about any command\nhosts\tработа с хостами\nspace\t\n:4\n'
check_eq "descriptions beside padded names" \
	"$(printf 'reply:%s\n' 'completion  (Generate the autocompletion script for the specified shell)' \
		'help        (Help about any command)' 'hosts       (работа с хостами)' 'space')" \
	"$(bash_complete "$SCRIPT" "tamrosk ")"
check_eq "descriptions cut to the terminal width" \
	"$(printf 'reply:%s\n' 'completion  (Generate the …' 'help        (Help about an…' 'hosts       (работа с хост…' 'space')" \
	"$(COLUMNS_FOR_TEST=27 bash_complete "$SCRIPT" "tamrosk ")"
check_eq "a single candidate is inserted without its description" \
	"reply:hosts" "$(bash_complete "$SCRIPT" "tamrosk ho")"

# --- candidates are text: never run, never expanded, quoted for the line
evil="a b\$(touch PWNED)*'\"\\"
fake_answer 0 "$evil"$'\n:0\n'
check_eq "a single candidate with shell syntax is quoted" \
	"reply:a\\ b\\\$\\(touch\\ PWNED\\)\\*\\'\\\"\\\\" "$(bash_complete "$SCRIPT" "tamrosk hosts remove a")"
check_eq "the same inside an open single quote" \
	"reply:a b\$(touch PWNED)*'\\''\"\\'" "$(bash_complete "$SCRIPT" "tamrosk hosts remove 'a")"
check_eq "the same inside an open double quote" \
	"reply:a b\\\$(touch PWNED)*'\\\"\\\\\"" "$(bash_complete "$SCRIPT" "tamrosk hosts remove \"a")"
fake_answer 0 "$evil"$'\tdesc $(touch PWNED)\n*\n:0\n'
check_eq "several candidates with shell syntax" \
	"$(printf 'reply:%s\n' "a\\ b\\\$\\(touch\\ PWNED\\)\\*\\'\\\"\\\\  (desc \$(touch PWNED))" '\*')" \
	"$(bash_complete "$SCRIPT" "tamrosk hosts remove ")"
check_eq "no candidate was ever run" "" "$(find "$WORK" -name PWNED)"

# --- word breaks: readline replaces only the text after "=" or ":"
fake_answer 0 $'ab:cd\nab:ce\nx\n:0\n'
check_eq "candidates after a colon lose the part readline keeps" \
	$'reply:cd\nreply:ce' "$(bash_complete "$SCRIPT" "tamrosk hosts remove ab:c")"
fake_answer 0 $'fe80::1\nfe80::2\n:4\n'
check_eq "an IPv6 address loses the part up to its last colon" \
	$'reply:1\nreply:2' "$(bash_complete "$SCRIPT" "tamrosk install --target fe80::")"
fake_answer 0 $'root@web1\nroot@web2\n:0\n'
check_eq "candidates after an at sign keep the at sign" \
	$'reply:@web1\nreply:@web2' "$(bash_complete "$SCRIPT" "tamrosk hosts remove root@w")"

# --- the trace file
echo "earlier line" >"$WORK/debug.log"
fake_answer 0 $'web\n:0\n'
BASH_COMP_DEBUG_FILE=$WORK/debug.log bash_complete "$SCRIPT" "tamrosk role remove w" >/dev/null
check_eq "trace lines are appended to BASH_COMP_DEBUG_FILE" \
	"$(printf '%s\n' "earlier line" "========= starting completion logic ==========" \
		"request: tamrosk __complete role remove w" "exit status: 0" "output line: web" \
		"output line: :0" "directive: 0" "completions: 1 candidates")" \
	"$(cat "$WORK/debug.log")"

# --- an interactive bash: what TAB puts on the line reaches the program
# unchanged when the line runs, and the listing shows the descriptions
tmux_start env -i HOME="$WORK" TERM=xterm LC_ALL=C.UTF-8 PATH="$FAKE_DIR/bin:$PATH" \
	bash --norc --noprofile -i
tmux_keys "source '$SCRIPT' && echo ok >'$WORK/bash-ready'" Enter
wait_for_file "$WORK/bash-ready" || fail "interactive bash starts" "ready" "$(tmux_screen)"
for line in "tamrosk hosts remove a" "tamrosk hosts remove 'a" 'tamrosk hosts remove "a'; do
	fake_answer 0 "$evil"$'\n:0\n'
	rm -f "$FAKE_DIR/run-args"
	tmux_keys -l "$line"
	tmux_keys Tab
	wait_for_file "$FAKE_DIR/args"
	tmux_keys Enter
	wait_for_file "$FAKE_DIR/run-args"
	check_eq "interactive bash: TAB after $line" \
		"$(printf '[%s]\n' hosts remove "$evil")"$'\n--' "$(cat "$FAKE_DIR/run-args" 2>&1)"
done
fake_answer 0 $'completion\tGenerate the autocompletion script for the specified shell\nhelp\tHelp about any command\nhosts\tработа с хостами\n:4\n'
tmux_keys "clear" Enter
tmux_keys -l "tamrosk "
tmux_keys Tab Tab
wait_for_screen "(работа с хостами)"
check_eq "interactive bash: the listing" \
	"$(printf '%s\n' 'completion  (Generate the autocompletion script for the specified shell)' 'help        (Help about any command)' \
		'hosts       (работа с хостами)')" \
	"$(tmux_screen | grep -F '  (')"
rm -f "$FAKE_DIR/run-args"
tmux_keys -l "ho"
tmux_keys Tab
tmux_keys -l "list"
tmux_keys Enter
wait_for_file "$FAKE_DIR/run-args"
check_eq "interactive bash: one candidate goes onto the line without its description" \
	$'[hosts]\n[list]\n--' "$(cat "$FAKE_DIR/run-args" 2>&1)"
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
SCRIPT=$WORK/real.bash
"$TAMROSK_BIN" completion bash >"$SCRIPT"
cd "$SPACE" || exit 1

check_eq "real: role remove" $'reply:nginx\nreply:nodejs\nreply:postgres' \
	"$(bash_complete "$SCRIPT" "tamrosk role remove ")"
check_eq "real: install with a prefix" $'reply:nginx\nreply:nodejs' \
	"$(bash_complete "$SCRIPT" "tamrosk install n")"
check_eq "real: hosts remove" \
	"$(printf 'reply:%s\n' "a\\ b\\\$\\(touch\\ PWNED\\)\\*\\'\\\"\\\\" db web1 web2)" \
	"$(bash_complete "$SCRIPT" "tamrosk hosts remove " | sort)"
check_eq "real: the host with shell syntax" \
	"reply:a\\ b\\\$\\(touch\\ PWNED\\)\\*\\'\\\"\\\\" "$(bash_complete "$SCRIPT" "tamrosk hosts remove a")"
evil_reply="reply:a\\ b\\\$\\(touch\\ PWNED\\)\\*\\'\\\"\\\\"
targets=$(printf '%s\n' "$evil_reply" reply:all reply:db reply:db_main reply:dbs reply:ungrouped reply:web \
	reply:web1 reply:web2)
check_eq "real: install --target offers the groups and the hosts" "$targets" \
	"$(bash_complete "$SCRIPT" "tamrosk install --target ")"
check_eq "real: install --target with a prefix" $'reply:web\nreply:web1\nreply:web2' \
	"$(bash_complete "$SCRIPT" "tamrosk install nginx --target w")"
check_eq "real: hosts set-default offers the groups and the hosts" "$targets" \
	"$(bash_complete "$SCRIPT" "tamrosk hosts set-default ")"
check_eq "real: hosts subcommands" "$(printf '%s\n' 'reply:add          (добавить новый хост)' \
	'reply:graph        (дерево групп и хостов)' \
	'reply:import       (добавить хосты и группы из инвентаря (INI или YAML))' \
	'reply:list         (список хостов)' \
	'reply:remove       (удалить хост)' 'reply:set-default  (установка хоста по-умолчанию)' \
	'reply:show         (переменные хоста, как ansible-inventory --host)')" \
	"$(bash_complete "$SCRIPT" "tamrosk hosts ")"
check_eq "real: hosts import leaves file names to bash" "" "$(bash_complete "$SCRIPT" "tamrosk hosts import ")"
check_eq "real: hosts import takes one path" "compopt +o default" \
	"$(bash_complete "$SCRIPT" "tamrosk hosts import inv.ini ")"
check_eq "real: hosts show offers the hosts" \
	"$(printf 'reply:%s\n' "a\\ b\\\$\\(touch\\ PWNED\\)\\*\\'\\\"\\\\" db web1 web2)" \
	"$(bash_complete "$SCRIPT" "tamrosk hosts show " | sort)"
check_eq "real: hosts graph offers the groups" $'reply:all\nreply:db_main\nreply:dbs\nreply:ungrouped\nreply:web' \
	"$(bash_complete "$SCRIPT" "tamrosk hosts graph ")"
# A pattern: readline replaces only the text after the last ":", so that
# much is left out of each candidate; a comma is no word break and stays
# as typed; "!" and "&" are escaped for the line.
check_eq "real: a pattern after a comma" $'reply:web,db\nreply:web,db_main\nreply:web,dbs' \
	"$(bash_complete "$SCRIPT" "tamrosk install --target web,d")"
check_eq "real: a pattern after a colon and !" $'reply:\\!db\nreply:\\!db_main\nreply:\\!dbs' \
	"$(bash_complete "$SCRIPT" "tamrosk install --target web:!d")"
check_eq "real: a pattern after --target=" $'reply:\\!db\nreply:\\!db_main\nreply:\\!dbs' \
	"$(bash_complete "$SCRIPT" "tamrosk install --target=web:!d")"
check_eq "real: a pattern after a colon and an escaped &" 'reply:\&db_main' \
	"$(bash_complete "$SCRIPT" "tamrosk hosts set-default web:\\&db_")"
check_eq "real: a pattern in an open quote" $'reply:web:&db\nreply:web:&db_main\nreply:web:&dbs' \
	"$(bash_complete "$SCRIPT" "tamrosk install --target 'web:&d")"
check_eq "real: a name the pattern holds already is not offered" $'reply:web1,web\nreply:web1,web2' \
	"$(bash_complete "$SCRIPT" "tamrosk install --target web1,w")"
check_eq "real: a pattern no name continues offers no file" "compopt +o default" \
	"$(bash_complete "$SCRIPT" "tamrosk install --target web:pl")"
check_eq "real: a prefix no host has offers no file" "compopt +o default" \
	"$(bash_complete "$SCRIPT" "tamrosk install --target play")"
check_eq "real: nothing was run" "" "$(find "$WORK" -name PWNED)"
check_eq "real: --workdir completes directories" \
	$'compopt +o default\ncompopt -o filenames\nreply:library\nreply:roles\nreply:vars' \
	"$(bash_complete "$SCRIPT" "tamrosk --workdir " | sort)"
check_eq "real: space create --" \
	"$(printf 'reply:%s\n' '--verbose  (verbose mode (0-3))' '--workdir  (рабочая директория)' \
		'--help     (help for create)' '--host     (SSH адрес)' '--name     (псевдоним сервера)' \
		'--port     (SSH порт)' '--user     (SSH пользователь)')" \
	"$(bash_complete "$SCRIPT" "tamrosk space create --")"
check_eq "real: --workdir on the line names the space" $'reply:nginx\nreply:nodejs\nreply:postgres' \
	"$(cd "$WORK" && bash_complete "$SCRIPT" "tamrosk --workdir space role remove ")"
check_eq "real: a failing provider offers nothing" "compopt +o default" \
	"$(cd "$WORK" && bash_complete "$SCRIPT" "tamrosk role remove ")"

# An interactive bash in the space: what TAB puts on the line (typed,
# shown after TAB, the limit printed when the line runs) reaches the program
# as the pattern meant, history expansion and "&" notwithstanding, and the
# listing shows what goes onto the line.
tmux_start env -i HOME="$WORK" HISTFILE=/dev/null TERM=xterm LC_ALL=C.UTF-8 PATH="$REAL_BIN_DIR:$PATH" \
	bash --norc --noprofile -i
tmux_keys "cd '$SPACE' && source '$SCRIPT' && echo ok >'$WORK/real-ready'" Enter
wait_for_file "$WORK/real-ready" || fail "interactive bash starts in the space" "ready" "$(tmux_screen)"
for pair in "web,db_|web,db_main|web,db_main" "web:!db_|web:\\!db_main|'web:!db_main'" \
	"'web:&db_|'web:&db_main'|'web:&db_main'" "web:\\&db_|web:\\&db_main|'web:&db_main'" \
	"web:db_main,!w|web:db_main,\\!web|'web:db_main,!web'"; do
	rm -f "$WORK/generated"
	tmux_keys -l "tamrosk --verbose 0 install --generate-only --target ${pair%%|*}"
	tmux_keys Tab
	shown=${pair#*|}
	wait_for_screen "--target ${shown%|*}"
	tmux_keys -l ">'$WORK/generated'"
	tmux_keys Enter
	wait_for_file "$WORK/generated"
	check_eq "interactive bash: TAB in the pattern ${pair%%|*}" \
		"/usr/bin/ansible-playbook -i hosts.yml -l ${pair##*|} --extra-vars qv_install=true playbook.yml" \
		"$(cat "$WORK/generated" 2>&1)"
done
tmux_keys "clear" Enter
tmux_keys -l "tamrosk install --target web:\\!db"
tmux_keys Tab Tab
wait_for_screen 'db_main'
check_eq "interactive bash: the listing after a colon" '\!db       \!db_main  \!dbs' \
	"$(tmux_screen | grep -F 'db_main' | sed 's/ *$//')"
tmux_keys C-u "clear" Enter
tmux_keys -l "tamrosk install --target web,db"
tmux_keys Tab Tab
wait_for_screen 'web,db_main'
check_eq "interactive bash: the listing after a comma" 'web,db       web,db_main  web,dbs' \
	"$(tmux_screen | grep -F 'web,db_main' | sed 's/ *$//')"
tmux_stop

finish
