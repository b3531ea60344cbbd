// Typed command-line flags bound to variables of the program that uses the
// framework. The parser is the only writer of those variables.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "utils/error.h"

namespace cli {

enum class FlagKind { Bool, String, Uint8, Uint16 };

class Command;
struct Completion;
// Supplies completion candidates, for positional arguments or for a flag's
// value, from the command, the positional words on the line and the partial
// word. The flags of the line being completed are already parsed when it is
// called.
using CompleteFunc = Completion (*)(Command& cmd, const std::vector<std::string>& args,
                                    std::string_view toComplete);

struct Flag {
  std::string name;
  char shorthand = 0;  // 0: no one-letter form
  std::string usage;
  FlagKind kind = FlagKind::String;
  std::variant<bool*, std::string*, uint8_t*, uint16_t*> target;
  std::string defaultText;  // the default as help screens show it
  bool changed = false;     // set by the parser
  bool hidden = false;
  // Added by the framework itself (-h/--help, -v/--version); only these end
  // a completion request early when given on the line.
  bool automatic = false;

  // Completion marks: directory names only, or file names (with an optional
  // filter on extensions).
  bool dirNamesOnly = false;
  bool fileNames = false;
  std::vector<std::string> fileExtensions;
  // Candidates for the flag's value; when set, it answers instead of the
  // marks above.
  CompleteFunc valueCompletion = nullptr;

  // Parses value by the flag's type and stores it in the bound variable.
  // The error carries the reason only ("ParseUint: parsing "x":
  // invalid syntax"); the parser wraps it into the user-facing message.
  utils::Error Set(std::string_view value);

  // The value type word of help screens: "string", "uint8", "uint16", or
  // empty for a boolean.
  std::string_view TypeWord() const;

  // What help screens add after the help text: " (default %q)" for a text,
  // " (default %s)" otherwise, or nothing when the default is the type's zero
  // value (0, the empty text, false).
  std::string DefaultNote() const;
};

// An ordered set of flags. References to flags stay valid as flags are added.
class FlagSet {
 public:
  // Each defines a flag, stores the default in *target and returns the flag
  // for further marks.
  Flag& Bool(bool* target, std::string name, char shorthand, bool def, std::string usage);
  Flag& String(std::string* target, std::string name, char shorthand, std::string def, std::string usage);
  Flag& Uint8(uint8_t* target, std::string name, char shorthand, uint8_t def, std::string usage);
  Flag& Uint16(uint16_t* target, std::string name, char shorthand, uint16_t def, std::string usage);

  Flag* Lookup(std::string_view name);

  // Completion marks on an existing flag; fail with "no such flag -<name>"
  // when the set has no flag of that name.
  utils::Error MarkDirNames(std::string_view name);
  utils::Error MarkFileNames(std::string_view name, std::vector<std::string> extensions);
  std::deque<Flag>& All() { return flags_; }
  const std::deque<Flag>& All() const { return flags_; }
  bool Empty() const { return flags_.empty(); }

 private:
  std::deque<Flag> flags_;
};

}  // namespace cli
