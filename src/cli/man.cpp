#include "cli/man.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "cli/text.h"

namespace cli {
namespace {

// The length of the UTF-8 sequence at the start of text and its code point;
// 0 for a byte that does not start a valid sequence.
size_t decodeUtf8(std::string_view text, char32_t& cp) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  size_t len = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
  if (lead >= 0xf5 || len == 0 || text.size() < len) return 0;
  cp = lead & (0x7f >> len);
  for (size_t i = 1; i < len; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i) & 0x3f);
  }
  bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return len;
}

// Text for a roff text line or macro argument. Every "-" becomes the minus
// sign "\-", so that flags and command names copied from the rendered page
// work; control characters (tabs among them) become spaces, and bytes that
// are not UTF-8 a question mark. The page declares itself UTF-8.
std::string escape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      if (c == '\\') {
        out += "\\e";
      } else if (c == '-') {
        out += "\\-";
      } else if (std::iscntrl(static_cast<unsigned char>(c)) != 0) {
        out += ' ';
      } else {
        out += c;
      }
      ++i;
      continue;
    }
    char32_t cp = 0;
    size_t len = decodeUtf8(text.substr(i), cp);
    out += len == 0 ? std::string_view("?") : text.substr(i, len);
    i += len == 0 ? 1 : len;
  }
  return out;
}

std::string bold(std::string_view text) { return "\\fB" + escape(text) + "\\fR"; }

// Input text lines are kept to this width where the words allow: longer
// ones are legal roff, but checkers flag them.
constexpr size_t kLineWidth = 80;

// The width a checker gives one unit of escaped text: a character outside
// ASCII counts as the \[uXXXX] escape it stands for.
size_t unitWidth(std::string_view unit) {
  if (static_cast<unsigned char>(unit[0]) < 0x80) return unit.size();
  char32_t cp = 0;
  decodeUtf8(unit, cp);
  return cp <= 0xffff ? 8 : cp <= 0xfffff ? 9 : 10;
}

// The length of the unit at the start of escaped text: one character, or
// one escape sequence ("\-", "\e", "\&", "\fB"), which must not be cut.
size_t unitLength(std::string_view text) {
  if (text[0] == '\\') return text.size() > 1 && text[1] == 'f' ? std::min<size_t>(3, text.size()) : 2;
  char32_t cp = 0;
  size_t len = decodeUtf8(text, cp);
  return len == 0 ? 1 : len;
}

// Cuts an escaped line into input lines of at most kLineWidth: at the last
// space that allows it, or inside a word too long for a line, where "\c"
// joins the pieces again. A filled line drops the space at a cut, since a
// line end reads as a space there; a literal line keeps it before "\c".
std::vector<std::string> wrap(std::string_view line, bool literal) {
  constexpr size_t kCutMark = 3;  // room for " \\c"
  std::vector<std::string> out;
  std::string current;
  size_t width = 0;
  size_t space = std::string::npos;  // the last space in current
  size_t widthAfterSpace = 0;
  for (size_t i = 0; i < line.size();) {
    std::string_view unit = line.substr(i, std::min(unitLength(line.substr(i)), line.size() - i));
    i += unit.size();
    size_t unitW = unitWidth(unit);
    if (unit != " " && width + unitW + kCutMark > kLineWidth) {
      if (space != std::string::npos) {
        out.push_back(current.substr(0, space) + (literal ? " \\c" : ""));
        current.erase(0, space + 1);
        width = widthAfterSpace;
      } else {
        out.push_back(current + "\\c");
        current.clear();
        width = 0;
      }
      space = std::string::npos;
    }
    if (unit == " ") {
      space = current.size();
      widthAfterSpace = 0;
    } else {
      widthAfterSpace += unitW;
    }
    current += unit;
    width += unitW;
  }
  out.push_back(current);
  return out;
}

