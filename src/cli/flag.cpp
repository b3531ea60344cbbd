/*
 * Binds named flags to the caller's variables and converts command-line text into their types. A
 * definition writes the default into the variable at once, then records the flag with its kind,
 * its default as text and a pointer to the variable. Set() later picks the parser by kind and
 * writes through that pointer, so kind and pointer type must agree and the variable must outlive
 * the set. The help texts are worked out from the kind and the stored default text, not from the
 * variable's current value.
 */
#include "cli/flag.h"

#include <utility>

#include "cli/values.h"
#include "utils/quote.h"

namespace cli {

// A value that fails to parse returns before the assignment, so the variable keeps what it held.
// The field changed is not touched here.
utils::Error Flag::Set(std::string_view value) {
  switch (kind) {
    case FlagKind::Bool: {
      auto parsed = ParseBool(value);
      if (!parsed) return parsed.error();
      *std::get<bool*>(target) = *parsed;
      return {};
    }
    case FlagKind::String:
      *std::get<std::string*>(target) = std::string(value);
      return {};
    case FlagKind::Uint8: {
      // The limit is what makes the narrowing cast below lossless: 300 cast to uint8_t would
      // become 44.
      auto parsed = ParseUnsigned(value, UINT8_MAX);
      if (!parsed) return parsed.error();
      *std::get<uint8_t*>(target) = static_cast<uint8_t>(*parsed);
      return {};
    }
    case FlagKind::Uint16: {
      auto parsed = ParseUnsigned(value, UINT16_MAX);
      if (!parsed) return parsed.error();
      *std::get<uint16_t*>(target) = static_cast<uint16_t>(*parsed);
      return {};
    }
  }
  return {};
}

std::string_view Flag::TypeWord() const {
  switch (kind) {
    case FlagKind::Bool:
      return "";
    case FlagKind::String:
      return "string";
    case FlagKind::Uint8:
      return "uint8";
    case FlagKind::Uint16:
      return "uint16";
  }
  return "";
}

// Compares the stored text rather than the variable, so the note stays the same after parsing. A
// uint16 default of 8080 gives " (default 8080)", while 0 gives nothing.
std::string Flag::DefaultNote() const {
  bool zero = false;
  switch (kind) {
    case FlagKind::Bool:
      zero = defaultText == "false";
      break;
    case FlagKind::String:
      zero = defaultText.empty();
      break;
    case FlagKind::Uint8:
    case FlagKind::Uint16:
      zero = defaultText == "0";
      break;
  }
  if (zero) return "";
  return " (default " + (kind == FlagKind::String ? utils::Quote(defaultText) : defaultText) + ")";
}

namespace {

// Leaves target as a null bool pointer, so the caller has to set it before Set() can be used.
Flag& addFlag(std::deque<Flag>& flags, FlagKind kind, std::string name, char shorthand, std::string usage,
              std::string defaultText) {
  Flag& flag = flags.emplace_back();
  flag.name = std::move(name);
  flag.shorthand = shorthand;
  flag.usage = std::move(usage);
  flag.kind = kind;
  flag.defaultText = std::move(defaultText);
  return flag;
}

}  // namespace

Flag& FlagSet::Bool(bool* target, std::string name, char shorthand, bool def, std::string usage) {
  *target = def;
  Flag& flag =
      addFlag(flags_, FlagKind::Bool, std::move(name), shorthand, std::move(usage), def ? "true" : "false");
  flag.target = target;
  return flag;
}

Flag& FlagSet::String(std::string* target, std::string name, char shorthand, std::string def,
                      std::string usage) {
  *target = def;
  // def is moved away here, which is why the copy into *target comes first.
  Flag& flag =
      addFlag(flags_, FlagKind::String, std::move(name), shorthand, std::move(usage), std::move(def));
  flag.target = target;
  return flag;
}

Flag& FlagSet::Uint8(uint8_t* target, std::string name, char shorthand, uint8_t def, std::string usage) {
  *target = def;
  Flag& flag =
      addFlag(flags_, FlagKind::Uint8, std::move(name), shorthand, std::move(usage), std::to_string(def));
  flag.target = target;
  return flag;
}

Flag& FlagSet::Uint16(uint16_t* target, std::string name, char shorthand, uint16_t def, std::string usage) {
  *target = def;
  Flag& flag =
      addFlag(flags_, FlagKind::Uint16, std::move(name), shorthand, std::move(usage), std::to_string(def));
  flag.target = target;
  return flag;
}

// Matches the full long name only, not the shorthand. Duplicates are not rejected on definition,
// and the first one defined is found.
Flag* FlagSet::Lookup(std::string_view name) {
  for (Flag& flag : flags_) {
    if (flag.name == name) return &flag;
  }
  return nullptr;
}

utils::Error FlagSet::MarkDirNames(std::string_view name) {
  Flag* flag = Lookup(name);
  if (flag == nullptr) return utils::Error("no such flag -" + std::string(name));
  flag->dirNamesOnly = true;
  return {};
}

utils::Error FlagSet::MarkFileNames(std::string_view name, std::vector<std::string> extensions) {
  Flag* flag = Lookup(name);
  if (flag == nullptr) return utils::Error("no such flag -" + std::string(name));
  flag->fileNames = true;
  // Replaces an earlier list of extensions instead of adding to it.
  flag->fileExtensions = std::move(extensions);
  return {};
}

}  // namespace cli
