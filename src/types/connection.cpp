#include "types/connection.h"

#include <charconv>
#include <string>

#include "types/ansible_values.h"
#include "utils/quote.h"
#include "yaml/decoder.h"

namespace types {
namespace {

constexpr std::array<std::string_view, 3> kOlder = {kOlderHostVar, kOlderPortVar, kOlderUserVar};
constexpr std::array<std::string_view, 3> kNewer = {kHostVar, kPortVar, kUserVar};

// The text Ansible makes of a scalar value; null and a collection give none.
std::string valueText(const yaml::Node* value) {
  const yaml::Node* v = value->Target();
  return v->IsScalar() && !yaml::Decoder::IsNull(v) ? AnsibleName(*v) : std::string();
}

}  // namespace

TConnectionNames ResolveConnectionNames(std::span<const AnsibleVarSource> sources) {
  TConnectionNames out;
  for (const AnsibleVarSource& s : sources) {
    const bool null = yaml::Decoder::IsNull(s.var.value->Target());
    for (size_t i = 0; i < 3; ++i) {
      if (s.var.name == kOlder[i]) {
        // A null user still wins, as no user (ssh's own); a null address or
        // port is no value.
        const bool unset = null && i != 2;
        out.older[i] = unset ? nullptr : &s;
        out.olderNulled[i] = unset;
      } else if (s.var.name == kNewer[i]) {
        out.newer[i] = null ? nullptr : &s;
      }
    }
  }
  return out;
}

THostProps ConnectionOf(std::string_view name, const TConnectionNames& names) {
  THostProps out;
  out.Host = std::string(name);
  for (size_t i = 0; i < 3; ++i) {
    const AnsibleVarSource* s = names.Effective(i);
    if (s == nullptr) continue;
    if (s == names.older[i]) out.Older |= kConnectionFields[i];
    std::string text = valueText(s->var.value);
    if (i == 0) {
      out.Host = std::move(text);
    } else if (i == 1) {
      // A port that is no number of the range shows as none: ssh refuses it.
      unsigned port = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
      out.Port = ec == std::errc() && end == text.data() + text.size() && port <= 65535
                     ? static_cast<uint16_t>(port)
                     : 0;
    } else {
      out.User = std::move(text);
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
