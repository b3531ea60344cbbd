#compdef __PROG__
compdef ___PROG__ __PROG__

# zsh completion for __PROG__
#
# Load it into the running shell (after "autoload -U compinit; compinit") with
#     source <(__PROG__ completion zsh)
# or install it as the file ___PROG__ in a directory of $fpath.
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

# Appends trace lines to the file named by BASH_COMP_DEBUG_FILE, if any.
___PROG___debug() {
    if [[ -n ${BASH_COMP_DEBUG_FILE-} ]]; then
        print -rl -- "$@" >>"$BASH_COMP_DEBUG_FILE"
    fi
}

# Removes the shell quoting from a word without evaluating it; a leading
# "~" becomes the home directory, as the shell reads it.
___PROG___unquote() {
    REPLY=${(Q)1}
    if [[ $1 == '~' || $1 == '~/'* ]]; then
        REPLY=$HOME${REPLY#\~}
    fi
}

# The completion function: asks the program and adds its candidates.
___PROG__() {
    local REPLY out line name description directive=0 result i
    local -a args lines names displays
    local prog
    ___PROG___unquote "${words[1]}"
    prog=$REPLY
    for ((i = 2; i < CURRENT; i++)); do
        ___PROG___unquote "${words[i]}"
        args+=("$REPLY")
    done
    local cur=${(Q)PREFIX}
    args+=("$cur")

    ___PROG___debug "========= starting completion logic ==========" \
        "request: $prog __COMPLETE_CMD__ ${args[*]}"
    out=$("$prog" __COMPLETE_CMD__ "${args[@]}" 2>/dev/null)
    result=$?
    lines=("${(@f)out}")
    ___PROG___debug "exit status: $result" "output lines: ${#${(@)lines:#}}"

    # The directive is the last line that reads ":<number>".
    for ((i = ${#lines}; i > 0; i--)); do
        if [[ ${lines[i]} == :<-> ]]; then
            directive=$((10#${lines[i]#:}))
            lines[i]=()
            break
        fi
    done
    if ((result != 0)); then
        # A failing provider prints its error message on standard output:
        # its words must never reach the command line.
        directive=1
    fi
    ___PROG___debug "directive: $directive"
    ((directive & 1)) && return 1

    # A flag value written after "=" is completed on its own.
    local word=$cur
    if [[ $cur == -*=* ]]; then
        compset -P 1 '*='
        word=${cur#*=}
    fi

    for line in "${lines[@]}"; do
        [[ -n $line ]] || continue
        name=${line%%$'\t'*}
        description=
        [[ $line == *$'\t'* ]] && description=${line#*$'\t'}
        if ((directive & 24)) || [[ ${name[1,${#word}]} == "$word" ]]; then
            names+=("$name")
            displays+=("$description")
        fi
    done

    if ((directive & 8)); then
        # The candidates are extensions: files that have one of them.
        local -a patterns
        for name in "${names[@]}"; do
            patterns+=("*.${${(b)name}// /\\ }")
        done
        _files -g "${(j: :)patterns}"
        return
    fi
    if ((directive & 16)); then
        if ((${#names} == 1)); then
            # Directories inside the one given directory; _files takes the
            # name of an array, so the name is never read as shell words.
            local -a inside=("${names[1]}")
            _files -W inside -/
        else
            _files -/
        fi
        return
    fi

    ___PROG___debug "completions: ${#names} candidates"
    if ((${#names} == 0)); then
        ((directive & 4)) && return 1
        # The shell's own file-name completion.
        _files
        return
    fi

    local -a options
    ((directive & 2)) && options+=(-S '')
    if ((directive & 32)); then
        options+=(-V ___PROG__-ordered)
    else
        options+=(-J ___PROG__)
    fi
    if [[ -z ${(j::)displays} ]]; then
        compadd "${options[@]}" -- "${names[@]}"
        return
    fi
    # Descriptions beside the names, one candidate per line.
    local width=0
    for name in "${names[@]}"; do
        ((${#name} > width)) && width=${#name}
    done
    for ((i = 1; i <= ${#names}; i++)); do
        if [[ -n ${displays[i]} ]]; then
            displays[i]="${(r:width:)names[i]}  -- ${displays[i]}"
        else
            displays[i]=${names[i]}
        fi
    done
    compadd "${options[@]}" -l -d displays -- "${names[@]}"
}

# Loaded as the function file ___PROG__ from $fpath: the definitions above
# have just replaced this body, so complete now.
if [[ ${funcstack[1]-} == ___PROG__ ]]; then
    ___PROG__ "$@"
fi
