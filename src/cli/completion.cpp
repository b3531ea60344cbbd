// The hidden request command `__complete` and how a request is answered:
// the shell scripts send the words of the line and read back candidate
// lines and a final ":<directive>" line.
#include "cli/completion.h"

#include <algorithm>
#include <cstdlib>

#include "cli/parser.h"
#include "cli/text.h"
#include "utils/console.h"
#include "utils/filesystem.h"

namespace cli {
namespace {

constexpr std::string_view kRequestName = "__complete";
constexpr std::string_view kRequestNoDescName = "__completeNoDesc";

// Names of the directive's bits for the diagnostic line.
std::string directiveNames(int directive) {
  if (directive < 0 || directive >= 64) {
    return "ERROR: unexpected directive value: " + std::to_string(directive);
  }
  static const std::pair<int, const char*> kNames[] = {
      {kDirectiveError, "DirectiveError"},           {kDirectiveNoSpace, "DirectiveNoSpace"},
      {kDirectiveNoFileComp, "DirectiveNoFileComp"}, {kDirectiveFilterFileExt, "DirectiveFilterFileExt"},
      {kDirectiveFilterDirs, "DirectiveFilterDirs"}, {kDirectiveKeepOrder, "DirectiveKeepOrder"},
  };
  std::string out;
  for (const auto& [bit, name] : kNames) {
    if ((directive & bit) == 0) continue;
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out.empty() ? "DirectiveDefault" : out;
}

// Writes a diagnostic line to standard error and, when BASH_COMP_DEBUG_FILE
// names a file, appends it there too.
void writeDiagnostic(const std::string& line) {
  // A diagnostic never fails the request: a file that cannot be written is
  // passed over.
  const char* path = std::getenv("BASH_COMP_DEBUG_FILE");
  if (path != nullptr && *path != '\0') (void)utils::AppendFile(path, line);
  utils::WriteStderr(line);
}

utils::Error completeRunE(Command& cmd, const Args& args) {
  CompletionAnswer answer = AnswerCompletion(cmd.Root(), args);
  if (answer.error) writeDiagnostic("[Debug] [Error] " + answer.error.message() + "\n");
  bool noDesc = cmd.CalledAs() == kRequestNoDescName;
  std::string out;
  size_t size = 16;
  for (const std::string& candidate : answer.completion.candidates) size += candidate.size() + 1;
  out.reserve(size);
  for (const std::string& candidate : answer.completion.candidates) {
    std::string_view line = candidate;
    if (noDesc) line = line.substr(0, line.find('\t'));
    line = line.substr(0, line.find('\n'));
    out += TrimSpace(line);
    out += '\n';
  }
  out += ":" + std::to_string(answer.completion.directive) + "\n";
  utils::WriteStdout(out);
  utils::WriteStderr("Completion ended with directive: " + directiveNames(answer.completion.directive) +
                     "\n");
  return {};
}

// The flag a word of the line names for completion: a name after "--", a
// single letter otherwise, looked up among the command's flags.
Flag* flagForCompletion(Command& cmd, std::string_view name) {
  if (name.size() == 1) {
    Flag* byLetter = FindByLetter(cmd.AllFlags(), name[0]);
    if (byLetter == nullptr) return nullptr;
    name = byLetter->name;
  }
  return cmd.FindFlag(name);
}

// What the word under the cursor is, decided before the line is parsed.
struct FlagValueCheck {
  Flag* flag = nullptr;  // the flag whose value is completed, if any
  Args words;            // the words to parse
  std::string partial;   // the partial word or value
  utils::Error unsupported;
};

FlagValueCheck checkFlagValue(Command& cmd, const Args& words, const std::string& partial) {
  FlagValueCheck check{nullptr, words, partial, {}};
  if (cmd.DisableFlagParsing) return check;
  std::string name;
  bool named = false;  // a word of the line names a flag, maybe an empty name
  bool withEqual = false;
  if (!partial.empty() && partial[0] == '-') {
    size_t eq = partial.find('=');
    if (eq == std::string::npos) return check;  // a flag name, not a value
    // "--=" and "-=" name no flag at all: the answer is that of a flag the
    // command lacks, never that of an empty partial word.
    if (partial.starts_with("--")) {
      name = partial.substr(2, eq - 2);
    } else if (eq >= 2) {
      name = LastLetter(std::string_view(partial).substr(1, eq - 1));  // the last of joined letters
    }
    named = true;
    check.partial = partial.substr(eq + 1);
    withEqual = true;
  }
  if (!named && !words.empty()) {
    const std::string& last = words.back();
    bool flagWord = (last.size() >= 3 && last.starts_with("--")) ||
                    (last.size() >= 2 && last[0] == '-' && last[1] != '-');
    if (flagWord && last.find('=') == std::string::npos) {
      name = last.starts_with("--") ? last.substr(2) : std::string(LastLetter(last));
      named = true;
      check.words.pop_back();
    }
  }
  if (!named) return check;
  Flag* flag = flagForCompletion(cmd, name);
  if (flag == nullptr) {
    check.words = words;
    check.partial = partial;
    check.unsupported =
        utils::Error("Subcommand '" + std::string(cmd.Name()) + "' does not support flag '" + name + "'");
    return check;
  }
  if (!withEqual && flag->kind == FlagKind::Bool) {
    check.words = words;  // a boolean takes no value from the next word
    return check;
  }
  check.flag = flag;
  return check;
}

// Flag names for a partial word that starts with "-": inherited flags
// first, then the command's own, each group by name; given flags left out.
std::vector<std::string> flagNameCandidates(Command& cmd, std::string_view partial) {
  std::vector<std::string> out;
  for (std::vector<Flag*> group : {cmd.InheritedFlags(), cmd.LocalFlags()}) {
    std::stable_sort(group.begin(), group.end(), [](Flag* a, Flag* b) { return a->name < b->name; });
    for (Flag* flag : group) {
      if (flag->hidden || flag->changed) continue;
      std::string longName = "--" + flag->name;
      if (longName.starts_with(partial)) out.push_back(longName + "\t" + flag->usage);
      if (flag->shorthand != 0) {
        std::string letter = std::string("-") + flag->shorthand;
        if (letter.starts_with(partial)) out.push_back(letter + "\t" + flag->usage);
      }
    }
  }
  return out;
}

}  // namespace

Completion NoFileCompletions(Command&, const Args&, std::string_view) { return {{}, kDirectiveNoFileComp}; }

Completion HelpCompletions(Command& cmd, const Args& args, std::string_view toComplete) {
  Completion out{{}, kDirectiveNoFileComp};
  Command::Found found = cmd.Root().Find(args);
  if (found.error) return out;
  Command& target = *found.command;
  for (Command* child : target.ListedCommands()) {
    if (child->Name().starts_with(toComplete)) {
      out.candidates.push_back(std::string(child->Name()) + "\t" + child->Short);
    }
  }
  return out;
}

Command* AddCompleteRequestCommand(Command& root) {
  auto request = std::make_unique<Command>();
  request->Use = std::string(kRequestName) + " [command-line]";
  request->Aliases = {std::string(kRequestNoDescName)};
  request->Short = "Request shell completion choices for the specified command-line";
  request->Long =
      "__complete is a special command that is used by the shell completion logic\n"
      "to request completion choices for the specified command-line.";
  request->Hidden = true;
  request->DisableFlagParsing = true;
  request->DisableFlagsInUseLine = true;
  request->Args = MinimumNArgs<1>;
  request->RunE = completeRunE;
  return &root.AddCommand(std::move(request));
}

CompletionAnswer AnswerCompletion(Command& root, const Args& words) {
  const std::string& partial = words.back();
  Args before(words.begin(), words.end() - 1);

  Command::Found found = root.Find(before);
  if (found.error) {
    return {{{}, kDirectiveDefault},
            utils::Error("Unable to find a command for arguments: " + PlainList(before))};
  }
  Command& cmd = *found.command;
  if (!cmd.DisableFlagParsing) {
    cmd.InitHelpFlag();
    cmd.InitVersionFlag();
  }

  FlagValueCheck check = checkFlagValue(cmd, found.args, partial);
  Args positional = check.words;
  bool terminated = false;
  if (!cmd.DisableFlagParsing) {
    auto parsed = ParseFlags(cmd.AllFlags(), check.words);
    if (!parsed) {
      return {{{}, kDirectiveDefault},
              utils::Error("Error while parsing flags from args " + PlainList(check.words) + ": " +
                           parsed.error().message())};
    }
    positional = std::move(parsed->positional);
    terminated = parsed->terminated;
  }
  // After "--" the word under the cursor is positional, so a flag it seems
  // to name does not matter.
  if (check.unsupported && !terminated) return {{{}, kDirectiveDefault}, check.unsupported};

  for (Flag* flag : cmd.LocalFlags()) {
    if (flag->automatic && flag->changed) return {{{}, kDirectiveNoFileComp}, {}};
  }

  if (check.flag != nullptr) {
    Flag& flag = *check.flag;
    if (flag.valueCompletion != nullptr) return {flag.valueCompletion(cmd, positional, check.partial), {}};
    if (flag.fileNames && !flag.fileExtensions.empty())
      return {{flag.fileExtensions, kDirectiveFilterFileExt}, {}};
    if (flag.dirNamesOnly) return {{{}, kDirectiveFilterDirs}, {}};
    return {{{}, kDirectiveDefault}, {}};
  }

  const std::string& toComplete = check.partial;
  Completion out;
  if (!toComplete.empty() && toComplete[0] == '-' && toComplete.find('=') == std::string::npos &&
      !terminated) {
    out.candidates = flagNameCandidates(cmd, toComplete);
    out.directive = out.candidates.size() == 1 && out.candidates[0].ends_with("=") ? kDirectiveNoSpace
                                                                                   : kDirectiveNoFileComp;
    // A command that parses its own flags may know more of them than the
    // framework does, so its provider still has a say.
    if (!cmd.DisableFlagParsing) return {out, {}};
  } else {
    bool ownFlagGiven = false;
    for (Flag& flag : cmd.Flags().All()) ownFlagGiven = ownFlagGiven || flag.changed;
    if (positional.empty() && !ownFlagGiven) {
      std::vector<Command*> listed = cmd.ListedCommands();
      for (Command* child : listed) {
        if (child->Name().starts_with(toComplete)) {
          out.candidates.push_back(std::string(child->Name()) + "\t" + child->Short);
        }
      }
      if (!listed.empty()) out.directive = kDirectiveNoFileComp;
    }
  }
  if (cmd.ValidArgsFunction != nullptr) {
    Completion provided = cmd.ValidArgsFunction(cmd, positional, toComplete);
    out.candidates.insert(out.candidates.end(), provided.candidates.begin(), provided.candidates.end());
    out.directive = provided.directive;
  }
  return {out, {}};
}

}  // namespace cli
