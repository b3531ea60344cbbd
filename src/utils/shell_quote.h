// Command lines written for an operator to paste into a POSIX shell (sh,
// bash, zsh): the shell must split them back into exactly the argument
// vector they were made from, and run nothing else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace utils {

// The elements joined by single blanks. An element made only of ASCII
// letters and digits, "-_./:@%+," and bytes above 0x7f stands as it is;
// so does "=" inside an element after the first. Any other element goes
// into single quotes, a single quote inside written as '\'': the empty
// element, one holding blanks, line feeds or shell syntax, one that starts
// with "=" (zsh would expand "=word" to a path), a first element holding
// "=" (the shell would read "X=1" as an assignment) and a first element
// that is a reserved word of the shells ("if", "time" ...).
std::string ShellCommandLine(const std::vector<std::string>& argv);

// One element in the form ShellCommandLine writes it; first tells whether
// it is the command word.
std::string ShellWord(std::string_view element, bool first);

}  // namespace utils