// Writes roff source line by line. It keeps track of whether a heading was
// just written, because a paragraph macro right after one is redundant and
// formatters warn about it.
class Roff {
 public:
  void Macro(std::string_view line) {
    out_ += line;
    out_ += '\n';
    afterHeading_ = line.starts_with(".SH") || line.starts_with(".SS");
  }
  // Already escaped text for a filled paragraph.
  void Text(std::string_view text) {
    for (const std::string& piece : wrap(text, false)) textLine(piece);
  }
  void Paragraph() {
    if (!afterHeading_) Macro(".PP");
  }
  // Lines shown as they are, indented, one output line each; a long one is
  // cut into input lines joined again by "\c".
  void Literal(const std::vector<std::string>& escapedLines) {
    Macro(".RS 4");
    Macro(".nf");
    for (const std::string& line : escapedLines) {
      for (const std::string& piece : wrap(line, true)) textLine(piece);
    }
    Macro(".fi");
    Macro(".RE");
  }
  void Tagged(std::string_view escapedTag, std::string_view escapedText) {
    Macro(".TP");
    textLine(escapedTag);  // the tag is the one line after .TP
    Text(escapedText);
  }
  std::string Take() { return std::move(out_); }

 private:
  // One input line of text; one that would start with a control character
  // is guarded.
  void textLine(std::string_view line) {
    if (line.starts_with('.') || line.starts_with('\'')) out_ += "\\&";
    out_ += line;
    out_ += '\n';
    afterHeading_ = false;
  }

  std::string out_;
  bool afterHeading_ = false;
};

// A description as help screens hold it: paragraphs separated by empty
// lines, and lines starting with a tab (commands to type) shown as they are.
void description(Roff& roff, std::string_view text) {
  std::vector<std::string> literal;
  bool inParagraph = false;
  auto flushLiteral = [&] {
    if (literal.empty()) return;
    roff.Literal(literal);
    literal.clear();
  };
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = TrimRightSpace(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) {
      flushLiteral();
      inParagraph = false;
    } else if (line.starts_with('\t')) {
      if (!inParagraph) roff.Paragraph();
      inParagraph = true;
      literal.push_back(escape(line.substr(line.find_first_not_of('\t'))));
    } else {
      flushLiteral();
      if (!inParagraph) roff.Paragraph();
      inParagraph = true;
      roff.Text(escape(TrimSpace(line)));
    }
  }
  flushLiteral();
}

std::string flagTag(const Flag& flag) {
  std::string tag;
  if (flag.shorthand != 0) tag += bold(std::string("-") + flag.shorthand) + ", ";
  tag += bold("--" + flag.name);
  if (!flag.TypeWord().empty()) tag += " \\fI" + escape(flag.TypeWord()) + "\\fR";
  return tag;
}

void flagList(Roff& roff, std::vector<Flag*> flags) {
  std::erase_if(flags, [](Flag* f) { return f->hidden; });
  std::stable_sort(flags.begin(), flags.end(), [](Flag* a, Flag* b) { return a->name < b->name; });
  for (Flag* flag : flags) roff.Tagged(flagTag(*flag), escape(flag->usage + flag->DefaultNote()));
}

// The usage line with the command path in bold.
std::string usageLine(Command& cmd) {
  std::string line = cmd.UseLine();
  std::string path = cmd.CommandPath();
  if (!line.starts_with(path)) return escape(line);
  return bold(path) + escape(std::string_view(line).substr(path.size()));
}

// The root and every command help screens list below it, depth first, each
// level in the order of the help screens.
void collect(Command& cmd, std::vector<Command*>& out) {
  cmd.InitHelpFlag();
  cmd.InitVersionFlag();
  out.push_back(&cmd);
  for (Command* child : cmd.ListedCommands()) collect(*child, out);
}

// The command's own flags; the help flag every command has is listed once
// under GLOBAL FLAGS, and so are the root's persistent flags.
std::vector<Flag*> ownFlags(Command& cmd) {
  std::vector<Flag*> flags = cmd.LocalFlags();
  std::erase_if(flags, [&](Flag* f) {
    if (f->automatic && f->name == "help") return true;
    return cmd.Parent() == nullptr && cmd.PersistentFlags().Lookup(f->name) == f;
  });
  return flags;
}

