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
#include "yaml/splice.h"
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

// New content in the writer's form, for whole files and for splices.
yaml::Node* fieldKey(yaml::Document& out, std::string_view key) {
  return out.NewScalar(std::string(key), yaml::Style::Plain);
}

yaml::Node* fullHost(yaml::Document& out, const THostProps& p) {
  yaml::Node* map = out.NewNode(yaml::Kind::Mapping);
  map->children = {fieldKey(out, kHost),        TextNode(out, p.Host),
                   fieldKey(out, kPort),        PortNode(out, p.Port),
                   fieldKey(out, kUser),        TextNode(out, p.User),
                   fieldKey(out, kInterpreter), TextNode(out, p.Interpreter)};
  return map;
}

// The host table in host-name order.
yaml::Node* fullTable(yaml::Document& out, const THosts& hosts) {
  std::vector<const THosts::value_type*> sorted;
  sorted.reserve(hosts.size());
  for (const auto& entry : hosts) sorted.push_back(&entry);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto* a, const auto* b) { return HostNameLess(a->first, b->first); });
  yaml::Node* map = out.NewNode(yaml::Kind::Mapping);
  map->children.reserve(2 * sorted.size());
  for (const auto* entry : sorted) {
    map->children.push_back(TextNode(out, entry->first));
    map->children.push_back(fullHost(out, entry->second));
  }
  return map;
}

yaml::Node* oneKey(yaml::Document& out, std::string_view key, yaml::Node* value) {
  yaml::Node* map = out.NewNode(yaml::Kind::Mapping);
  map->children = {fieldKey(out, key), value};
  return map;
}

utils::Error aliasRefused(const yaml::Node* n, std::string_view what) {
  return utils::Error("yaml: line " + std::to_string(n->line) + ": " + std::string(what) +
                      " is an alias in hosts.yml and is not changed through it");
}

// The splices that turn the host table read into hosts. Only what differs
// is touched: a removed host's lines go, a new host's lines come in at its
// place, a changed host gets the changed fields replaced or appended.
class HostsSplice {
 public:
  HostsSplice(const yaml::Document& doc, const THosts& hosts) : doc_(doc), hosts_(hosts), sp_(doc) {}

  utils::Error Run() {
    const yaml::Node* root = doc_.root;
    const int u = yaml::FindOwnKey(root, kUngrouped);
    if (u < 0) {
      if (hosts_.empty()) return {};
      return sp_.InsertPair(root, root->Pairs(), fieldKey(out_, kUngrouped),
                            oneKey(out_, kHosts, fullTable(out_, hosts_)));
    }
    const yaml::Node* ungrouped = root->Value(static_cast<size_t>(u));
    if (ungrouped->IsAlias()) return hosts_.empty() ? utils::Error() : aliasRefused(ungrouped, "ungrouped");
    if (yaml::Decoder::IsNull(ungrouped)) {
      if (hosts_.empty()) return {};
      return sp_.SetValue(root, static_cast<size_t>(u), oneKey(out_, kHosts, fullTable(out_, hosts_)));
    }
    const int h = yaml::FindOwnKey(ungrouped, kHosts);
    if (h < 0) {
      if (hosts_.empty()) return {};
      if (ungrouped->Pairs() == 0)
        return sp_.SetValue(root, static_cast<size_t>(u), oneKey(out_, kHosts, fullTable(out_, hosts_)));
      return sp_.InsertPair(ungrouped, ungrouped->Pairs(), fieldKey(out_, kHosts), fullTable(out_, hosts_));
    }
    const yaml::Node* table = ungrouped->Value(static_cast<size_t>(h));
    if (table->IsAlias()) return aliasRefused(table, "the host table");
    if (yaml::Decoder::IsNull(table) || table->Pairs() == 0) {
      if (hosts_.empty()) return {};
      return sp_.SetValue(ungrouped, static_cast<size_t>(h), fullTable(out_, hosts_));
    }
    // A document of nothing but the model keeps "hosts: {}" when its last
    // host goes; in any other the emptied keys go, so that adding a host to
    // an inventory without "ungrouped" and removing it gives back the file.
    const bool modelOnly = root->Pairs() == 1 && ungrouped->Pairs() == 1;
    return editTable(table, [&]() -> utils::Error {
      if (modelOnly) return sp_.EmptyValue(ungrouped, static_cast<size_t>(h));
      if (ungrouped->Pairs() == 1) return sp_.RemovePair(root, static_cast<size_t>(u));
      return sp_.RemovePair(ungrouped, static_cast<size_t>(h));
    });
  }

