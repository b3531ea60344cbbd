/*
 * Resolves a command line to one command of a tree, parses its flags and runs its handler. Execute
 * works from the root: it adds the default commands and a temporary request command, lets Find
 * walk down the children, then hands the remaining words to executeResolved. Find must skip flags
 * before they are parsed, so it judges by the flags known to the command reached so far. Flag
 * lookups combine a command's own flags with the persistent ones of its ancestors. Parents own
 * their children, while parent and help pointers only refer to commands.
 */
#include "cli/command.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "cli/completion.h"
#include "cli/parser.h"
#include "cli/suggest.h"
#include "cli/text.h"
#include "utils/console.h"
#include "utils/quote.h"

namespace cli {

const char kOutOfMemory[] = "cannot allocate memory";

namespace {

// Accepts null so that the result of a lookup can be passed in directly.
bool isBoolFlag(Flag* flag) { return flag != nullptr && flag->kind == FlagKind::Bool; }

// Whether a flag word hides the word after it while commands are resolved:
// "--name" or "-x" without "=", unless it names a boolean flag the command
// knows.
bool hidesNextWord(Command& cmd, const std::string& word) {
  // A word such as "--port=22" carries its own value, so the next word stays visible.
  if (word.find('=') != std::string::npos) return false;
  if (word.size() > 2 && word[0] == '-' && word[1] == '-') {
    // An unknown flag also hides the next word, since nothing shows that it takes no value.
    return !isBoolFlag(cmd.FindFlag(std::string_view(word).substr(2)));
  }
  if (word.size() == 2 && word[0] == '-') {
    return !isBoolFlag(FindByLetter(cmd.AllFlags(), word[1]));
  }
  // "-é": one letter of several bytes, which no flag of the tree has.
  if (word.size() > 2 && word[0] == '-' &&
      LetterLength(std::string_view(word).substr(1)) == word.size() - 1) {
    return true;
  }
  return false;
}

// The index of the first word that is neither a flag nor hidden by one, or
// words.size() when there is none. "--" ends the search.
size_t firstCommandWord(Command& cmd, const Args& words) {
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") break;
    // Without this an empty word would pass the test below and count as a command name.
    if (word.empty()) continue;
    if (word[0] != '-') return i;
    // With a non-boolean flag "port", the words "--port 22 list" skip index 1 and return 2. If the
    // flag is the last word, the index runs past the end and the search finds nothing.
    if (hidesNextWord(cmd, word)) ++i;
  }
  return words.size();
}

// An unknown topic prints the root's usage to standard error yet returns no error, so the command
// still succeeds.
utils::Error helpRunE(Command& cmd, const Args& args) {
  Command& root = cmd.Root();
  Command::Found found = root.Find(args);
  if (found.error) {
    utils::WriteStderr("Unknown help topic " + TopicList(args) + "\n" + root.UsageText());
    return {};
  }
  // The topic's command is not run through executeResolved, so its automatic flags must be added
  // here to appear in its help.
  found.command->InitHelpFlag();
  found.command->InitVersionFlag();
  utils::WriteStdout(found.command->HelpText());
  return {};
}

}  // namespace

Command& Command::AddCommand(std::unique_ptr<Command> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  // The reference outlives growth of the vector, because only the owning pointers move, not the
  // commands.
  return *children_.back();
}

void Command::RemoveCommand(Command* child) {
  // Cleared before the child is destroyed, so that helpCommand_ never dangles and
  // InitDefaultCommands can add a new one.
  if (child == helpCommand_) helpCommand_ = nullptr;
  std::erase_if(children_, [child](const std::unique_ptr<Command>& c) { return c.get() == child; });
}

Command& Command::Root() {
  Command* c = this;
  while (c->parent_ != nullptr) c = c->parent_;
  return *c;
}

std::string_view Command::Name() const {
  std::string_view use = Use;
  // Without a space, find gives npos and the whole line is the name; "help [command]" gives
  // "help".
  return use.substr(0, use.find(' '));
}

std::string Command::CommandPath() const {
  if (parent_ == nullptr) return std::string(Name());
  return parent_->CommandPath() + " " + std::string(Name());
}

bool Command::HasAlias(std::string_view name) const {
  return std::find(Aliases.begin(), Aliases.end(), name) != Aliases.end();
}

std::string_view Command::CalledAs() const {
  return calledAs_.empty() ? Name() : std::string_view(calledAs_);
}

