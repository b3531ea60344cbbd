#include "space_worker/names.h"

#include "utils/quote.h"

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
  return {};
}

utils::Error CheckHostFileName(const std::string& name) {
  if (name == "." || name == "..") {
    return utils::Error("Недопустимое имя хоста " + utils::Quote(name) +
                        ": имя хоста становится именем файла vars/<имя>.vars.yml");
  }
  if (name.find('\0') != std::string::npos) {
    return utils::Error("Недопустимое имя хоста " + utils::Quote(name) + ": имя содержит нулевой байт");
  }
  if (name.find('/') != std::string::npos) {
    return utils::Error("Недопустимое имя хоста " + utils::Quote(name) +
                        ": имя не может содержать \"/\", оно становится именем файла vars/<имя>.vars.yml");
  }
  return {};
}

}  // namespace space_worker
