#include "space_worker/names.h"

#include "utils/quote.h"
#include "yaml/unicode_letters.h"

namespace space_worker {
namespace {

// U+0000 to U+001F, U+007F to U+009F (NEL among them), and the line and
// paragraph separators U+2028 and U+2029.
bool isControlOrBreak(int rune) {
  return rune < 0x20 || (rune >= 0x7f && rune <= 0x9f) || rune == 0x2028 || rune == 0x2029;
}

bool hasControlOrBreak(const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t len = 1;
    int rune = utils::DecodeRune(rest, &len);
    if (rune >= 0 && isControlOrBreak(rune)) return true;
    rest.remove_prefix(len);
  }
  return false;
}

// Whether a character can stand in an Ansible variable name after its first
// character (the variable starts with qv_install_).
bool isVariableRune(int rune) { return rune == '_' || (rune >= '0' && rune <= '9') || yaml::IsLetter(rune); }

// The name with "_" in place of each character (or byte that is not UTF-8)
// that cannot stand in a variable name; the name itself when all can.
std::string variableSafeName(const std::string& name) {
  std::string safe;
  std::string_view rest = name;
  while (!rest.empty()) {
    size_t len = 1;
    int rune = utils::DecodeRune(rest, &len);
    if (isVariableRune(rune)) {
      safe.append(rest.substr(0, len));
    } else {
      safe += '_';
    }
    rest.remove_prefix(len);
  }
  return safe;
}

}  // namespace

utils::Error CheckRoleDirName(const std::string& name) {
  if (name.empty()) return utils::Error("Имя роли не может быть пустым");
  if (name == "." || name == "..") {
    return utils::Error("Недопустимое имя роли " + utils::Quote(name) +
                        ": роль — это одна папка внутри roles/");
  }
  if (name.find('\0') != std::string::npos) {
    return utils::Error("Недопустимое имя роли " + utils::Quote(name) + ": имя содержит нулевой байт");
  }
  if (name.find('/') != std::string::npos) {
    return utils::Error("Недопустимое имя роли " + utils::Quote(name) +
                        ": имя не может содержать \"/\", роль — это одна папка внутри roles/");
  }
  return {};
}

utils::Error CheckNewRoleName(const std::string& name) {
  if (auto err = CheckRoleDirName(name)) return err;
  if (hasControlOrBreak(name)) {
    return utils::Error("Недопустимое имя роли " + utils::Quote(name) +
                        ": имя не может содержать управляющие символы и переводы строк");
  }
  if (std::string safe = variableSafeName(name); safe != name) {
    return utils::Error("Недопустимое имя роли " + utils::Quote(name) +
                        ": имя становится частью переменной qv_install_<имя>, в которой допустимы только "
                        "буквы, цифры и \"_\"; подойдёт " +
                        utils::Quote(safe));
  }
  return {};
}

utils::Error CheckInstallRoleName(const std::string& name) {
  const bool special = utils::HasPythonSpace(name) || name.find_first_of("=\"'\\") != std::string::npos ||
                       name.find("{{") != std::string::npos || name.find("{%") != std::string::npos ||
                       name.find("{#") != std::string::npos;
  if (!special) return {};
  return utils::Error(
      "Недопустимое имя роли " + utils::Quote(name) +
      ": имя передаётся ansible-playbook как --extra-vars qv_install_<имя>=true, и пробельные "
      "символы, \"=\", кавычки, \"\\\", \"{{\", \"{%\" и \"{#\" в нём недопустимы");
}

bool IsAnsibleGroupName(const std::string& name) {
  if (name.empty()) return false;
  bool first = true;
  std::string_view rest = name;
  while (!rest.empty()) {
    size_t len = 1;
    const int rune = utils::DecodeRune(rest, &len);
    // A word character to Python's regular expressions: "_", a letter or a
    // number of any script; only a decimal digit may not begin the name.
    if (rune != '_' && !yaml::IsLetter(rune) && !yaml::IsNumber(rune)) return false;
    if (first && yaml::IsDecimalDigit(rune)) return false;
    first = false;
    rest.remove_prefix(len);
  }
  return true;
}

}  // namespace space_worker
