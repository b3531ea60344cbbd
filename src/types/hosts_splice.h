// The change of hosts.yml's host tables to a record's: only what differs is
// touched.
#pragma once

#include <functional>
#include <string>

#include "types/hosts.h"
#include "utils/error.h"
#include "yaml/node.h"

namespace types {

// What a splice made: whether anything changed, the text, and the tree it
// must read as (both last through the call they are passed to).
using SpliceDone =
    std::function<utils::Error(bool changed, const std::string& text, const yaml::Node* expected)>;

// Splices config's host tables into doc, the document config was read from
// (or a text made from it), and hands the result to done.
utils::Error SpliceHosts(const yaml::Document& doc, const tHostsConfig& config, const SpliceDone& done);

}  // namespace types
