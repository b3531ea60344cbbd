#include "types/hosts.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "types/fields.h"
#include "types/group_splice.h"
#include "types/host_record.h"
#include "types/hosts_splice.h"
#include "types/implicit_groups.h"
#include "types/inventory_judge.h"
#include "types/inventory_view.h"
#include "types/inventory_walk.h"
#include "types/splice_nodes.h"
#include "types/yaml_utils.h"
#include "utils/filesystem.h"
#include "utils/path.h"
#include "utils/quote.h"
#include "yaml/decoder.h"
#include "yaml/natural_order.h"
#include "yaml/reader.h"
#include "yaml/splice.h"

namespace types {
namespace {

void decodeUngrouped(yaml::Decoder& d, const yaml::Node* node, tUngrouped* out) {
  const yaml::Node* n = d.Visit(node);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectMapping(n, "types.tUngrouped")) return;
  d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
    if (KeyName(key) == kHosts) DecodeHostTable(d, value, &out->Hosts);
  });
}

void decodeConfig(yaml::Decoder& d, const yaml::Node* root, tUngrouped* out) {
  if (root == nullptr) return;
  const yaml::Node* n = d.Visit(root);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectMapping(n, "types.tHostsConfig")) return;
  d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
    if (KeyName(key) == kUngrouped) decodeUngrouped(d, value, out);
  });
}

}  // namespace

std::vector<std::string> HostGroups(const tHostsConfig& config, std::string_view name) {
  if (!config.source || config.source->doc->root == nullptr) return {};
  return groupsOf(placesOf(config.source->walk, name));
}

utils::Result<std::set<std::string>> GroupMembers(const tHostsConfig& config, const std::string& group,
                                                  bool* found) {
  std::set<std::string> out;
  if (!config.source || config.source->refusal) {
    *found = IsImplicitGroup(group);
    return out;
  }
  for (std::string_view name : GroupMembers(config.source->view, group, found)) out.emplace(name);
  return out;
}

namespace {

// The fields the record of the file as read gives the host of this name,
// if it has one.
std::optional<THostProps> readFields(const HostsSource& source, std::string_view name) {
  yaml::Decoder d(yaml::Decoder::BudgetFor(*source.doc));
  if (const DefinitionIndex::Host* host = source.index.Find(name)) return hostFields(d, source.index, *host);
  const InventorySites& walk = source.walk;
  std::optional<THostProps> out;
  if (walk.modelTable == nullptr) return out;
  // Of a name repeated in the table, the last entry.
  for (size_t j = 0; j < walk.modelNames.size(); ++j) {
    if (walk.modelNames[j] != name) continue;
    out.emplace();
    DecodeHostFields(d, walk.modelTable->Value(j), &*out);
  }
  return out;
}

// The fields the record to be written gives the host of this name, if it
// has one.
std::optional<THostProps> recordFields(const tHostsConfig& config, std::string_view name) {
  const std::string key(name);
  if (auto g = config.Grouped.find(key); g != config.Grouped.end()) return g->second.Props;
  if (auto u = config.Ungrouped.Hosts.find(key); u != config.Ungrouped.Hosts.end()) return u->second;
  return std::nullopt;
}

// The judge of a change of the file config was read from: what Ansible
// sees in the text to be written against what it saw in the file read. The
// hosts the change asks for are those whose record differs from the read
// one; scope names the host whose groups change, if any.
SpliceJudge ansibleJudge(const tHostsConfig& config, TEditScope scope,
                         const THostProps* newFields = nullptr) {
  if (!config.source) return nullptr;
  const HostsSource* source = config.source.get();
  if (source->refusal) return [source](const yaml::Document&) { return source->refusal; };
  // Keys that are not the name of the host they give ("w:1" gives w,
  // "web[1:3]" three hosts), by the names they give, in the file read and in
  // the record to be written: a change of such a key asks for those hosts.
  // Made at the first question: most edits ask of one host.
  auto byName = std::make_shared<std::optional<std::unordered_map<std::string, std::vector<std::string>>>>();
  auto patternKeys = [ source, &config, byName ]() -> const auto& {
    if (*byName) return **byName;
    auto& out = byName->emplace();
    auto add = [&](std::string_view key) {
      if (key.find_first_of(":[") == std::string_view::npos) return;
      for (std::string& name : AnsibleHostNamesOf(key)) {
        if (name != key) out[std::move(name)].emplace_back(key);
      }
    };
    for (const auto& [key, props] : config.Ungrouped.Hosts) add(key);
    for (const auto& [key, host] : config.Grouped) add(key);
    for (const Definition& def : source->walk.defs) add(def.name);
    for (const auto& key : source->walk.modelNames) {
      if (key) add(*key);
    }
    return out;
  };
  // The hosts the record drops: of the index (in name order, as the
  // record's table) by one walk along both, of the inventory's own table by
  // lookups.
  if (scope.regrouped.empty()) {
    auto grouped = config.Grouped.begin();
    for (const DefinitionIndex::Host& host : source->index.hosts) {
      while (grouped != config.Grouped.end() && grouped->first < host.name) ++grouped;
      const bool kept = (grouped != config.Grouped.end() && grouped->first == host.name) ||
                        config.Ungrouped.Hosts.count(std::string(host.name));
      if (!kept) scope.removed.emplace_back(host.name);
    }
    for (const auto& key : source->walk.modelNames) {
      if (key && !recordFields(config, *key)) scope.removed.emplace_back(*key);
    }
  }
  const std::string named(scope.regrouped);
  scope.fields = [&config, newFields, named](std::string_view name) -> std::optional<THostProps> {
    if (newFields != nullptr && name == named) return *newFields;
    return recordFields(config, name);
  };
  scope.asked = [source, &config, patternKeys](std::string_view name) {
    bool changed = false, stays = false;
    auto look = [&](std::string_view key) {
      const std::optional<THostProps> now = recordFields(config, key);
      changed = changed || readFields(*source, key) != now;
      stays = stays || now.has_value();
    };
    look(name);
    const auto& keys = patternKeys();
    if (auto it = keys.find(std::string(name)); it != keys.end()) {
      for (const std::string& key : it->second) look(key);
    }
    if (!changed) return THostEdit::Kept;
    return stays ? THostEdit::Changed : THostEdit::Removed;
  };
  return [source, scope = std::move(scope)](const yaml::Document& back) -> utils::Error {
    // The document outlives the judgement: the view only borrows it.
    const size_t hosts = source->view.ansible->hosts.size();
    auto after = BuildAnsibleInventory(std::shared_ptr<const yaml::Document>(std::shared_ptr<void>(), &back),
                                       true, hosts + hosts / 64 + 8);
    if (!after)
      return utils::Error("Изменение hosts.yml не сделано, файл оставлен как был: после него " +
                          after.error().message());
    return JudgeInventoryEdit(*source->view.ansible, *after, scope);
  };
}

}  // namespace

