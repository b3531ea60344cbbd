#include "types/host_names.h"

#include <algorithm>
#include <string_view>

#include "types/implicit_groups.h"
#include "utils/ip_address.h"
#include "utils/quote.h"

namespace types {
namespace {

// An IPv6 address that Ansible's host pattern keeps whole. It splits two
// valid forms at their colons all the same: seven groups before a final
// "::" and six groups before an IPv4 part without any "::".
bool isPatternIpv6(const std::string& name) {
  if (!utils::IsIpv6Address(name)) return false;
  const bool compressed = name.find("::") != std::string::npos;
  if (compressed && name.ends_with("::") && std::count(name.begin(), name.end(), ':') == 8) return false;
  if (!compressed && name.find('.') != std::string::npos) return false;
  return true;
}

}  // namespace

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

utils::Error CheckNewHostName(const std::string& name) {
  if (name.empty()) return utils::Error("Имя хоста не может быть пустым");
  if (auto err = CheckHostFileName(name)) return err;
  const std::string prefix = "Недопустимое имя хоста " + utils::Quote(name) + ": ";
  // Such a key can only be written as binary data, and Ansible then reads
  // no host of the inventory at all.
  if (!utils::IsUtf8(name)) {
    return utils::Error(prefix + "имя не в кодировке UTF-8, Ansible не прочтёт инвентарь с таким именем");
  }
  if (utils::HasPythonSpace(name)) {
    return utils::Error(prefix +
                        "имя не может содержать пробельные символы и переводы строк, в шаблоне хостов "
                        "Ansible они разделяют имена");
  }
  if (name.find_first_of("[]") != std::string::npos) {
    return utils::Error(prefix +
                        "имя не может содержать \"[\" и \"]\", Ansible читает их в инвентаре как "
                        "диапазон хостов");
  }
  if (name.find(',') != std::string::npos) {
    return utils::Error(prefix +
                        "имя не может содержать \",\", в шаблоне хостов Ansible она разделяет имена");
  }
  if (name.find(':') != std::string::npos && !isPatternIpv6(name)) {
    if (utils::IsIpv6Address(name)) {
      return utils::Error(prefix +
                          "эту запись IPv6-адреса Ansible в шаблоне хостов делит по \":\"; подойдёт " +
                          utils::Quote(utils::CanonicalIpv6(name)));
    }
    return utils::Error(prefix +
                        "имя не может содержать \":\", если оно не IPv6-адрес: Ansible читает \":\" в "
                        "инвентаре как начало порта, а в шаблоне хостов — как разделитель имён");
  }
  if (std::string_view("-!&@~").find(name.front()) != std::string_view::npos) {
    return utils::Error(prefix +
                        "имя не может начинаться с \"-\", \"!\", \"&\", \"@\" или \"~\", в командной строке "
                        "и шаблоне хостов Ansible они означают параметр, исключение, пересечение, файл со "
                        "списком хостов и регулярное выражение");
  }
  // A host called all would be taken by every play of all, and Ansible
  // reads either name as its group rather than a host.
  if (IsImplicitGroup(name)) {
    return utils::Error(prefix + "так называется встроенная группа Ansible " + utils::Quote(name));
  }
  return {};
}

}  // namespace types