bool Command::IsAvailable() const {
  if (Hidden) return false;
  // The help command does not count as visible, so it alone cannot turn its parent into a group
  // with available subcommands.
  if (parent_ != nullptr && parent_->helpCommand_ == this) return false;
  return Runnable() || HasAvailableSubCommands();
}

bool Command::HasAvailableSubCommands() const {
  return std::any_of(children_.begin(), children_.end(),
                     [](const std::unique_ptr<Command>& c) { return c->IsAvailable(); });
}

std::vector<Command*> Command::ListedCommands() const {
  std::vector<Command*> out;
  for (const auto& child : children_) {
    if (child->IsAvailable() || child.get() == helpCommand_) out.push_back(child.get());
  }
  std::stable_sort(out.begin(), out.end(), [](Command* a, Command* b) { return a->Name() < b->Name(); });
  return out;
}

std::vector<Flag*> Command::LocalFlags() {
  std::vector<Flag*> out;
  for (Flag& flag : flags_.All()) out.push_back(&flag);
  for (Flag& flag : persistentFlags_.All()) {
    // A local flag wins over a persistent one of the same name on this command.
    if (FindByName(out, flag.name) == nullptr) out.push_back(&flag);
  }
  return out;
}

std::vector<Flag*> Command::InheritedFlags() {
  std::vector<Flag*> local = LocalFlags();
  std::vector<Flag*> out;
  // Walks from the nearest ancestor outwards, so the first flag seen under a name shadows those
  // further up.
  for (Command* c = parent_; c != nullptr; c = c->parent_) {
    for (Flag& flag : c->persistentFlags_.All()) {
      if (FindByName(local, flag.name) == nullptr && FindByName(out, flag.name) == nullptr) {
        out.push_back(&flag);
      }
    }
  }
  return out;
}

std::vector<Flag*> Command::AllFlags() {
  std::vector<Flag*> out = LocalFlags();
  std::vector<Flag*> inherited = InheritedFlags();
  out.insert(out.end(), inherited.begin(), inherited.end());
  return out;
}

Flag* Command::FindFlag(std::string_view name) { return FindByName(AllFlags(), name); }

// A deque keeps the addresses of its elements when it grows at the end, which the flags pointing
// at them rely on.
bool* Command::OwnedBool() { return &ownedBools_.emplace_back(false); }

void Command::InitHelpFlag() {
  if (FindFlag("help") != nullptr) return;
  // The letter is given up (0) if another visible flag already uses it; the long name still works.
  char letter = FindByLetter(AllFlags(), 'h') == nullptr ? 'h' : 0;
  std::string usage = "help for ";
  usage += Name().empty() ? std::string_view("this command") : Name();
  flags_.Bool(OwnedBool(), "help", letter, false, usage).automatic = true;
}

void Command::InitVersionFlag() {
  if (Version.empty() || FindFlag("version") != nullptr) return;
  char letter = FindByLetter(AllFlags(), 'v') == nullptr ? 'v' : 0;
  std::string usage = "version for ";
  usage += Name().empty() ? std::string_view("this command") : Name();
  flags_.Bool(OwnedBool(), "version", letter, false, usage).automatic = true;
}

Command* Command::findChild(std::string_view name) {
  for (auto& child : children_) {
    // Children are tried in the order they were added, and the first match by name or alias wins.
    if (child->Name() == name || child->HasAlias(name)) return child.get();
  }
  return nullptr;
}

Command::Found Command::Find(const cli::Args& words) {
  Found found{this, words, {}};
  for (;;) {
    Command& cmd = *found.command;
    size_t at = firstCommandWord(cmd, found.args);
    if (at == found.args.size()) break;
    Command* next = cmd.findChild(found.args[at]);
    if (next == nullptr) break;
    next->calledAs_ = found.args[at];
    // Only the command word is removed; flags before it stay for the later parse. With a boolean
    // "verbose", "--verbose deploy web" leaves "--verbose web" for deploy, and the next pass
    // judges flags by what deploy knows.
    found.args.erase(found.args.begin() + static_cast<long>(at));
    found.command = next;
  }
  // A command group takes no positional arguments: a word left after one
  // can only be a mistyped subcommand, and showing the group's help with
  // success would let a script's typo pass.
  Command& cmd = *found.command;
  // Applies to any command with an available subcommand, even one that has a handler of its own.
  if (cmd.HasAvailableSubCommands()) {
    size_t at = firstCommandWord(cmd, found.args);
    if (at < found.args.size()) {
      const std::string& word = found.args[at];
      found.error = utils::Error("unknown command " + utils::Quote(word) + " for " +
                                 utils::Quote(cmd.CommandPath()) + SuggestionText(cmd, word));
    }
  }
  return found;
}

