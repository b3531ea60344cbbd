#include "types/var_origins.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "types/ansible_json.h"
#include "types/ansible_values.h"

namespace types {
namespace {

// The JSON of value on one line, with Python's separators: the printer's
// indented text with each line break and its indentation taken out (JSON
// strings hold no raw line break, so every one is layout).
std::string oneLine(const yaml::Node& value) {
  std::string indented;
  AppendAnsibleJson(indented, value, 0);
  std::string out;
  out.reserve(indented.size());
  for (size_t i = 0; i < indented.size(); ++i) {
    if (indented[i] != '\n') {
      out += indented[i];
      continue;
    }
    while (i + 1 < indented.size() && indented[i + 1] == ' ') ++i;
    if (!out.empty() && out.back() == ',') out += ' ';
  }
  return out;
}

// Characters as a terminal counts them (UTF-8 continuation bytes take no
// column).
size_t columns(std::string_view text) {
  return static_cast<size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string AnsibleHostOrigins(const AnsibleInventory& inventory, uint32_t host,
                               const InventoryVarsFiles* files) {
  const std::vector<AnsibleVarSource> sources = AnsibleHostVarSources(inventory, host, files);
  // The sources of each name, from the one that wins down.
  std::map<std::string, std::vector<const AnsibleVarSource*>> byName;
  for (auto it = sources.rbegin(); it != sources.rend(); ++it) byName[it->var.name].push_back(&*it);
  using Row = std::array<std::string, 4>;
  std::vector<Row> rows;
  for (const auto& [name, list] : byName) {
    bool first = true;
    for (const AnsibleVarSource* s : list) {
      const int line = s->var.key != nullptr ? s->var.key->line : 0;
      rows.push_back({first ? name : std::string(), oneLine(*s->var.value),
                      line > 0 ? s->file + ":" + std::to_string(line) : s->file,
                      (s->onHost ? "хост " : "группа ") + s->on});
      first = false;
    }
  }
  std::array<size_t, 4> width{};
  for (const Row& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], columns(row[c]));
  }
  std::string out;
  for (const Row& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) {
      out += row[c];
      if (c + 1 < row.size()) out.append(width[c] - columns(row[c]) + 2, ' ');
    }
    out += '\n';
  }
  return out;
}

}  // namespace types
