# fish completion for __PROG__
#
# Load it into the running shell with
#     __PROG__ completion fish | source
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
function __PROG___debug
    if set -q BASH_COMP_DEBUG_FILE; and test -n "$BASH_COMP_DEBUG_FILE"
        printf '%s\n' $argv >>$BASH_COMP_DEBUG_FILE
    end
end

# Prints the directories that begin with the word, each with a trailing
# "/"; with a second argument, the directories inside that directory.
function __PROG___directories
    set -l word $argv[1]
    if set -q argv[2]
        set -l base (string replace -r '/*$' / -- $argv[2])
        for dir in $base$word*/
            string replace -- $base '' $dir
        end
        return 0
    end
    for dir in $word*/
        printf '%s\n' $dir
    end
end

# Prints the files that begin with the word and end in one of the given
# extensions, and the directories that begin with it, to descend into.
function __PROG___files_with_extensions
    set -l word $argv[1]
    set -l extensions $argv[2..-1]
    for file in $word*
        if test -d $file
            printf '%s/\n' $file
            continue
        end
        for ext in $extensions
            set -l tail (string sub -s -(math (string length -- $ext) + 1) -- $file)
            if test "$tail" = ".$ext"
                printf '%s\n' $file
                break
            end
        end
    end
end

# The completion function: asks the program and prints the candidates for
# fish, sorted unless the directive keeps their order.
function __PROG___complete
    set -l words (commandline -opc)
    set -l raw (commandline -ct)
    set -l cur (string unescape -- $raw)
    or set cur $raw
    set -q cur[1]; or set cur ''
    # A leading "~" is the home directory, as the shell reads it.
    for i in (seq 1 (count $words))
        if string match -qr '^~(/|$)' -- $words[$i]
            set words[$i] $HOME(string sub -s 2 -- $words[$i])
        end
    end
    set -l prog $words[1]
    set -e words[1]

    __PROG___debug "========= starting completion logic ==========" \
        "request: $prog __COMPLETE_CMD__ $words $cur"
    set -l out ($prog __COMPLETE_CMD__ $words $cur 2>/dev/null)
    set -l result $status
    __PROG___debug "exit status: $result" "output lines: "(count $out)

    # The directive is the last line that reads ":<number>".
    set -l directive 0
    for i in (seq (count $out) -1 1)
        if string match -qr '^:[0-9]+$' -- $out[$i]
            set directive (string sub -s 2 -- $out[$i])
            set -e out[$i]
            break
        end
    end
    if test $result -ne 0
        # A failing provider prints its error message on standard output:
        # its words must never reach the command line.
        set directive 1
    end
    __PROG___debug "directive: $directive"

    if test (math "bitand($directive, 1)") -ne 0
        return 0
    end

    # A flag value written after "=" is matched on its own; fish replaces
    # the whole word, so "--flag=" stays in front of every candidate.
    set -l flag ''
    set -l match $cur
    if string match -qr '^-[^=]*=' -- $cur
        set flag (string replace -r '=.*' = -- $cur)
        set match (string replace -r '^[^=]*=' '' -- $cur)
    end

    set -l names
    for line in $out
        test -n "$line"; or continue
        set -a names (string split -m 1 \t -- $line)[1]
    end
    if test (math "bitand($directive, 24)") -ne 0
        set -l files
        if test (math "bitand($directive, 8)") -ne 0
            set files (__PROG___files_with_extensions $match $names)
        else if test (count $names) -eq 1
            set files (__PROG___directories $match $names[1])
        else
            set files (__PROG___directories $match)
        end
        for file in $files
            printf '%s%s\n' $flag $file
        end
        return 0
    end

    # The candidates that begin with that word; descriptions stay after the
    # tab, where fish shows them.
    set -l matches
    for line in $out
        test -n "$line"; or continue
        set -l name (string split -m 1 \t -- $line)[1]
        if test "$(string sub -l (string length -- "$match") -- "$name")" = "$match"
            set -a matches $flag$line
        end
    end
    __PROG___debug "completions: "(count $matches)" candidates"

    if test (count $matches) -eq 0
        if test (math "bitand($directive, 4)") -eq 0
            # The shell's own file-name completion.
            __fish_complete_path $cur
        end
        return 0
    end
    if test (math "bitand($directive, 32)") -ne 0
        printf '%s\n' $matches
    else
        printf '%s\n' $matches | sort
    end
end

# Candidates come only from the function, in the order it prints them.
complete -c __PROG__ -e
complete -c __PROG__ -f -k -a '(__PROG___complete)'
