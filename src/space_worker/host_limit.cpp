#include "space_worker/host_limit.h"

#include "utils/quote.h"

namespace space_worker {

bool HasHostPattern(std::string_view limit) {
  size_t i = 0;
  while (i < limit.size()) {
    size_t len;
    int r = utils::DecodeRune(limit.substr(i), &len);
    // White space as Ansible trims it; a byte that is no UTF-8 is not
    // white space, so it makes a pattern of its own.
    if (r != ',' && r != ':' && !utils::IsPythonSpace(r)) return true;
    i += len;
  }
  return false;
}

utils::Error CheckHostLimit(std::string_view name) {
  if (HasHostPattern(name)) return {};
  return utils::Error("имя хоста " + utils::Quote(name) +
                      " не называет ни одного хоста: ansible-playbook применил бы плейбук ко всем хостам "
                      "инвентаря");
}

}  // namespace space_worker
