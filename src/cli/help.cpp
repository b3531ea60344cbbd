// Help screens and usage texts, derived from the command's declaration.
#include <algorithm>

#include "cli/command.h"
#include "cli/text.h"

namespace cli {
namespace {

constexpr size_t kMinNameWidth = 11;

// Works on its own copy of the list, so the caller's order is kept. Flags with equal names stay in
// the order they came in.
std::vector<Flag*> visibleSorted(std::vector<Flag*> flags) {
  std::erase_if(flags, [](Flag* f) { return f->hidden; });
  std::stable_sort(flags.begin(), flags.end(), [](Flag* a, Flag* b) { return a->name < b->name; });
  return flags;
}

// One line per visible flag, sorted by name; the help texts start three
// spaces after the longest left part.
std::string flagBlock(const std::vector<Flag*>& flags) {
  std::vector<std::pair<std::string, std::string>> lines;
  size_t width = 0;
  for (Flag* flag : visibleSorted(flags)) {
    // Six spaces stand in for "  -x, ", so long names line up whether or not a flag has a
    // shorthand.
    std::string left = flag->shorthand != 0 ? std::string("  -") + flag->shorthand + ", --" + flag->name
                                            : "      --" + flag->name;
    if (!flag->TypeWord().empty()) {
      left += ' ';
      left += flag->TypeWord();
    }
    std::string right = flag->usage + flag->DefaultNote();
    width = std::max(width, left.size());
    lines.emplace_back(std::move(left), std::move(right));
  }
  std::string out;
  for (auto& [left, right] : lines) {
    out += left;
    // For "  -h, --help" (12 characters) and "      --port uint16" (19), width is 19: the first
    // gets 19 - 12 + 3 = 10 spaces, the second 3.
    out.append(width - left.size() + 3, ' ');
    out += right;
    out += '\n';
  }
  // With no visible flag this is empty, which UsageText() takes as the sign to leave out the
  // heading.
  return std::string(TrimRightSpace(out));
}

}  // namespace

std::string Command::UseLine() {
  std::string line = parent_ != nullptr ? parent_->CommandPath() + " " + Use : Use;
  if (DisableFlagsInUseLine) return line;
  std::vector<Flag*> flags = AllFlags();
  bool anyVisible = std::any_of(flags.begin(), flags.end(), [](Flag* f) { return !f->hidden; });
  // A Use text that already places "[flags]" itself does not get a second one.
  if (anyVisible && line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

std::string Command::HelpText() {
  std::string out;
  if (!Long.empty() || !Short.empty()) {
    out += TrimRightSpace(Long.empty() ? Short : Long);
    out += "\n\n";
  }
  if (Runnable() || !children_.empty()) out += UsageText();
  return out;
}

// Each optional section brings its own leading blank line, so one that is left out leaves no gap,
// and the single newline at the end closes whichever came last.
std::string Command::UsageText() {
  bool listsCommands = HasAvailableSubCommands();
  std::string out = "Usage:";
  if (Runnable()) out += "\n  " + UseLine();
  if (listsCommands) out += "\n  " + CommandPath() + " [command]";
  if (!Aliases.empty()) {
    out += "\n\nAliases:\n  ";
    out += Name();
    for (const std::string& alias : Aliases) out += ", " + alias;
  }
  if (listsCommands) {
    size_t width = kMinNameWidth;
    // Measures every child, while the rows below come from ListedCommands(), so an unlisted child
    // with a long name can still widen the column. If no name exceeds 11 characters, the
    // descriptions start after 2 + 11 + 1 = 14 characters.
    for (const auto& child : children_) width = std::max(width, child->Name().size());
    out += "\n\nAvailable Commands:";
    for (Command* child : ListedCommands()) {
      out += "\n  " + PadRight(child->Name(), width) + " " + child->Short;
    }
  }
  std::string local = flagBlock(LocalFlags());
  if (!local.empty()) out += "\n\nFlags:\n" + local;
  std::string inherited = flagBlock(InheritedFlags());
  if (!inherited.empty()) out += "\n\nGlobal Flags:\n" + inherited;
  if (listsCommands) {
    out += "\n\nUse \"" + CommandPath() + " [command] --help\" for more information about a command.";
  }
  out += "\n";
  return out;
}

}  // namespace cli
