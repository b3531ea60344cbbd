#include "types/hosts.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "types/fields.h"
#include "types/yaml_utils.h"
#include "utils/filesystem.h"
#include "utils/path.h"
#include "yaml/decoder.h"
#include "yaml/edit.h"
#include "yaml/natural_order.h"
#include "yaml/reader.h"
#include "yaml/resolve.h"

namespace types {

struct HostsSource {
  std::shared_ptr<const yaml::Document> doc;
};

namespace {

constexpr std::string_view kHostsFile = "hosts.yml";
constexpr std::string_view kUngrouped = "ungrouped", kHosts = "hosts";
constexpr std::string_view kHost = "ansible_host", kPort = "ansible_port", kUser = "ansible_user",
                           kInterpreter = "ansible_python_interpreter";

void decodeHost(yaml::Decoder& d, const yaml::Node* node, THostProps* out) {
  const yaml::Node* n = d.Visit(node);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectMapping(n, "types.THostProps")) return;
  d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
    std::string_view k = KeyName(key);
    if (k == kHost)
      d.Text(value, &out->Host);
    else if (k == kPort)
      d.Uint16(value, &out->Port);
    else if (k == kUser)
      d.Text(value, &out->User);
    else if (k == kInterpreter)
      d.Text(value, &out->Interpreter);
  });
}

// Calls fn for each host entry of the table (merged entries first, as the
// decoder gives them), passing over entries with a null key.
template <typename Fn>
void forEachHost(yaml::Decoder& d, const yaml::Node* table, Fn fn) {
  d.ForEachPair(table, [&](const yaml::Node* key, const yaml::Node* value) {
    if (yaml::Decoder::IsNull(key)) return;
    std::string name;
    if (!d.KeyText(key, &name)) return;
    fn(std::move(name), key, value);
  });
}

void decodeHosts(yaml::Decoder& d, const yaml::Node* node, THosts* out) {
  const yaml::Node* n = d.Visit(node);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectMapping(n, "types.THosts")) return;
  forEachHost(d, n, [&](std::string name, const yaml::Node*, const yaml::Node* value) {
    THostProps props;
    decodeHost(d, value, &props);
    (*out)[std::move(name)] = props;
  });
}

void decodeUngrouped(yaml::Decoder& d, const yaml::Node* node, tUngrouped* out) {
  const yaml::Node* n = d.Visit(node);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectMapping(n, "types.tUngrouped")) return;
  d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
    if (KeyName(key) == kHosts) decodeHosts(d, value, &out->Hosts);
  });
}

void decodeConfig(yaml::Decoder& d, const yaml::Node* root, tHostsConfig* out) {
  if (root == nullptr) return;
  const yaml::Node* n = d.Visit(root);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectMapping(n, "types.tHostsConfig")) return;
  d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
    if (KeyName(key) == kUngrouped) decodeUngrouped(d, value, &out->Ungrouped);
  });
}

// Writes a host table as the tree of a tHostsConfig, keeping what the tree
// read held outside the model (see WriteHosts). Nodes read that come out
// unchanged are used as they are: the output tree shares them.
class HostsWriter {
 public:
  HostsWriter(yaml::Document& out, const THosts& hosts) : out_(out), hosts_(hosts) {}

  yaml::Node* Root(const yaml::Node* read) {
    if (read == nullptr || yaml::Decoder::IsNull(read)) return fresh();
    const yaml::Node* ungroupedRead = yaml::Lookup(read, kUngrouped);
    const yaml::Node* tableRead = nullptr;
    if (ungroupedRead != nullptr && ungroupedRead->Target()->IsMapping()) {
      tableRead = yaml::Lookup(ungroupedRead->Target(), kHosts);
    }
    bool changed = false;
    yaml::Node* newTable = table(tableRead, &changed);

    yaml::Node* root = yaml::Editable(out_, read, !changed);
    FieldSlot slot = Slot(root, kUngrouped, changed);
    if (!slot.rewrite) return root;
    yaml::Node* ungrouped = ungroupedRead != nullptr && ungroupedRead->Target()->IsMapping()
                                ? yaml::Editable(out_, ungroupedRead, !changed)
                                : out_.NewNode(yaml::Kind::Mapping);
    slot = Slot(ungrouped, kHosts, changed);
    if (slot.rewrite) yaml::SetInOrder(out_, ungrouped, kHosts, newTable, {kHosts});
    yaml::SetInOrder(out_, root, kUngrouped, ungrouped, {kUngrouped});
    return root;
  }

