// What the splices of hosts.yml write and how they refuse: new content in
// the writer's form (a host's fields, a whole table, a key with its value),
// an emptied host table given back as the operator wrote it, and the
// refusal of a site reached through an alias.
#pragma once

#include <string_view>

#include "types/hosts.h"
#include "types/inventory_walk.h"
#include "utils/error.h"
#include "yaml/node.h"
#include "yaml/splice.h"

namespace types {

// Empties the host table at pair hostsPair of group, a group's mapping,
// so that what the operator wrote comes back: the group stays; its "hosts"
// key goes as the tool's where the group holds other keys, and a block
// group that held nothing else goes back to its bare key. In a flow group
// a last "hosts" key goes with its flow table, as the one the tool appends
// (so "{}" comes back); a flow table anywhere else, or a key line with a
// comment, stays as written.
utils::Error EmptyGroupTable(yaml::Splicer& sp, const InventorySites& walker, const yaml::Node* group,
                             size_t hostsPair);

// New content in the writer's form, for whole files and for splices.
yaml::Node* fieldKey(yaml::Document& out, std::string_view key);

yaml::Node* fullHost(yaml::Document& out, const THostProps& p);

// A host holding the given fields only.
yaml::Node* hostFields(yaml::Document& out, const THostProps& p, unsigned fields);

// The last pair of map whose own key is key, or -1.
int lastOwnKey(const yaml::Node* map, std::string_view key);

// The host table in host-name order.
yaml::Node* fullTable(yaml::Document& out, const THosts& hosts);

yaml::Node* oneKey(yaml::Document& out, std::string_view key, yaml::Node* value);

// what names the place in the genitive ("группы \"web\"").
utils::Error aliasRefused(const yaml::Node* n, std::string_view what);
// The refusal of a change at n, a site reached as reach (through an alias
// or a merge key), where what (in the genitive) would change.
utils::Error indirectRefused(const yaml::Node* n, std::string_view what, SiteReach reach);

}  // namespace types
