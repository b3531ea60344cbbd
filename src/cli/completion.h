// Shell completion: the `completion` command with its four script
// subcommands, the hidden request command `__complete` and the way it answers.
#pragma once

#include <string>
#include <string_view>

#include "cli/command.h"

namespace cli {

// The completion scripts the program carries. They hold "__PROG__" where the
// program's name goes and "__COMPLETE_CMD__" where the request command goes.
extern const std::string_view kBashScript;
extern const std::string_view kZshScript;
extern const std::string_view kFishScript;
extern const std::string_view kPowershellScript;

// A script with the program's name and the request command filled in:
// `__completeNoDesc` when descriptions are off, `__complete` otherwise.
std::string CompletionScript(std::string_view script, std::string_view prog, bool noDescriptions);

// Adds `completion` to root, unless root has no subcommands or one of them
// is named or aliased "completion".
void AddCompletionCommand(Command& root);

// Adds the hidden request command `__complete` (alias `__completeNoDesc`) to
// root and returns it. It is meant to exist only while a request is
// answered: the caller removes it again when the line resolves elsewhere.
Command* AddCompleteRequestCommand(Command& root);

// The answer to a request before it is printed. The error, if any, is a
// diagnostic for standard error; candidates and directive are printed anyway.
struct CompletionAnswer {
  Completion completion;
  utils::Error error;
};
// Answers the words of a request; the last word is the one being completed.
// REQUIRES: !words.empty().
CompletionAnswer AnswerCompletion(Command& root, const Args& words);

// The provider that offers nothing and asks the shell not to fall back to
// file names.
Completion NoFileCompletions(Command& cmd, const Args& args, std::string_view toComplete);

// The provider of `help`: the subcommands of the command its words name.
Completion HelpCompletions(Command& cmd, const Args& args, std::string_view toComplete);

}  // namespace cli