 private:
  static constexpr size_t kWriteBudget = size_t{1} << 40;  // the read was bounded already

  yaml::Node* fresh() {
    bool changed = true;
    yaml::Node* hosts = table(nullptr, &changed);
    yaml::Node* ungrouped = out_.NewNode(yaml::Kind::Mapping);
    yaml::SetInOrder(out_, ungrouped, kHosts, hosts, {kHosts});
    yaml::Node* root = out_.NewNode(yaml::Kind::Mapping);
    yaml::SetInOrder(out_, root, kUngrouped, ungrouped, {kUngrouped});
    return root;
  }

  // The host table: every host of the record in host-name order, each
  // entry rewritten from the entry read where there was one. *changed
  // tells whether the table differs from the one read.
  yaml::Node* table(const yaml::Node* read, bool* changed) {
    struct Entry {
      std::string_view name;
      yaml::Node* key;
      yaml::Node* value;
    };
    std::vector<Entry> entries;
    entries.reserve(hosts_.size());
    std::vector<yaml::Node*> others;  // pairs with a null key: not hosts
    std::unordered_set<std::string_view> done;
    done.reserve(hosts_.size());
    const yaml::Node* source = read != nullptr && read->Target()->IsMapping() ? read->Target() : nullptr;
    size_t namesRead = 0;
    if (source != nullptr) {
      yaml::Decoder d(kWriteBudget);
      // Effective pairs, merges resolved: the table is rebuilt whole, and a
      // later pair of a name overrides an earlier one.
      std::vector<std::pair<const yaml::Node*, const yaml::Node*>> pairs;
      d.ForEachPair(source, [&](const yaml::Node* k, const yaml::Node* v) { pairs.emplace_back(k, v); });
      // Without merges every name occurs once (a repeated key fails the read).
      bool merged = false;
      for (size_t i = 0; i < source->Pairs() && !merged; ++i) {
        const yaml::Node* k = source->Key(i)->Target();
        merged = k->IsScalar() && yaml::Resolve(*k) == yaml::Type::Merge;
      }
      std::unordered_map<std::string, size_t> last;
      for (size_t i = 0; i < pairs.size(); ++i) {
        if (yaml::Decoder::IsNull(pairs[i].first)) {
          others.push_back(const_cast<yaml::Node*>(pairs[i].first));
          others.push_back(const_cast<yaml::Node*>(pairs[i].second));
          continue;
        }
        ++namesRead;
        std::string name;
        if (merged && d.KeyText(pairs[i].first, &name)) last[std::move(name)] = i;
      }
      if (merged) namesRead = last.size();
      for (size_t i = 0; i < pairs.size(); ++i) {
        if (yaml::Decoder::IsNull(pairs[i].first)) continue;
        std::string name;
        if (!d.KeyText(pairs[i].first, &name) || (merged && last[name] != i)) continue;
        auto it = hosts_.find(name);
        if (it == hosts_.end()) {
          *changed = true;  // removed
          continue;
        }
        done.insert(it->first);
        THostProps before;
        decodeHost(d, pairs[i].second, &before);
        if (!(before == it->second)) *changed = true;
        entries.push_back(
            {it->first, key(pairs[i].first, it->first), host(pairs[i].second, before, it->second)});
      }
    }
    if (namesRead != hosts_.size()) *changed = true;
    const size_t kept = entries.size();
    for (auto it = hosts_.begin(); it != hosts_.end(); ++it) {
      if (!done.count(it->first))
        entries.push_back({it->first, TextNode(out_, it->first), fullHost(it->second)});
    }
    // A table the tool wrote is in order already: then only the new hosts
    // need sorting, and merging them in is linear.
    auto less = [](const Entry& a, const Entry& b) { return HostNameLess(a.name, b.name); };
    const auto middle = entries.begin() + static_cast<std::ptrdiff_t>(kept);
    if (std::is_sorted(entries.begin(), middle, less)) {
      std::stable_sort(middle, entries.end(), less);
      std::inplace_merge(entries.begin(), middle, entries.end(), less);
    } else {
      std::stable_sort(entries.begin(), entries.end(), less);
    }
    yaml::Node* map =
        source != nullptr ? yaml::Editable(out_, read, !*changed) : out_.NewNode(yaml::Kind::Mapping);
    map->children.clear();
    map->children.reserve(2 * entries.size() + others.size());
    for (const Entry& e : entries) {
      map->children.push_back(e.key);
      map->children.push_back(e.value);
    }
    map->children.insert(map->children.end(), others.begin(), others.end());
    return map;
  }

