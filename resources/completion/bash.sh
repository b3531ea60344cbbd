# bash completion for __PROG__
#
# Load it into the running shell with
#     source <(__PROG__ completion bash)
#
# The program computes the candidates itself. On every TAB the words of the
# line up to the cursor are sent to
#     __PROG__ __COMPLETE_CMD__ <words after the program name> <word under the cursor>
# which prints one candidate per line ("name" or "name<TAB>description") and
# then a line ":<directive>". The directive is a sum of bits:
#     1 error, offer nothing          2 no space after the completed word
#     4 no file names as a fallback   8 the candidates are file extensions
#     16 directory names only         32 keep the candidates in their order
# Nothing the program prints is ever evaluated: candidates are plain text.

# Appends a trace line to the file named by BASH_COMP_DEBUG_FILE, if any.
__PROG___debug() {
	if [[ -n ${BASH_COMP_DEBUG_FILE-} ]]; then
		printf '%s\n' "$*" >>"$BASH_COMP_DEBUG_FILE"
	fi
}

# Splits the line up to the cursor into shell words without evaluating it:
# quotes and backslashes are undone, "$", "`" and globs stay literal text. Sets the caller's array "words"
# (the words as the program will see them, the last one possibly empty), its
# "openQuote" (the quote left open in the last word, if any) and its "prefix":
# the part of the last word before the text readline replaces, which starts
# after an open quote, or after the last "=" or ":" or at the last "@" that
# readline treats as a word break.
__PROG___split_line() {
	local line=$1 ch quote="" word="" started=0 tilde=0 i breakAt="" quoteAt=""
	words=()
	for ((i = 0; i < ${#line}; i++)); do
		ch=${line:i:1}
		if [[ $quote == "'" ]]; then
			if [[ $ch == "'" ]]; then quote=""; else word+=$ch; fi
			continue
		fi
		if [[ $quote == '"' ]]; then
			if [[ $ch == '"' ]]; then
				quote=""
			elif [[ $ch == "\\" && ${line:i+1:1} == [\"\\\$\`] ]]; then
				i=$((i + 1))
				word+=${line:i:1}
			else
				word+=$ch
			fi
			continue
		fi
		case $ch in
		' ' | $'\t' | $'\n')
			if ((started)); then
				# A leading unquoted "~" is the home directory, as the shell
				# reads it; the word under the cursor keeps it for file names.
				((tilde)) && word=$HOME${word:1}
				words+=("$word")
			fi
			word=""
			started=0
			tilde=0
			breakAt=""
			;;
		"'" | '"')
			started=1
			quote=$ch
			quoteAt=$word
			;;
		"\\")
			started=1
			i=$((i + 1))
			word+=${line:i:1}
			;;
		*)
			if ((!started)) && [[ $ch == '~' && ${line:i+1:1} == [/\ $'\t'] ]]; then
				tilde=1
			fi
			started=1
			# readline starts its text after a "=" or ":" and at a "@".
			if [[ $ch == '@' && ${COMP_WORDBREAKS-} == *@* ]]; then
				breakAt=$word
			fi
			word+=$ch
			if [[ ($ch == '=' || $ch == ':') && ${COMP_WORDBREAKS-} == *"$ch"* ]]; then
				breakAt=$word
			fi
			;;
		esac
	done
	words+=("$word")
	openQuote=$quote
	if [[ -n $quote ]]; then
		prefix=$quoteAt
	else
		prefix=$breakAt
	fi
}

# Quotes a text so that the shell reads it back as this one word. Inside a
# quote the user opened, only what ends or escapes that quote is escaped.
__PROG___quote() {
	local text=$1 quote=$2
	case $quote in
	"'") REPLY=${text//"'"/"'\\''"} ;;
	'"')
		text=${text//"\\"/"\\\\"}
		text=${text//'"'/'\"'}
		text=${text//'$'/'\$'}
		REPLY=${text//'`'/'\`'}
		;;
	*)
		printf -v REPLY '%q' "$text"
		# A comma means something only inside braces, and those are
		# escaped: "web,db" in a host pattern stays as the user writes it.
		[[ $REPLY == "\$'"* ]] || REPLY=${REPLY//"\\,"/,}
		;;
	esac
}

# Completes file names for the word, keeping those that end in one of the
# given extensions, and directory names so that the user can descend.
__PROG___files_with_extensions() {
	local cur=$1 file ext
	shift
	while IFS= read -r file; do
		if [[ -d $file ]]; then
			COMPREPLY+=("$file")
			continue
		fi
		for ext in "$@"; do
			if [[ $file == *."$ext" ]]; then
				COMPREPLY+=("$file")
				break
			fi
		done
	done < <(compgen -f -- "$cur")
}

# Completes file names (directive 8) or directory names (directive 16) for
# the value part of the word; readline quotes them as file names. The
# program's candidates are the extensions, or the one directory to look in.
__PROG___complete_files() {
	local directive=$1 flagPart=$2 match=$3 i
	shift 3
	compopt +o default 2>/dev/null
	compopt -o filenames 2>/dev/null
	if ((directive & 8)); then
		__PROG___files_with_extensions "$match" "$@"
	elif (($# == 1)); then
		# Directories inside the one given directory.
		mapfile -t COMPREPLY < <(cd -- "$1" 2>/dev/null && compgen -d -- "$match")
	else
		mapfile -t COMPREPLY < <(compgen -d -- "$match")
	fi
	for i in "${!COMPREPLY[@]}"; do
		COMPREPLY[i]=$flagPart${COMPREPLY[i]}
		COMPREPLY[i]=${COMPREPLY[i]:${#prefix}}
	done
}

# Fills COMPREPLY with the texts, and with descriptions beside them when
# there are several: each entry shows the name padded to the longest one,
# two spaces and the description in parentheses, cut to the terminal width.
# readline then only lists the entries and inserts their common beginning.
__PROG___show() {
	local -n texts_=$1 descriptions_=$2
	local i width=0 columns=${COLUMNS:-80} entry withDescriptions=0
	for i in "${!texts_[@]}"; do
		((${#texts_[i]} > width)) && width=${#texts_[i]}
		[[ -n ${descriptions_[i]} ]] && withDescriptions=1
	done
	if ((${#texts_[@]} == 1 || !withDescriptions)); then
		COMPREPLY=("${texts_[@]}")
		return 0
	fi
	for i in "${!texts_[@]}"; do
		entry=${texts_[i]}
		if [[ -n ${descriptions_[i]} ]]; then
			# Padded by characters, not bytes: names may be Cyrillic.
			while ((${#entry} < width)); do entry+=' '; done
			entry+="  (${descriptions_[i]})"
		fi
		if ((columns > 1 && ${#entry} > columns)); then
			entry="${entry:0:columns-1}…"
		fi
		COMPREPLY+=("$entry")
	done
}

# The completion function: asks the program and fills COMPREPLY.
__PROG___complete() {
	local REPLY prefix="" openQuote="" out status directive=0 line i
	local -a words=() lines=()
	COMPREPLY=()

	__PROG___split_line "${COMP_LINE:0:COMP_POINT}"
	if ((${#words[@]} < 2)); then
		return 0
	fi
	local prog=${words[0]} cur=${words[${#words[@]} - 1]}
	__PROG___debug "========= starting completion logic =========="
	__PROG___debug "request: ${prog} __COMPLETE_CMD__ ${words[*]:1}"

	out=$("$prog" __COMPLETE_CMD__ "${words[@]:1}" 2>/dev/null)
	status=$?
	__PROG___debug "exit status: ${status}"
	while IFS= read -r line; do
		__PROG___debug "output line: ${line}"
		lines+=("$line")
	done <<<"$out"

	# The directive is the last line that reads ":<number>".
	for ((i = ${#lines[@]} - 1; i >= 0; i--)); do
		if [[ ${lines[i]} =~ ^:([0-9]+)$ ]]; then
			directive=$((10#${BASH_REMATCH[1]}))
			unset 'lines[i]'
			break
		fi
	done
	if ((status != 0)); then
		# A failing provider prints its error message on standard output:
		# its words must never reach the command line.
		directive=1
	fi
	__PROG___debug "directive: ${directive}"

	if ((directive & 1)); then
		compopt +o default 2>/dev/null
		return 0
	fi
	((directive & 2)) && compopt -o nospace 2>/dev/null
	((directive & 32)) && compopt -o nosort 2>/dev/null

	# A flag value written after "=" is matched on its own.
	local flagPart="" match=$cur
	if [[ $cur == -*=* ]]; then
		flagPart=${cur%%=*}=
		match=${cur#*=}
	fi

	# The candidates that begin with that word, once each.
	local name description
	local -a names=() descriptions=()
	local -A seen=()
	for line in "${lines[@]}"; do
		[[ -n $line ]] || continue
		name=${line%%$'\t'*}
		description=""
		[[ $line == *$'\t'* ]] && description=${line#*$'\t'}
		if ((directive & 24)); then
			names+=("$name")
			continue
		fi
		[[ $name == "$match"* && -z ${seen["x$name"]-} ]] || continue
		seen["x$name"]=1
		names+=("$name")
		descriptions+=("$description")
	done

	if ((directive & 24)); then
		__PROG___complete_files "$directive" "$flagPart" "$match" "${names[@]}"
		__PROG___debug "completions: ${#COMPREPLY[@]} file names"
		return 0
	fi
	__PROG___debug "completions: ${#names[@]} candidates"
	if ((${#names[@]} == 0)); then
		# "complete -o default" falls back to file names unless forbidden.
		((directive & 4)) && compopt +o default 2>/dev/null
		return 0
	fi

	# What goes onto the line: the candidate without the part of the word
	# that readline keeps, quoted for the shell.
	local -a texts=()
	for name in "${names[@]}"; do
		name=$flagPart$name
		__PROG___quote "${name:${#prefix}}" "$openQuote"
		texts+=("$REPLY")
	done
	if ((${#texts[@]} == 1)) && [[ -n $openQuote ]]; then
		# A whole word: close the quote the user opened before the space.
		texts[0]+=$openQuote
	fi
	__PROG___show texts descriptions
	return 0
}

complete -o default -F __PROG___complete __PROG__
