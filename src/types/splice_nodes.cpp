#include "types/splice_nodes.h"

#include "types/host_record.h"
#include "utils/quote.h"
#include "yaml/edit.h"

namespace types {

// Empties the host table at pair hostsPair of group, a group's mapping,
// so that what the operator wrote comes back: the group stays; its "hosts"
// key goes as the tool's where the group holds other keys, and a block
// group that held nothing else goes back to its bare key. In a flow group
// a last "hosts" key goes with its flow table, as the one the tool appends
// (so "{}" comes back); a flow table anywhere else, or a key line with a
// comment, stays as written.
utils::Error EmptyGroupTable(yaml::Splicer& sp, const InventorySites& walker, const yaml::Node* group,
                             size_t hostsPair) {
  const yaml::Node* table = group->Value(hostsPair);
  if (group->flow && hostsPair + 1 == group->Pairs() && !table->IsAlias() && table->IsMapping() &&
      table->flow)
    return sp.RemovePair(group, hostsPair);
  for (const GroupOccurrence& o : walker.occurrences) {
    if (o.parent->Value(o.pair)->IsAlias() || o.parent->Value(o.pair) != group) continue;
    const yaml::Splicer::Place chain[] = {{o.parent, o.pair}, {group, hostsPair}};
    return sp.EmptyCollection(chain, false, true);
  }
  const yaml::Splicer::Place place[] = {{group, hostsPair}};
  return sp.EmptyCollection(place, true);
}

// New content in the writer's form, for whole files and for splices.
yaml::Node* fieldKey(yaml::Document& out, std::string_view key) {
  return out.NewScalar(std::string(key), yaml::Style::Plain);
}

yaml::Node* fullHost(yaml::Document& out, const THostProps& p) {
  yaml::Node* map = out.NewNode(yaml::Kind::Mapping);
  out.SetChildren(map, {fieldKey(out, FieldVar(p, kFieldHost)), TextNode(out, p.Host),
                        fieldKey(out, FieldVar(p, kFieldPort)), PortNode(out, p.Port),
                        fieldKey(out, FieldVar(p, kFieldUser)), TextNode(out, p.User),
                        fieldKey(out, kInterpreterVar), TextNode(out, p.Interpreter)});
  return map;
}

// A host holding the given fields only.
yaml::Node* hostFields(yaml::Document& out, const THostProps& p, unsigned fields) {
  if (fields == kAllFields) return fullHost(out, p);
  yaml::Node* map = out.NewNode(yaml::Kind::Mapping);
  auto add = [&](std::string_view key, yaml::Node* value) {
    out.AddChild(map, fieldKey(out, key));
    out.AddChild(map, value);
  };
  if (fields & kFieldHost) add(FieldVar(p, kFieldHost), TextNode(out, p.Host));
  if (fields & kFieldPort) add(FieldVar(p, kFieldPort), PortNode(out, p.Port));
  if (fields & kFieldUser) add(FieldVar(p, kFieldUser), TextNode(out, p.User));
  if (fields & kFieldInterpreter) add(kInterpreterVar, TextNode(out, p.Interpreter));
  return map;
}

// The last pair of map whose own key is key, or -1.
int lastOwnKey(const yaml::Node* map, std::string_view key) {
  for (size_t i = map->Pairs(); i-- > 0;) {
    const yaml::Node* k = map->Key(i)->Target();
    if (k->IsScalar() && k->Text() == key) return static_cast<int>(i);
  }
  return -1;
}

// The host table in host-name order.
yaml::Node* fullTable(yaml::Document& out, const THosts& hosts) {
  std::vector<const THosts::value_type*> sorted;
  sorted.reserve(hosts.size());
  for (const auto& entry : hosts) sorted.push_back(&entry);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto* a, const auto* b) { return HostNameLess(a->first, b->first); });
  yaml::Node* map = out.NewNode(yaml::Kind::Mapping);
  out.ReserveChildren(map, 2 * sorted.size());
  for (const auto* entry : sorted) {
    out.AddChild(map, TextNode(out, entry->first));
    out.AddChild(map, fullHost(out, entry->second));
  }
  return map;
}

yaml::Node* oneKey(yaml::Document& out, std::string_view key, yaml::Node* value) {
  yaml::Node* map = out.NewNode(yaml::Kind::Mapping);
  out.SetChildren(map, {fieldKey(out, key), value});
  return map;
}

// what names the place in the genitive ("группы \"web\"").
utils::Error indirectRefused(const yaml::Node* n, std::string_view what, SiteReach reach) {
  if (reach.viaAlias) return aliasRefused(n, what);
  return utils::Error("yaml: line " + std::to_string(n->line) + ": часть " + std::string(what) +
                      " в hosts.yml взята слиянием (<<), и через него файл не меняется: правка изменила бы и "
                      "то место, откуда она взята");
}

utils::Error aliasRefused(const yaml::Node* n, std::string_view what) {
  return utils::Error("yaml: line " + std::to_string(n->line) + ": вместо " + std::string(what) +
                      " в hosts.yml стоит псевдоним (*alias), и через него файл не меняется: правка изменила "
                      "бы и то место, на которое он ссылается");
}

}  // namespace types
