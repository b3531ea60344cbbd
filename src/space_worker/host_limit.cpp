#include "space_worker/host_limit.h"

#include "utils/quote.h"

namespace space_worker {
namespace {

// White space as Ansible's own trimming sees it (Python's str.strip): the
// ASCII white space, the separators U+001C to U+001F, and the Unicode
// spaces and line breaks.
bool isSpaceRune(int r) {
  if ((r >= 0x09 && r <= 0x0D) || (r >= 0x1C && r <= 0x20)) return true;
  switch (r) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

}  // namespace

bool HasHostPattern(std::string_view limit) {
  size_t i = 0;
  while (i < limit.size()) {
    size_t len;
    int r = utils::DecodeRune(limit.substr(i), &len);
    // A byte that is no UTF-8 is not white space either, so it makes a
    // pattern of its own.
    if (r != ',' && r != ':' && !isSpaceRune(r)) return true;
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
