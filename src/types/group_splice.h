// The change of the groups one host is a member of, made by splices of the
// file read.
#pragma once

#include <functional>
#include <string>

#include "types/hosts.h"
#include "types/inventory_walk.h"
#include "utils/error.h"
#include "yaml/node.h"

namespace types {

// What a pass made: whether some groups wait for another pass (an empty
// mapping takes one new entry per pass), the text, and the tree it must
// read as (both last through the call).
using GroupPassDone =
    std::function<utils::Error(bool deferred, const std::string& text, const yaml::Node* expected)>;

// One pass of change over doc; walked, when given, is the walk of doc's
// groups done already.
utils::Error SpliceGroups(const yaml::Document& doc, const TGroupChange& change, const InventorySites* walked,
                          const GroupPassDone& done);

}  // namespace types