utils::Error Command::executeResolved(const cli::Args& args) {
  InitHelpFlag();
  InitVersionFlag();
  // The member Args hides the type of that name inside the class, hence the qualified cli::Args.
  cli::Args positional = args;
  if (!DisableFlagParsing) {
    auto parsed = ParseFlags(AllFlags(), args);
    if (!parsed) return parsed.error();
    positional = std::move(parsed->positional);
  }
  // Checked before the argument check, so asking for help works with a wrong number of arguments.
  // The kind is tested first because a command may define its own "help" flag of another kind.
  Flag* help = FindFlag("help");
  if (isBoolFlag(help) && *std::get<bool*>(help->target)) {
    utils::WriteStdout(HelpText());
    return {};
  }
  if (!Version.empty()) {
    Flag* version = FindFlag("version");
    if (isBoolFlag(version) && *std::get<bool*>(version->target)) {
      utils::WriteStdout(std::string(Name()) + " version " + Version + "\n");
      return {};
    }
  }
  if (!Runnable()) {
    utils::WriteStdout(HelpText());
    return {};
  }
  // A null check accepts any positional arguments.
  if (Args != nullptr) {
    if (utils::Error err = Args(*this, positional)) return err;
  }
  return RunE(*this, positional);
}

void Command::InitDefaultCommands() {
  // The pointer test makes a repeated call add no second help command.
  if (helpCommand_ == nullptr && !children_.empty()) {
    auto help = std::make_unique<Command>();
    help->Use = "help [command]";
    help->Short = "Help about any command";
    help->Long = "Help provides help for any command in the application.\nSimply type " +
                 std::string(Name()) + " help [path to command] for full details.";
    help->RunE = helpRunE;
    help->ValidArgsFunction = HelpCompletions;
    helpCommand_ = &AddCommand(std::move(help));
  }
  AddCompletionCommand(*this);
}

utils::Error Command::Execute(const cli::Args& words) {
  // A call on a subcommand starts over at the root, so words are always resolved from the top.
  if (parent_ != nullptr) return Root().Execute(words);
  InitDefaultCommands();
  // One resolution serves both: the hidden request command is never
  // suggested, so its presence changes nothing unless the line names it.
  Command* request = AddCompleteRequestCommand(*this);
  Found found = Find(words);
  // Must come after Find, which needs the request command in the tree to match it. Unless it was
  // chosen, it is destroyed here, and request must not be used afterwards.
  if (found.command != request) RemoveCommand(request);
  if (found.error) {
    utils::WriteStderr("Error: " + found.error.message() + "\nRun '" + found.command->CommandPath() +
                       " --help' for usage.\n");
    return found.error;
  }
  Command& cmd = *found.command;
  utils::Error err;
  try {
    err = cmd.executeResolved(found.args);
  } catch (const std::bad_alloc&) {
    // A document too large for the memory at hand (a hostile one, or a
    // limit set by the operator) ends like any failure of the command: the
    // memory is free again once the unwinding is done.
    err = utils::Error(kOutOfMemory, ENOMEM);
  }
  if (err) utils::WriteStderr("Error: " + err.message() + "\n" + cmd.UsageText() + "\n");
  return err;
}

utils::Error ShowHelp(Command& cmd, const Args&) {
  utils::WriteStdout(cmd.HelpText());
  return {};
}

utils::Error CheckExactArgs(int n, const Args& args) {
  // n must not be negative: the cast would turn -1 into the largest size_t, which no argument
  // count matches.
  if (args.size() == static_cast<size_t>(n)) return {};
  return utils::Error("accepts " + std::to_string(n) + " arg(s), received " + std::to_string(args.size()));
}

utils::Error CheckMinimumArgs(int n, const Args& args) {
  if (args.size() >= static_cast<size_t>(n)) return {};
  return utils::Error("requires at least " + std::to_string(n) + " arg(s), only received " +
                      std::to_string(args.size()));
}

utils::Error CheckMaximumArgs(int n, const Args& args) {
  if (args.size() <= static_cast<size_t>(n)) return {};
  return utils::Error("accepts at most " + std::to_string(n) + " arg(s), received " +
                      std::to_string(args.size()));
}

utils::Error NoArgs(Command& cmd, const Args& args) {
  if (args.empty()) return {};
  // Only the first extra word is named, worded as a mistyped subcommand.
  return utils::Error("unknown command " + utils::Quote(args[0]) + " for " + utils::Quote(cmd.CommandPath()));
}

}  // namespace cli