utils::Error AnsibleRefusal(const tHostsConfig& config) {
  return config.source ? config.source->refusal : utils::Error();
}

const AnsibleInventory* AnsibleModel(const tHostsConfig& config) {
  if (!config.source || config.source->refusal) return nullptr;
  return config.source->view.ansible.get();
}

bool HostOnlyInPattern(const tHostsConfig& config, std::string_view name) {
  if (!config.source || config.source->refusal) return false;
  const AnsibleInventory& view = *config.source->view.ansible;
  const uint32_t h = FindAnsibleHost(view, name);
  return h != UINT32_MAX && AnsibleHostStands(view.hosts[h]) && !recordFields(config, name);
}

utils::Error WriteGroupChange(const std::string& dir, const tHostsConfig& config, const TGroupChange& change,
                              const BeforeWrite& before) {
  const std::string path = utils::JoinPath(dir, kHostsFile);
  const std::string& name = change.Host;
  const SpliceJudge judge =
      ansibleJudge(config, TEditScope{{}, name, change.Join, change.Leave, {}, {}}, change.Fields);
  // What Ansible makes of the text judges it (see ansibleJudge); the record
  // must still read the inventory's own table.
  auto holds = [](const yaml::Document& back) -> utils::Result<bool> {
    if (utils::Error err = CheckHostsTable(back)) return err;
    return true;
  };

  const yaml::Document* read = config.source ? config.source->doc.get() : nullptr;
  const bool content = read != nullptr && read->root != nullptr && !yaml::Decoder::IsNull(read->root);
  if (!content) {
    // No groups yet: each comes in the writer's form, in the order named.
    yaml::Document out;
    yaml::Node* root = out.NewNode(yaml::Kind::Mapping);
    bool first = true;
    std::set<std::string_view> joined;
    for (const std::string& g : change.Join) {
      // A group named twice is joined once, as in a file with content.
      if (!joined.insert(g).second) continue;
      yaml::Node* table = out.NewNode(yaml::Kind::Mapping);
      out.SetChildren(table, {TextNode(out, name), first && change.Fields != nullptr
                                                       ? fullHost(out, *change.Fields)
                                                       : out.NewScalar("", yaml::Style::Plain)});
      first = false;
      out.AddChild(root, TextNode(out, g));
      out.AddChild(root, oneKey(out, kHosts, table));
    }
    if (read == nullptr || read->text.empty()) return WriteYaml(root, path, {}, before);
    if (!read->spliceable)
      return utils::Error(
          "yaml: hosts.yml не меняется на месте: файл не в UTF-8 или его строки кончаются не на LF и не на "
          "CRLF");
    yaml::Splicer splice(*read, kHostsFile);
    if (utils::Error err = splice.SetRoot(root)) return err;
    yaml::Document scratch;
    return WriteSplice(path, kHostsFile, splice.Apply(), splice.Expected(scratch, read->root), holds, judge,
                       before);
  }
  if (!read->spliceable)
    return utils::Error(
        "yaml: hosts.yml не меняется на месте: файл не в UTF-8 или его строки кончаются не на LF и не на "
        "CRLF");
  // The fields first, as WriteHosts changes them; the groups on that text.
  // A new host leaves the record as read.
  std::shared_ptr<yaml::Document> edited;
  const yaml::Document* doc = read;
  // A text made from the file read, for the next step to start from.
  auto startFrom = [&](const std::string& text) -> utils::Error {
    auto parsed = yaml::ParseText(text);
    if (!parsed) return parsed.error();
    edited = std::move(parsed).value();
    doc = edited.get();
    return {};
  };
  if (change.Fields == nullptr) {
    if (utils::Error err =
            SpliceHosts(*read, config, [&](bool changed, const std::string& text, const yaml::Node*) {
              return changed ? startFrom(text) : utils::Error();
            }))
      return err;
  }
  for (;;) {
    bool written = false;
    // The walk of the file read is the record's own.
    utils::Error err =
        SpliceGroups(*doc, change, doc == read ? &config.source->walk : nullptr,
                     [&](bool deferred, const std::string& text, const yaml::Node* expected) {
                       if (deferred) return startFrom(text);
                       written = true;
                       return WriteSplice(path, kHostsFile, text, expected, holds, judge, before);
                     });
    if (err || written) return err;
  }
}