  // A host name key in the writer's style, keeping an anchor or an alias.
  yaml::Node* key(const yaml::Node* read, const std::string& name) {
    if (read->IsAlias()) return const_cast<yaml::Node*>(read);
    return TextNode(out_, name, read);
  }

  yaml::Node* fullHost(const THostProps& p) {
    yaml::Node* map = out_.NewNode(yaml::Kind::Mapping);
    setHostFields(map, THostProps(), p, true);
    return map;
  }

  yaml::Node* host(const yaml::Node* read, const THostProps& before, const THostProps& after) {
    if (read->IsAlias() && before == after) return const_cast<yaml::Node*>(read);
    const yaml::Node* target = read->Target();
    if (!target->IsMapping()) {
      // A null host: it gains the fields that were set.
      yaml::Node* map = out_.NewNode(yaml::Kind::Mapping);
      setHostFields(map, before, after, false);
      return map->children.empty() ? const_cast<yaml::Node*>(read) : map;
    }
    // A host that comes out as it was read is used as it is.
    if (!read->IsAlias() && before == after && writtenAsRead(target, after))
      return const_cast<yaml::Node*>(read);
    yaml::Node* map = yaml::Editable(out_, read, before == after);
    setHostFields(map, before, after, false);
    return map;
  }

  // Whether an unchanged host's own model fields are already in the
  // writer's form, so that rewriting them changes nothing.
  static bool writtenAsRead(const yaml::Node* map, const THostProps& p) {
    auto own = [&](std::string_view key) {
      int i = yaml::FindOwnKey(map, key);
      return i < 0 ? nullptr : map->Value(static_cast<size_t>(i));
    };
    auto text = [&](std::string_view key, const std::string& value) {
      const yaml::Node* v = own(key);
      return v == nullptr || v->IsAlias() || KeepsText(v, value);
    };
    const yaml::Node* port = own(kPort);
    return text(kHost, p.Host) && text(kUser, p.User) && text(kInterpreter, p.Interpreter) &&
           (port == nullptr || port->IsAlias() || KeepsPort(port, p.Port));
  }

  // force: a new host, which carries every field.
  void setHostFields(yaml::Node* map, const THostProps& before, const THostProps& after, bool force) {
    static constexpr std::initializer_list<std::string_view> kOrder = {kHost, kPort, kUser, kInterpreter};
    auto text = [&](std::string_view key, const std::string& was, const std::string& now) {
      bool changed = force || was != now;
      FieldSlot slot = Slot(map, key, changed);
      if (slot.rewrite) yaml::SetInOrder(out_, map, key, TextNode(out_, now, Same(slot, changed)), kOrder);
    };
    text(kHost, before.Host, after.Host);
    bool portChanged = force || before.Port != after.Port;
    FieldSlot slot = Slot(map, kPort, portChanged);
    if (slot.rewrite) {
      yaml::SetInOrder(out_, map, kPort, PortNode(out_, after.Port, Same(slot, portChanged)), kOrder);
    }
    text(kUser, before.User, after.User);
    text(kInterpreter, before.Interpreter, after.Interpreter);
  }

  yaml::Document& out_;
  const THosts& hosts_;
};

}  // namespace

utils::Result<tHostsConfig> ReadHosts(const std::string& dir) {
  auto text = utils::ReadStringFile(utils::JoinPath(dir, kHostsFile));
  if (!text) return text.error();
  auto doc = yaml::Parse(*text);
  if (!doc) return doc.error();
  yaml::Decoder d(yaml::Decoder::BudgetFor(**doc));
  tHostsConfig config;
  decodeConfig(d, (*doc)->root, &config);
  if (utils::Error err = d.Finish()) return err;
  config.source = std::make_shared<HostsSource>(HostsSource{std::move(doc).value()});
  return config;
}

utils::Error WriteHosts(const std::string& dir, const tHostsConfig& config) {
  yaml::Document out;
  const yaml::Node* read = nullptr;
  if (config.source) {
    out.KeepAlive(config.source->doc);
    read = config.source->doc->root;
  }
  HostsWriter writer(out, config.Ungrouped.Hosts);
  return WriteYaml(writer.Root(read), utils::JoinPath(dir, kHostsFile),
                   config.source ? std::string_view(config.source->doc->trailing) : std::string_view());
}

bool HostNameLess(std::string_view a, std::string_view b) { return yaml::NaturalLess(a, b); }

}  // namespace types