void commandSection(Roff& roff, Command& cmd) {
  roff.Macro(".SS \"" + escape(cmd.CommandPath()) + "\"");
  description(roff, TrimRightSpace(cmd.Long.empty() ? cmd.Short : cmd.Long));

  std::vector<std::string> usage;
  if (cmd.Runnable()) usage.push_back(usageLine(cmd));
  if (cmd.HasAvailableSubCommands()) usage.push_back(bold(cmd.CommandPath()) + escape(" [command]"));
  if (!usage.empty()) {
    roff.Paragraph();
    roff.Text(bold("Usage:"));
    roff.Literal(usage);
  }
  if (!cmd.Aliases.empty()) {
    std::string names = bold(cmd.Name());
    for (const std::string& alias : cmd.Aliases) names += ", " + bold(alias);
    roff.Paragraph();
    roff.Text(bold("Aliases:") + " " + names);
  }
  if (cmd.HasAvailableSubCommands()) {
    roff.Paragraph();
    roff.Text(bold("Commands:"));
    for (Command* child : cmd.ListedCommands()) roff.Tagged(bold(child->Name()), escape(child->Short));
  }
  std::vector<Flag*> flags = ownFlags(cmd);
  if (std::any_of(flags.begin(), flags.end(), [](Flag* f) { return !f->hidden; })) {
    roff.Paragraph();
    roff.Text(bold("Flags:"));
    flagList(roff, flags);
  }
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string ManPage(Command& root, const ManualText& text) {
  root.InitDefaultCommands();
  std::vector<Command*> commands;
  collect(root, commands);

  Roff roff;
  std::string name(root.Name());
  roff.Macro(".\\\" -*- coding: UTF-8 -*-");
  roff.Macro(".\\\" The manual of " + escape(name) + ", generated from its command tree:");
  roff.Macro(".\\\" change the declarations, not this file.");
  std::string source = root.Version.empty() ? name : name + " " + root.Version;
  roff.Macro(".TH " + escape(upper(name)) + " 1 " + text.date + " \"" + escape(source) +
             "\" \"User Commands\"");

  // Flags must not be hyphenated at the line end, and a ragged right edge
  // keeps long flag and path names from stretching the lines around them.
  roff.Macro(".nh");
  roff.Macro(".ad l");
  roff.Macro(".SH NAME");
  roff.Text(escape(name) + " \\- " + escape(root.Short));

  roff.Macro(".SH SYNOPSIS");
  std::vector<std::string> synopsis;
  for (Command* cmd : commands) {
    bool leaf = !cmd->HasAvailableSubCommands();
    if (cmd->Runnable() && (leaf || cmd == &root)) synopsis.push_back(usageLine(*cmd));
  }
  roff.Macro(".nf");
  for (const std::string& line : synopsis) roff.Text(line);
  roff.Macro(".fi");

  roff.Macro(".SH DESCRIPTION");
  for (const std::string& paragraph : text.description) {
    roff.Paragraph();
    roff.Text(escape(paragraph));
  }

  roff.Macro(".SH COMMANDS");
  for (Command* cmd : commands) commandSection(roff, *cmd);

  roff.Macro(".SH \"GLOBAL FLAGS\"");
  roff.Text("Every command takes these flags.");
  std::vector<Flag*> global;
  for (Flag& flag : root.PersistentFlags().All()) global.push_back(&flag);
  // Each command's help flag names that command; here it stands for all.
  Flag help;
  if (Flag* rootHelp = root.Flags().Lookup("help"); rootHelp != nullptr && rootHelp->automatic) {
    help = *rootHelp;
    help.usage = "help for the command";
    global.push_back(&help);
  }
  flagList(roff, global);

  if (!text.files.empty()) {
    roff.Macro(".SH FILES");
    for (const ManEntry& file : text.files)
      roff.Tagged("\\fI" + escape(file.tag) + "\\fR", escape(file.text));
  }
  if (!text.exitStatus.empty()) {
    roff.Macro(".SH \"EXIT STATUS\"");
    for (const ManEntry& status : text.exitStatus) roff.Tagged(bold(status.tag), escape(status.text));
  }
  if (!text.examples.empty()) {
    roff.Macro(".SH EXAMPLES");
    std::vector<std::string> lines;
    for (const std::string& line : text.examples) lines.push_back(escape(line));
    roff.Literal(lines);
  }
  if (!text.seeAlso.empty()) {
    roff.Macro(".SH \"SEE ALSO\"");
    for (size_t i = 0; i < text.seeAlso.size(); ++i) {
      std::string_view ref = text.seeAlso[i];
      size_t paren = ref.find('(');
      std::string rest = paren == std::string_view::npos ? "" : escape(ref.substr(paren));
      if (i + 1 < text.seeAlso.size()) rest += ",";
      std::string page = escape(ref.substr(0, paren));
      roff.Macro(rest.empty() ? ".B " + page : ".BR " + page + " " + rest);
    }
  }
  return roff.Take();
}

}  // namespace cli