utils::Error CheckHostsTable(const yaml::Document& doc) {
  tUngrouped ungrouped;
  yaml::Decoder d(yaml::Decoder::BudgetFor(doc));
  decodeConfig(d, doc.root, &ungrouped);
  return d.Finish();
}

utils::Result<tHostsConfig> ReadHosts(const std::string& dir) {
  auto doc = yaml::ParseFile(utils::JoinPath(dir, kHostsFile));
  if (!doc) return doc.error();
  auto source = std::make_shared<HostsSource>(std::move(doc).value());
  const size_t budget = yaml::Decoder::BudgetFor(*source->doc);
  tHostsConfig config;
  yaml::Decoder d(budget);
  decodeConfig(d, source->doc->root, &config.Ungrouped);
  if (utils::Error err = d.Finish()) return err;
  // The reading of Ansible's view records the sites the edits splice. The
  // record reads what Ansible refuses too, without sites; an edit of it is
  // refused (see AnsibleRefusal).
  auto view = InventoryOf(source->doc, &source->walk);
  if (view) {
    config.Groups = view->Groups;
    source->view = std::move(view).value();
  } else {
    source->refusal = view.error();
  }
  indexHosts(source->walk, &source->index);
  config.Grouped = groupedHosts(source->walk, source->index, budget);
  config.source = std::move(source);
  return config;
}

utils::Error WriteHosts(const std::string& dir, const tHostsConfig& config, const BeforeWrite& before) {
  const std::string path = utils::JoinPath(dir, kHostsFile);
  const THosts& hosts = config.Ungrouped.Hosts;
  const yaml::Document* read = config.source ? config.source->doc.get() : nullptr;
  if (read == nullptr || read->text.empty()) {
    // A file the tool creates, or an empty one: written whole.
    if (read != nullptr && hosts.empty()) return {};
    yaml::Document out;
    return WriteYaml(oneKey(out, kUngrouped, oneKey(out, kHosts, fullTable(out, hosts))), path, {}, before);
  }
  // The change must read back as the hosts intended, in Ansible's eyes (see
  // ansibleJudge), and the record must still read the inventory's own
  // table; a file that would not is left as it was.
  auto holds = [](const yaml::Document& back) -> utils::Result<bool> {
    if (utils::Error err = CheckHostsTable(back)) return err;
    return true;
  };
  const bool content = read->root != nullptr && !yaml::Decoder::IsNull(read->root);
  if (!content && hosts.empty()) return {};
  const SpliceJudge judge = ansibleJudge(config, {});
  if (!read->spliceable)
    return utils::Error(
        "yaml: hosts.yml не меняется на месте: файл не в UTF-8 или его строки кончаются не на LF и не на "
        "CRLF");
  if (!content) {
    // Comments, "---", an empty document: all of it stays, the hosts
    // follow in the writer's form.
    yaml::Splicer splice(*read, kHostsFile);
    yaml::Document out;
    if (utils::Error err =
            splice.SetRoot(oneKey(out, kUngrouped, oneKey(out, kHosts, fullTable(out, hosts)))))
      return err;
    yaml::Document scratch;
    return WriteSplice(path, kHostsFile, splice.Apply(), splice.Expected(scratch, read->root), holds, judge,
                       before);
  }
  return SpliceHosts(*read, config, [&](bool changed, const std::string& text, const yaml::Node* expected) {
    if (!changed) return utils::Error();
    return WriteSplice(path, kHostsFile, text, expected, holds, judge, before);
  });
}

bool HostNameLess(std::string_view a, std::string_view b) { return yaml::NaturalLess(a, b); }

}  // namespace types
