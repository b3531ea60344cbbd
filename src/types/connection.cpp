#include "types/connection.h"

#include <charconv>
#include <string>
#include <vector>

#include "types/ansible_values.h"
#include "utils/quote.h"
#include "yaml/decoder.h"

namespace types {
namespace {

constexpr std::array<std::string_view, 3> kOlder = {kOlderHostVar, kOlderPortVar, kOlderUserVar};
constexpr std::array<std::string_view, 3> kNewer = {kHostVar, kPortVar, kUserVar};

// Whether value, the last one set under field i's older (or newer) name,
// is the field's: a null user still wins, as no user (ssh's own); a null
// address or port, and a null newer name, are no value.
bool counts(size_t i, bool older, const yaml::Node* value) {
  return !yaml::Decoder::IsNull(value->Target()) || (older && i == 2);
}

// The six names, the older first: what ConnectionReader asks of a host.
std::vector<std::string> connectionVars() {
  std::vector<std::string> out;
  for (std::string_view name : kOlder) out.emplace_back(name);
  for (std::string_view name : kNewer) out.emplace_back(name);
  return out;
}

}  // namespace

TConnectionNames ResolveConnectionNames(std::span<const AnsibleVarSource> sources) {
  TConnectionNames out;
  for (const AnsibleVarSource& s : sources) {
    for (size_t i = 0; i < 3; ++i) {
      if (s.var.name == kOlder[i]) {
        const bool set = counts(i, true, s.var.value);
        out.older[i] = set ? &s : nullptr;
        out.olderNulled[i] = !set;
      } else if (s.var.name == kNewer[i]) {
        out.newer[i] = counts(i, false, s.var.value) ? &s : nullptr;
      }
    }
  }
  return out;
}

ConnectionReader::ConnectionReader(const AnsibleInventory& inventory, const InventoryVarsFiles* files)
    : last_(inventory, files, connectionVars()) {}

TConnection ConnectionReader::Of(uint32_t host, std::string_view name) {
  const std::span<const yaml::Node* const> values = last_.Of(host);
  TConnection out;
  out.Host = name;
  for (size_t i = 0; i < 3; ++i) {
    const yaml::Node* older = values[i];
    const yaml::Node* newer = values[3 + i];
    const yaml::Node* value = older != nullptr && counts(i, true, older)    ? older
                              : newer != nullptr && counts(i, false, newer) ? newer
                                                                            : nullptr;
    if (value == nullptr) continue;
    // The text Ansible makes of a scalar value; null and a collection give
    // none.
    const yaml::Node* v = value->Target();
    const std::string_view text =
        v->IsScalar() && !yaml::Decoder::IsNull(v) ? AnsibleNameView(*v, made_[i]) : std::string_view();
    if (i == 0) {
      out.Host = text;
    } else if (i == 1) {
      // A port that is no number of the range shows as none: ssh refuses it.
      unsigned port = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
      out.Port = ec == std::errc() && end == text.data() + text.size() && port <= 65535
                     ? static_cast<uint16_t>(port)
                     : 0;
    } else {
      out.User = text;
    }
  }
  return out;
}

utils::Result<unsigned> PlanConnectionNames(std::string_view host, std::span<const AnsibleVarSource> upTo,
                                            std::span<const AnsibleVarSource> above) {
  static constexpr std::array<std::string_view, 3> kWhat = {"адрес", "порт", "пользователя"};
  const TConnectionNames below = ResolveConnectionNames(upTo);
  const TConnectionNames over = ResolveConnectionNames(above);
  auto overriding = [&](size_t i, const AnsibleVarSource& s, std::string_view var) {
    const int line = s.var.key != nullptr ? s.var.key->line : 0;
    return utils::Error("Ansible не возьмёт " + std::string(kWhat[i]) + " хоста " + utils::Quote(host) +
                        " из hosts.yml: его перекрывает переменная " + std::string(var) + " в " + s.file +
                        (line > 0 ? ":" + std::to_string(line) : std::string()) +
                        "; поправьте или уберите её там");
  };
  unsigned older = 0;
  for (size_t i = 0; i < 3; ++i) {
    // host_vars/ comes after hosts.yml: a non-null older name there wins
    // over both names written in hosts.yml, and a null one unsets both.
    if (over.older[i] != nullptr) return overriding(i, *over.older[i], kOlder[i]);
    const bool useOlder = !over.olderNulled[i] && below.older[i] != nullptr;
    if (!useOlder && over.newer[i] != nullptr) return overriding(i, *over.newer[i], kNewer[i]);
    if (useOlder) older |= kConnectionFields[i];
  }
  return older;
}

}  // namespace types
