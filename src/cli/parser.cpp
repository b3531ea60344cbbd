/*
 * Turns the words of a command line into flag settings and a list of positional words. ParseFlags
 * runs a LineParser once over the words; its cursor next_ is shared by the main loop and the two
 * flag readers, which move it on when a flag's value is the following word. Both readers look the
 * flag up in the caller's list and store through setFlag, so results land in the caller's Flag
 * objects, while positional words collect in line_.
 */
#include "cli/parser.h"

#include "cli/text.h"
#include "utils/quote.h"

namespace cli {
namespace {

// Sets one flag from a value of the line, wrapping a rejected value into
// the message the user sees.
utils::Error setFlag(Flag& flag, std::string_view value) {
  if (utils::Error err = flag.Set(value)) {
    std::string shown =
        flag.shorthand != 0 ? std::string("-") + flag.shorthand + ", --" + flag.name : "--" + flag.name;
    return utils::Error("invalid argument " + utils::Quote(value) + " for " + utils::Quote(shown) +
                        " flag: " + err.message());
  }
  // Reached only once Set has accepted the value, so a rejected one does not mark the flag as
  // changed.
  flag.changed = true;
  return {};
}

class LineParser {
 public:
  LineParser(const std::vector<Flag*>& flags, const std::vector<std::string>& words)
      : flags_(flags), words_(words) {}

  utils::Result<ParsedLine> Run() {
    while (next_ < words_.size()) {
      const std::string& word = words_[next_++];
      // A lone "-" and the empty word are positional; past this test word[1] exists.
      if (word.size() < 2 || word[0] != '-') {
        line_.positional.push_back(word);
        continue;
      }
      if (word == "--") {
        line_.terminated = true;
        // next_ already points past the "--", so the marker itself is not kept.
        line_.positional.insert(line_.positional.end(), words_.begin() + static_cast<long>(next_),
                                words_.end());
        break;
      }
      utils::Error err = word[1] == '-' ? longFlag(word) : letterFlags(word);
      if (err) return err;
    }
    return std::move(line_);
  }

 private:
  // Takes the next word whatever it looks like, so even "--" or "-x" becomes the value of a flag
  // that needs one.
  bool takeNext(std::string_view* value) {
    if (next_ >= words_.size()) return false;
    *value = words_[next_++];
    return true;
  }

  utils::Error longFlag(const std::string& word) {
    std::string_view name = std::string_view(word).substr(2);
    // name is not empty here, because Run handles a bare "--" itself.
    if (name[0] == '-' || name[0] == '=') return utils::Error("bad flag syntax: " + word);
    // Only the first "=" splits: "--set=a=b" gives the value "a=b", and "--set=" an empty value.
    size_t eq = name.find('=');
    std::string_view value;
    bool hasValue = eq != std::string_view::npos;
    if (hasValue) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    Flag* flag = FindByName(flags_, name);
    if (flag == nullptr) return utils::Error("unknown flag: --" + std::string(name));
    if (!hasValue) {
      // A boolean never takes the next word: in "--all false", "false" stays positional.
      if (flag->kind == FlagKind::Bool) {
        value = "true";
      } else if (!takeNext(&value)) {
        return utils::Error("flag needs an argument: " + word);
      }
    }
    return setFlag(*flag, value);
  }

  // One word of one-letter flags: booleans may be joined ("-hv"); a letter
  // that needs a value takes the rest of the word, or the next word. A
  // letter is a whole UTF-8 character, so that an unknown "-é" is reported
  // as é and not as its first byte.
  utils::Error letterFlags(const std::string& word) {
    std::string_view letters = std::string_view(word).substr(1);
    while (!letters.empty()) {
      size_t len = LetterLength(letters);
      std::string_view letter = letters.substr(0, len);
      Flag* flag = len == 1 ? FindByLetter(flags_, letter[0]) : nullptr;
      if (flag == nullptr) {
        return utils::Error("unknown shorthand flag: " + QuoteLetter(letter) + " in -" +
                            std::string(letters));
      }
      std::string_view value;
      std::string_view rest = letters.substr(1);
      // "-n=5" and "-n5" both give "5", and "-hv=false" sets h to true and v to false. With
      // nothing after it the "=" is no separator: "-n=" gives the value "=".
      if (letters.size() > 2 && letters[1] == '=') {
        value = letters.substr(2);
        rest = {};
      } else if (flag->kind == FlagKind::Bool) {
        value = "true";
      } else if (letters.size() > 1) {
        value = letters.substr(1);
        rest = {};
      } else if (!takeNext(&value)) {
        return utils::Error("flag needs an argument: " + QuoteLetter(letter) + " in -" +
                            std::string(letters));
      }
      if (utils::Error err = setFlag(*flag, value)) return err;
      letters = rest;
    }
    return {};
  }

  const std::vector<Flag*>& flags_;
  const std::vector<std::string>& words_;
  size_t next_ = 0;
  ParsedLine line_;
};

}  // namespace

utils::Result<ParsedLine> ParseFlags(const std::vector<Flag*>& flags, const std::vector<std::string>& words) {
  return LineParser(flags, words).Run();
}

Flag* FindByName(const std::vector<Flag*>& flags, std::string_view name) {
  for (Flag* flag : flags) {
    if (flag->name == name) return flag;
  }
  return nullptr;
}

Flag* FindByLetter(const std::vector<Flag*>& flags, char letter) {
  // Zero marks a flag without a letter, so a NUL byte in a word must not match one.
  if (letter == 0) return nullptr;
  for (Flag* flag : flags) {
    if (flag->shorthand == letter) return flag;
  }
  return nullptr;
}

}  // namespace cli
