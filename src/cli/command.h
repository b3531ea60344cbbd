// The command tree. A command declares its name line, aliases, descriptions,
// flags, argument check, handler and candidate provider once; help screens,
// usage texts, flag parsing, suggestions and completion are all derived
// from that declaration.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/flag.h"
#include "utils/error.h"

namespace cli {

class Command;

// The message of a command that ran out of memory (std::bad_alloc), in the
// wording of the system's own ENOMEM.
extern const char kOutOfMemory[];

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

class Command {
 public:
  std::string Use;  // name line: the name, optionally an argument hint
  std::vector<std::string> Aliases;
  std::string Short;
  std::string Long;
  std::string Version;  // root only: enables -v/--version
  ArgsFunc Args = nullptr;
  RunFunc RunE = nullptr;
  CompleteFunc ValidArgsFunction = nullptr;  // candidates for positional arguments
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
  // Takes child out of the tree and destroys it; pointers to it dangle.
  void RemoveCommand(Command* child);
  const std::vector<std::unique_ptr<Command>>& Commands() const { return children_; }
  Command* Parent() const { return parent_; }
  Command& Root();

  std::string_view Name() const;
  std::string CommandPath() const;
  bool HasAlias(std::string_view name) const;
  // The name or alias under which the line named this command; its name
  // when the line did not name it.
  std::string_view CalledAs() const;

  // The usage line: the parent's command path and the name line, with
  // " [flags]" unless left out.
  std::string UseLine();
  bool Runnable() const { return RunE != nullptr; }
  // Visible: not hidden, not the help command, and runnable or with a
  // visible subcommand. Only visible commands are listed and suggested.
  bool IsAvailable() const;
  bool HasAvailableSubCommands() const;
  // The subcommands that help screens and completion list: the visible ones
  // and `help`, sorted by name in byte order.
  std::vector<Command*> ListedCommands() const;
  // The root's help command once Execute has added it, else nullptr.
  Command* HelpCommand() const { return helpCommand_; }

  // Flags as this command sees them: its own (local and persistent), the
  // persistent flags of its ancestors not shadowed by a nearer name, and
  // both together, own first.
  std::vector<Flag*> LocalFlags();
  std::vector<Flag*> InheritedFlags();
  std::vector<Flag*> AllFlags();
  Flag* FindFlag(std::string_view name);

  // Adds the automatic -h/--help flag, and on a command with a Version the
  // -v/--version flag, unless a flag of that name exists already.
  void InitHelpFlag();
  void InitVersionFlag();

  // A boolean variable owned by this command, for flags the framework
  // defines itself. The address stays valid as long as the command lives.
  bool* OwnedBool();

  // Resolves words from this command down: each leading word that names a
  // subcommand (flags and the values they hide skipped) selects it and is
  // taken out. Returns the resolved command with its remaining words; on the
  // root, a non-flag word left over is the unknown-command error.
  struct Found {
    Command* command = nullptr;
    cli::Args args;
    utils::Error error;
  };
  Found Find(const cli::Args& words);

  // Help screen and usage text as the user sees them; the help screen is the
  // long (else short) description, an empty line and the usage text.
  std::string HelpText();
  std::string UsageText();

  // Adds the `help` and `completion` commands to a root with subcommands,
  // unless they are there already: the tree as Execute runs it, for tools
  // that document the tree without running it.
  void InitDefaultCommands();

  // Runs the tree against the words of the command line (program name
  // excluded), always from the root. First adds the default commands (see
  // InitDefaultCommands), and `__complete` when the words resolve to it. Prints help, version and the
  // standard-error part of the error path itself and returns the error, if any, for the caller to print on
  // standard output and turn into the exit status. Never ends the process. A command that runs out of memory
  // fails with kOutOfMemory.
  utils::Error Execute(const cli::Args& words);

 private:
  // Runs this resolved command on its words; see Execute.
  utils::Error executeResolved(const cli::Args& args);
  Command* findChild(std::string_view name);

  FlagSet flags_;
  FlagSet persistentFlags_;
  std::vector<std::unique_ptr<Command>> children_;
  Command* parent_ = nullptr;
  Command* helpCommand_ = nullptr;
  std::string calledAs_;
  std::deque<bool> ownedBools_;
};

// Writes the command's help screen to standard output; the handler of the
// root and of pure command groups.
utils::Error ShowHelp(Command& cmd, const Args& args);

// Standard argument checks.
utils::Error CheckExactArgs(int n, const Args& args);
utils::Error CheckMinimumArgs(int n, const Args& args);
utils::Error CheckMaximumArgs(int n, const Args& args);
template <int N>
utils::Error ExactArgs(Command&, const Args& args) {
  return CheckExactArgs(N, args);
}
template <int N>
utils::Error MinimumNArgs(Command&, const Args& args) {
  return CheckMinimumArgs(N, args);
}
template <int N>
utils::Error MaximumNArgs(Command&, const Args& args) {
  return CheckMaximumArgs(N, args);
}
utils::Error NoArgs(Command& cmd, const Args& args);

}  // namespace cli
