// The command tree. A command declares its name line, aliases, descriptions,
// flags, argument check, handler and candidate provider once; help screens,
// usage texts, flag parsing, suggestions and completion are all derived
// from that declaration.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/flag.h"
#include "utils/error.h"

namespace cli {

class Command;
using Args = std::vector<std::string>;

// Bits of the directive a completion answer carries to the shell script.
enum Directive : int {
  kDirectiveDefault = 0,
  kDirectiveError = 1,
  kDirectiveNoSpace = 2,
  kDirectiveNoFileComp = 4,
  kDirectiveFilterFileExt = 8,
  kDirectiveFilterDirs = 16,
  kDirectiveKeepOrder = 32,
};

// Candidates ("name" or "name\tdescription") and the directive.
struct Completion {
  std::vector<std::string> candidates;
  int directive = kDirectiveDefault;
};

// A handler does the command's work; an argument check judges the
// positional arguments before the handler runs. Both return an error value.
using RunFunc = utils::Error (*)(Command& cmd, const Args& args);
using ArgsFunc = utils::Error (*)(Command& cmd, const Args& args);
// Supplies completion candidates for positional arguments. The flags of the
// line being completed are already parsed when it is called.
using CompleteFunc = Completion (*)(Command& cmd, const Args& args, std::string_view toComplete);

class Command {
 public:
  std::string Use;  // name line: the name, optionally an argument hint
  std::vector<std::string> Aliases;
  std::string Short;
  std::string Long;
  std::string Version;  // root only: enables -v/--version
  ArgsFunc Args = nullptr;
  RunFunc RunE = nullptr;
  CompleteFunc ValidArgsFunction = nullptr;
  bool Hidden = false;
  bool DisableFlagParsing = false;
  bool DisableFlagsInUseLine = false;

  Command() = default;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Flags that belong to this command only.
  FlagSet& Flags() { return flags_; }
  // Flags defined here and inherited by every command below.
  FlagSet& PersistentFlags() { return persistentFlags_; }

  // Takes ownership of child and returns it.
  Command& AddCommand(std::unique_ptr<Command> child);
  void RemoveCommand(Command* child);
  const std::vector<std::unique_ptr<Command>>& Commands() const { return children_; }
  Command* Parent() const { return parent_; }
  Command& Root();

  std::string_view Name() const;
  std::string CommandPath() const;
  bool HasAlias(std::string_view name) const;

  // Help screen and usage text as the user sees them.
  std::string HelpText();
  std::string UsageText();

  // Runs the tree against the words of the command line (program name
  // excluded). Prints help, version and the standard-error part of the error
  // path itself and returns the error, if any, for the caller to print on
  // standard output and turn into the exit status.
  utils::Error Execute(const cli::Args& words);

 private:
  FlagSet flags_;
  FlagSet persistentFlags_;
  std::vector<std::unique_ptr<Command>> children_;
  Command* parent_ = nullptr;
};

// Writes the command's help screen to standard output; the handler of the
// root and of pure command groups.
utils::Error ShowHelp(Command& cmd, const Args& args);

// Standard argument checks.
utils::Error CheckExactArgs(int n, const Args& args);
utils::Error CheckMinimumArgs(int n, const Args& args);
template <int N>
utils::Error ExactArgs(Command&, const Args& args) { return CheckExactArgs(N, args); }
template <int N>
utils::Error MinimumNArgs(Command&, const Args& args) { return CheckMinimumArgs(N, args); }
utils::Error NoArgs(Command& cmd, const Args& args);

}  // namespace cli