  bool Changed() const { return !sp_.Empty(); }
  std::string Text() const { return sp_.Apply(); }

 private:
  static constexpr size_t kBudget = size_t{1} << 40;  // the read was bounded already

  template <typename Emptied>
  utils::Error editTable(const yaml::Node* table, Emptied emptied) {
    yaml::Decoder d(kBudget);
    THosts before;
    decodeHosts(d, table, &before);
    struct Own {
      std::string name;
      size_t pair;
    };
    std::vector<Own> own;
    for (size_t i = 0; i < table->Pairs(); ++i) {
      const yaml::Node* key = table->Key(i);
      if (yaml::Decoder::IsNull(key) || KeyName(key) == "<<") continue;
      std::string name;
      if (d.KeyText(key, &name)) own.push_back({std::move(name), i});
    }
    std::vector<size_t> removed;
    for (const Own& o : own) {
      if (!hosts_.count(o.name)) removed.push_back(o.pair);
    }
    for (const auto& entry : before) {
      const std::string& name = entry.first;
      if (hosts_.count(name)) continue;
      if (std::none_of(own.begin(), own.end(), [&](const Own& o) { return o.name == name; }))
        return utils::Error("yaml: host " + name + " comes into hosts.yml by a merge (<<) and is not removed there");
    }
    std::vector<const THosts::value_type*> added;
    for (const auto& entry : hosts_) {
      auto was = before.find(entry.first);
      const Own* mine = nullptr;
      for (const Own& o : own) {
        if (o.name == entry.first) mine = &o;  // the last one: it wins
      }
      if (was == before.end() || mine == nullptr) {
        if (was == before.end() || !(was->second == entry.second)) added.push_back(&entry);
        continue;
      }
      if (!(was->second == entry.second)) {
        if (utils::Error err = updateHost(table, mine->pair, was->second, entry.second)) return err;
      }
    }
    if (removed.size() == table->Pairs() && added.empty()) return emptied();
    for (size_t pair : removed) {
      if (utils::Error err = sp_.RemovePair(table, pair)) return err;
    }
    if (added.empty()) return {};
    std::stable_sort(added.begin(), added.end(),
                     [](const auto* a, const auto* b) { return HostNameLess(a->first, b->first); });
    // The host-name order of a table is kept where the table has it; an
    // operator's own order is never rearranged: new hosts go last then.
    const bool ordered = std::is_sorted(own.begin(), own.end(), [](const Own& a, const Own& b) {
      return HostNameLess(a.name, b.name);
    });
    for (const auto* entry : added) {
      size_t at = table->Pairs();
      if (ordered) {
        auto next = std::find_if(own.begin(), own.end(),
                                 [&](const Own& o) { return HostNameLess(entry->first, o.name); });
        if (next != own.end()) at = next->pair;
      }
      if (utils::Error err =
              sp_.InsertPair(table, at, TextNode(out_, entry->first), fullHost(out_, entry->second)))
        return err;
    }
    return {};
  }

