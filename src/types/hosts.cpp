#include "types/hosts.h"

#include <algorithm>
#include <map>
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

namespace types {

struct HostsSource {
  std::shared_ptr<const yaml::Document> doc;
};

namespace {

constexpr std::string_view kHostsFile = "hosts.yml";
constexpr std::string_view kUngrouped = "ungrouped", kHosts = "hosts";
constexpr std::string_view kHost = "ansible_host", kPort = "ansible_port", kUser = "ansible_user",
                           kInterpreter = "ansible_python_interpreter";

std::string_view keyOf(const yaml::Node* key) {
  const yaml::Node* k = key->Target();
  return k->IsScalar() ? std::string_view(k->value) : std::string_view();
}

void decodeHost(yaml::Decoder& d, const yaml::Node* node, THostProps* out) {
  const yaml::Node* n = d.Visit(node);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectMapping(n, "types.THostProps")) return;
  d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
    std::string_view k = keyOf(key);
    if (k == kHost) d.Text(value, &out->Host);
    else if (k == kPort) d.Uint16(value, &out->Port);
    else if (k == kUser) d.Text(value, &out->User);
    else if (k == kInterpreter) d.Text(value, &out->Interpreter);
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
    if (keyOf(key) == kHosts) decodeHosts(d, value, &out->Hosts);
  });
}

void decodeConfig(yaml::Decoder& d, const yaml::Node* root, tHostsConfig* out) {
  if (root == nullptr) return;
  const yaml::Node* n = d.Visit(root);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectMapping(n, "types.tHostsConfig")) return;
  d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
    if (keyOf(key) == kUngrouped) decodeUngrouped(d, value, &out->Ungrouped);
  });
}

// Writes a host table as the tree of a tHostsConfig, keeping what the tree
// read held outside the model (see WriteHosts).
class HostsWriter {
 public:
  HostsWriter(yaml::Document& out, const THosts& hosts) : out_(out), hosts_(hosts) {}

  yaml::Node* Root(const yaml::Node* read) {
    if (read == nullptr || yaml::Decoder::IsNull(read)) return fresh();
    tHostsConfig readConfig;
    yaml::Decoder decoder(kWriteBudget);
    decodeConfig(decoder, read, &readConfig);
    const bool changed = readConfig.Ungrouped.Hosts != hosts_;

    yaml::Node* root = yaml::Editable(out_, read, !changed);
    auto slot = Slot(root, kUngrouped, changed);
    if (!slot.rewrite) return root;
    const yaml::Node* ungroupedRead = slot.current ? slot.current : yaml::Lookup(read->Target(), kUngrouped);
    yaml::SetInOrder(out_, root, kUngrouped, ungrouped(ungroupedRead, changed), {kUngrouped});
    return root;
  }

 private:
  static constexpr size_t kWriteBudget = 1u << 30;

  yaml::Node* fresh() {
    yaml::Node* root = out_.NewNode(yaml::Kind::Mapping);
    yaml::SetInOrder(out_, root, kUngrouped, ungrouped(nullptr, true), {kUngrouped});
    return root;
  }

  yaml::Node* ungrouped(const yaml::Node* read, bool changed) {
    yaml::Node* map = read && read->Target()->IsMapping() ? yaml::Editable(out_, read, !changed)
                                                           : out_.NewNode(yaml::Kind::Mapping);
    auto slot = Slot(map, kHosts, changed);
    if (!slot.rewrite) return map;
    const yaml::Node* tableRead = nullptr;
    if (read && read->Target()->IsMapping()) {
      tableRead = slot.current ? slot.current : yaml::Lookup(read->Target(), kHosts);
    }
    yaml::SetInOrder(out_, map, kHosts, table(tableRead, changed), {kHosts});
    return map;
  }

  // The host table: every host of the record in host-name order, each
  // entry rewritten from the entry read where there was one.
  yaml::Node* table(const yaml::Node* read, bool changed) {
    struct Entry {
      std::string_view name;
      yaml::Node* key;
      yaml::Node* value;
    };
    std::vector<Entry> entries;
    std::vector<yaml::Node*> others;  // pairs with a null key: not hosts
    std::unordered_set<std::string_view> done;
    yaml::Node* map;
    if (read && read->Target()->IsMapping()) {
      map = yaml::Editable(out_, read, !changed);
      map->children.clear();
      yaml::Decoder d(kWriteBudget);
      const yaml::Node* source = read->Target();
      // Effective pairs, merges resolved: the table is rebuilt whole.
      std::vector<std::pair<const yaml::Node*, const yaml::Node*>> pairs;
      d.ForEachPair(source, [&](const yaml::Node* k, const yaml::Node* v) { pairs.emplace_back(k, v); });
      std::map<std::string, size_t> last;  // a later pair of a name overrides
      for (size_t i = 0; i < pairs.size(); ++i) {
        if (yaml::Decoder::IsNull(pairs[i].first)) {
          others.push_back(const_cast<yaml::Node*>(pairs[i].first));
          others.push_back(const_cast<yaml::Node*>(pairs[i].second));
          continue;
        }
        std::string name;
        if (d.KeyText(pairs[i].first, &name)) last[name] = i;
      }
      for (auto& [name, i] : last) {
        auto it = hosts_.find(name);
        if (it == hosts_.end()) continue;  // removed
        done.insert(it->first);
        THostProps before;
        decodeHost(d, pairs[i].second, &before);
        entries.push_back({it->first, key(pairs[i].first, it->first),
                           host(pairs[i].second, before, it->second)});
      }
    } else {
      map = out_.NewNode(yaml::Kind::Mapping);
    }
    for (auto it = hosts_.begin(); it != hosts_.end(); ++it) {
      if (!done.count(it->first)) entries.push_back({it->first, TextNode(out_, it->first), fullHost(it->second)});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return yaml::NaturalLess(a.name, b.name); });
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
    yaml::Node* map =
        target->IsMapping() ? yaml::Editable(out_, read, before == after) : out_.NewNode(yaml::Kind::Mapping);
    setHostFields(map, before, after, false);
    return map;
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
  return WriteYaml(writer.Root(read), utils::JoinPath(dir, kHostsFile));
}

}  // namespace types