  // The fields that changed, each replaced where it stands or, missing,
  // appended after the host's last key.
  utils::Error updateHost(const yaml::Node* table, size_t pair, const THostProps& was, const THostProps& now) {
    const yaml::Node* host = table->Value(pair);
    if (host->IsAlias()) return aliasRefused(host, "host " + std::string(KeyName(table->Key(pair))));
    if (yaml::Decoder::IsNull(host) || host->Pairs() == 0) return sp_.SetValue(table, pair, fullHost(out_, now));
    struct Field {
      std::string_view key;
      bool changed;
      yaml::Node* value;
    };
    const Field fields[] = {
        {kHost, was.Host != now.Host, TextNode(out_, now.Host)},
        {kPort, was.Port != now.Port, PortNode(out_, now.Port)},
        {kUser, was.User != now.User, TextNode(out_, now.User)},
        {kInterpreter, was.Interpreter != now.Interpreter, TextNode(out_, now.Interpreter)},
    };
    for (const Field& f : fields) {
      if (!f.changed) continue;
      const int at = yaml::FindOwnKey(host, f.key);
      utils::Error err = at >= 0 ? sp_.SetValue(host, static_cast<size_t>(at), f.value)
                                 : sp_.InsertPair(host, host->Pairs(), fieldKey(out_, f.key), f.value);
      if (err) return err;
    }
    return {};
  }

  const yaml::Document& doc_;
  const THosts& hosts_;
  yaml::Splicer sp_;
  yaml::Document out_;  // the new content
};

// Decodes the hosts of a whole text, as ReadHosts does.
utils::Result<THosts> decodeText(std::string text) {
  auto doc = yaml::ParseText(std::move(text));
  if (!doc) return doc.error();
  yaml::Decoder d(yaml::Decoder::BudgetFor(**doc));
  tHostsConfig config;
  decodeConfig(d, (*doc)->root, &config);
  if (utils::Error err = d.Finish()) return err;
  return std::move(config.Ungrouped.Hosts);
}

}  // namespace

utils::Result<tHostsConfig> ReadHosts(const std::string& dir) {
  auto text = utils::ReadStringFile(utils::JoinPath(dir, kHostsFile));
  if (!text) return text.error();
  auto doc = yaml::ParseText(std::move(*text));
  if (!doc) return doc.error();
  yaml::Decoder d(yaml::Decoder::BudgetFor(**doc));
  tHostsConfig config;
  decodeConfig(d, (*doc)->root, &config);
  if (utils::Error err = d.Finish()) return err;
  config.source = std::make_shared<HostsSource>(HostsSource{std::move(doc).value()});
  return config;
}

utils::Error WriteHosts(const std::string& dir, const tHostsConfig& config) {
  const std::string path = utils::JoinPath(dir, kHostsFile);
  const THosts& hosts = config.Ungrouped.Hosts;
  const yaml::Document* read = config.source ? config.source->doc.get() : nullptr;
  if (read == nullptr || read->root == nullptr || yaml::Decoder::IsNull(read->root)) {
    // A file the tool creates, or one without a document: written whole.
    if (read != nullptr && hosts.empty()) return {};
    yaml::Document out;
    return WriteYaml(oneKey(out, kUngrouped, oneKey(out, kHosts, fullTable(out, hosts))), path,
                     read ? std::string_view(read->trailing) : std::string_view());
  }
  if (!read->spliceable) return utils::Error("yaml: hosts.yml is not UTF-8 and is not changed in place");
  HostsSplice splice(*read, hosts);
  if (utils::Error err = splice.Run()) return err;
  if (!splice.Changed()) return {};
  std::string text = splice.Text();
  // The change must read back as exactly the hosts intended; a file that
  // would not is left as it was.
  auto check = decodeText(text);
  if (!check || *check != hosts) {
    return utils::Error("yaml: the change of hosts.yml does not read back as intended" +
                        (check ? std::string() : " (" + check.error().message() + ")") +
                        "; the file is left as it was");
  }
  return utils::WriteStringFile(path, text);
}

bool HostNameLess(std::string_view a, std::string_view b) { return yaml::NaturalLess(a, b); }

}  // namespace types
