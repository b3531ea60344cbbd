#include "types/playbook.h"

#include <algorithm>
#include <optional>

#include "types/fields.h"
#include "types/yaml_utils.h"
#include "utils/filesystem.h"
#include "utils/path.h"
#include "yaml/decoder.h"
#include "yaml/edit.h"
#include "yaml/reader.h"
#include "yaml/splice.h"

namespace types {

struct PlaybookSource {
  std::shared_ptr<const yaml::Document> doc;
};

namespace {

constexpr std::string_view kPlaybookFile = "playbook.yml";
constexpr std::string_view kHosts = "hosts", kGatherFacts = "gather_facts", kPreTasks = "pre_tasks",
                           kRoles = "roles", kName = "name", kIncludeVars = "include_vars";
constexpr std::initializer_list<std::string_view> kPlayOrder = {kHosts, kGatherFacts, kPreTasks, kRoles};
constexpr std::initializer_list<std::string_view> kTaskOrder = {kName, kIncludeVars};

// A play with no sources attached, for comparisons.
bool samePlay(const Playbook& a, const Playbook& b) {
  return a.Hosts == b.Hosts && a.GatherFacts == b.GatherFacts && a.PreTasks == b.PreTasks &&
         a.Roles == b.Roles;
}

void decodeTask(yaml::Decoder& d, const yaml::Node* n, Task* out) {
  if (!d.ExpectMapping(n, "types.Task")) return;
  d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
    std::string_view k = KeyName(key);
    if (k == kName)
      d.Text(value, &out->Name);
    else if (k == kIncludeVars)
      d.Text(value, &out->IncludeVars);
  });
}

// The tasks of a pre_tasks value, and the nodes they were read from.
void decodeTasks(yaml::Decoder& d, const yaml::Node* node, std::vector<Task>* out,
                 std::vector<const yaml::Node*>* nodes = nullptr) {
  const yaml::Node* n = d.Visit(node);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectSequence(n, "[]types.Task")) return;
  for (const yaml::Node* child : n->Children()) {
    const yaml::Node* item = d.Visit(child);
    if (item == nullptr) return;
    if (yaml::Decoder::IsNull(item)) continue;
    Task task;
    decodeTask(d, item, &task);
    out->push_back(std::move(task));
    if (nodes) nodes->push_back(child);
  }
}

// The name of a role entry: a text, or a mapping that names the role under
// "role" (Ansible's own key) or, failing that, "name". Any other entry is
// the type problem of a text that is not one.
std::string roleName(yaml::Decoder& d, const yaml::Node* item) {
  std::string role;
  const yaml::Node* n = item->Target();
  if (!n->IsMapping()) {
    d.Text(item, &role);
    return role;
  }
  const yaml::Node* byRole = nullptr;
  const yaml::Node* byName = nullptr;
  d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
    const std::string_view k = KeyName(key);
    if (k == "role") byRole = value;
    if (k == kName) byName = value;
  });
  const yaml::Node* named = byRole != nullptr ? byRole : byName;
  if (named == nullptr || !named->Target()->IsScalar() || yaml::Decoder::IsNull(named)) {
    d.TypeError(item, "string");
    return role;
  }
  d.Text(named, &role);
  return role;
}

// Whether a playbook entry imports another playbook instead of being a play.
bool isImport(const yaml::Node* entry) {
  const yaml::Node* n = entry->Target();
  if (!n->IsMapping()) return false;
  for (size_t i = 0; i < n->Pairs(); ++i) {
    const std::string_view k = KeyName(n->Key(i));
    if (k == "import_playbook" || k == "ansible.builtin.import_playbook" || k == "include") return true;
  }
  return false;
}

void decodeRoles(yaml::Decoder& d, const yaml::Node* node, std::vector<std::string>* out) {
  const yaml::Node* n = d.Visit(node);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectSequence(n, "[]string")) return;
  out->reserve(out->size() + n->Children().size());
  d.ForEachItem(n, [&](const yaml::Node* item) { out->push_back(roleName(d, item)); });
}

void decodePlay(yaml::Decoder& d, const yaml::Node* n, Playbook* out) {
  if (!d.ExpectMapping(n, "types.Playbook")) return;
  d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
    std::string_view k = KeyName(key);
    if (k == kHosts)
      d.Text(value, &out->Hosts);
    else if (k == kGatherFacts)
      d.Bool(value, &out->GatherFacts);
    else if (k == kPreTasks)
      decodeTasks(d, value, &out->PreTasks);
    else if (k == kRoles)
      decodeRoles(d, value, &out->Roles);
  });
}

// Index of the first play among the children of the root sequence: the
// first element that is not null. -1 when there is none.
int firstPlayIndex(const yaml::Node* root) {
  for (size_t i = 0; i < root->Children().size(); ++i) {
    if (!yaml::Decoder::IsNull(root->Children()[i]) && !isImport(root->Children()[i]))
      return static_cast<int>(i);
  }
  return -1;
}

// New content in the writer's form, for whole files and for splices.
yaml::Node* plainKey(yaml::Document& out, std::string_view key) {
  return out.NewScalar(std::string(key), yaml::Style::Plain);
}

yaml::Node* taskNode(yaml::Document& out, const Task& t) {
  yaml::Node* map = out.NewNode(yaml::Kind::Mapping);
  out.SetChildren(map, {plainKey(out, kName), TextNode(out, t.Name), plainKey(out, kIncludeVars),
                        TextNode(out, t.IncludeVars)});
  return map;
}

yaml::Node* tasksNode(yaml::Document& out, const std::vector<Task>& tasks) {
  yaml::Node* seq = out.NewNode(yaml::Kind::Sequence);
  for (const Task& t : tasks) out.AddChild(seq, taskNode(out, t));
  return seq;
}

yaml::Node* rolesNode(yaml::Document& out, const std::vector<std::string>& roles) {
  yaml::Node* seq = out.NewNode(yaml::Kind::Sequence);
  out.ReserveChildren(seq, roles.size());
  for (const std::string& r : roles) out.AddChild(seq, TextNode(out, r));
  return seq;
}

yaml::Node* fullPlay(yaml::Document& out, const Playbook& p) {
  yaml::Node* map = out.NewNode(yaml::Kind::Mapping);
  out.SetChildren(map, {plainKey(out, kHosts), TextNode(out, p.Hosts), plainKey(out, kGatherFacts),
                        BoolNode(out, p.GatherFacts), plainKey(out, kPreTasks), tasksNode(out, p.PreTasks),
                        plainKey(out, kRoles), rolesNode(out, p.Roles)});
  return map;
}

bool isModelKey(std::string_view k, std::initializer_list<std::string_view> keys) {
  return std::find(keys.begin(), keys.end(), k) != keys.end();
}

// Whether a playbook holds nothing but the model: one play of the four
// keys, tasks of their two. Such a file keeps "roles: []" when its last
// role goes.
bool modelOnly(const yaml::Node* root, const yaml::Node* play) {
  if (root->Children().size() != 1) return false;
  for (size_t i = 0; i < play->Pairs(); ++i) {
    const std::string_view k = KeyName(play->Key(i));
    if (!isModelKey(k, kPlayOrder)) return false;
    if (k != kPreTasks) continue;
    const yaml::Node* tasks = play->Value(i)->Target();
    if (!tasks->IsSequence()) continue;
    for (const yaml::Node* t : tasks->Children()) {
      const yaml::Node* task = t->Target();
      if (!task->IsMapping()) continue;
      for (size_t j = 0; j < task->Pairs(); ++j) {
        if (!isModelKey(KeyName(task->Key(j)), kTaskOrder)) return false;
      }
    }
  }
  return true;
}

// The places of names left out when want is names with some entries taken
// out, the others in their order; none when want is not such a list. Each
// wanted name takes the first entry still free that equals it, so when all
// entries of one name go, those are exactly the ones left out.
std::optional<std::vector<size_t>> itemsLeftOut(const std::vector<std::string>& names,
                                                const std::vector<std::string>& want) {
  std::vector<size_t> out;
  size_t w = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (w < want.size() && names[i] == want[w]) {
      ++w;
    } else {
      out.push_back(i);
    }
  }
  if (w != want.size()) return std::nullopt;
  return out;
}

// The splices that turn the first play read into the play given: a field
// that changed is replaced where it stands (appended at the end of the play
// when the play has no own key for it); roles removed lose their items,
// new roles come in after the items they follow.
class PlaySplice {
 public:
  PlaySplice(const yaml::Document& doc, const Playbook& play)
      : doc_(doc), after_(play), sp_(doc, kPlaybookFile) {}

  utils::Error Run() {
    const yaml::Node* root = doc_.root;
    const int first = firstPlayIndex(root);
    const yaml::Node* play = root->Children()[static_cast<size_t>(first)];
    if (play->IsAlias())
      return utils::Error("yaml: line " + std::to_string(play->line) +
                          ": the play is an alias in playbook.yml and is not changed through it");
    yaml::Decoder d(kBudget);
    Playbook before;
    decodePlay(d, play, &before);
    if (before.Hosts != after_.Hosts) {
      if (utils::Error err = set(play, kHosts, TextNode(out_, after_.Hosts))) return err;
    }
    if (before.GatherFacts != after_.GatherFacts) {
      if (utils::Error err = set(play, kGatherFacts, BoolNode(out_, after_.GatherFacts))) return err;
    }
    if (before.PreTasks != after_.PreTasks) {
      if (utils::Error err = set(play, kPreTasks, tasksNode(out_, after_.PreTasks))) return err;
    }
    if (before.Roles != after_.Roles) return roles(root, play);
    return {};
  }

  bool Changed() const { return !sp_.Empty(); }
  std::string Text() const { return sp_.Apply(); }
  // The tree the text must read as.
  const yaml::Node* Expected(yaml::Document& scratch) const { return sp_.Expected(scratch, doc_.root); }

 private:
  static constexpr size_t kBudget = size_t{1} << 40;  // the read was bounded already

  utils::Error set(const yaml::Node* play, std::string_view key, yaml::Node* value) {
    const int at = yaml::FindOwnKey(play, key);
    if (at >= 0) return sp_.SetValue(play, static_cast<size_t>(at), value);
    // An empty play ("- {}") gets the key as the writer writes it.
    return sp_.InsertPair(play, play->Pairs(), plainKey(out_, key), value);
  }

  utils::Error roles(const yaml::Node* root, const yaml::Node* play) {
    const int k = yaml::FindOwnKey(play, kRoles);
    if (k < 0) return set(play, kRoles, rolesNode(out_, after_.Roles));
    const yaml::Node* list = play->Value(static_cast<size_t>(k));
    if (list->IsAlias())
      return utils::Error("yaml: line " + std::to_string(list->line) +
                          ": the role list is an alias in playbook.yml and is not changed through it");
    if (!list->IsSequence() || list->Children().empty())
      return set(play, kRoles, rolesNode(out_, after_.Roles));
    // The items that name roles, with their places in the list.
    yaml::Decoder d(kBudget);
    std::vector<size_t> items;
    std::vector<std::string> names;
    for (size_t i = 0; i < list->Children().size(); ++i) {
      const yaml::Node* item = list->Children()[i];
      if (yaml::Decoder::IsNull(item)) continue;
      items.push_back(i);
      names.push_back(roleName(d, item));
    }
    const std::vector<std::string>& want = after_.Roles;
    // Roles taken out, the rest kept in order: exactly the items that name
    // them go, wherever they stand, and every other item stays as written.
    if (!want.empty() && want.size() < names.size()) {
      if (auto gone = itemsLeftOut(names, want)) {
        for (size_t i : *gone) {
          if (utils::Error err = sp_.RemoveItem(list, items[i])) return err;
        }
        return {};
      }
    }
    // What lies between the common beginning and the common end of the two
    // lists changes: appending or removing one role touches one item.
    size_t prefix = 0;
    while (prefix < names.size() && prefix < want.size() && names[prefix] == want[prefix]) ++prefix;
    size_t suffix = 0;
    while (suffix < names.size() - prefix && suffix < want.size() - prefix &&
           names[names.size() - 1 - suffix] == want[want.size() - 1 - suffix])
      ++suffix;
    const size_t removedCount = names.size() - prefix - suffix;
    if (want.empty() && removedCount == list->Children().size()) {
      const yaml::Splicer::Place place[] = {{play, static_cast<size_t>(k)}};
      return sp_.EmptyCollection(place, modelOnly(root, play));
    }
    for (size_t i = prefix; i < names.size() - suffix; ++i) {
      if (utils::Error err = sp_.RemoveItem(list, items[i])) return err;
    }
    const size_t at = prefix < names.size() ? items[prefix] : list->Children().size();
    for (size_t i = prefix; i < want.size() - suffix; ++i) {
      if (utils::Error err = sp_.InsertItem(list, at, TextNode(out_, want[i]))) return err;
    }
    return {};
  }

  const yaml::Document& doc_;
  const Playbook& after_;
  yaml::Splicer sp_;
  yaml::Document out_;  // the new content
};

// The plays of a document: its entries that are plays, imports passed over.
utils::Result<std::vector<Playbook>> decodePlays(const yaml::Document& doc) {
  yaml::Decoder d(yaml::Decoder::BudgetFor(doc));
  std::vector<Playbook> plays;
  const yaml::Node* root = doc.root ? d.Visit(doc.root) : nullptr;
  if (root != nullptr && !yaml::Decoder::IsNull(root) && d.ExpectSequence(root, "[]types.Playbook")) {
    d.ForEachItem(root, [&](const yaml::Node* item) {
      if (isImport(item)) return;
      Playbook play;
      decodePlay(d, item, &play);
      plays.push_back(std::move(play));
    });
  }
  if (utils::Error err = d.Finish()) return err;
  return plays;
}

}  // namespace

utils::Result<Playbook> ReadPlaybook(const std::string& dir) {
  auto doc = yaml::ParseFile(utils::JoinPath(dir, kPlaybookFile));
  if (!doc) return doc.error();
  auto decoded = decodePlays(**doc);
  if (!decoded) return decoded.error();
  std::vector<Playbook>& plays = *decoded;
  if (plays.empty()) return utils::Error("в playbook.yml нет ни одного плея");
  Playbook first = std::move(plays.front());
  first.source = std::make_shared<PlaybookSource>(PlaybookSource{std::move(doc).value()});
  return first;
}

utils::Result<PlaybookChange> PreparePlaybook(const std::string& dir, const Playbook& play) {
  const std::string path = utils::JoinPath(dir, kPlaybookFile);
  const yaml::Document* read = play.source ? play.source->doc.get() : nullptr;
  if (read == nullptr || read->root == nullptr || !read->root->IsSequence() ||
      firstPlayIndex(read->root) < 0) {
    // A file the tool creates: written whole.
    std::string trailing = read ? read->trailing : std::string();
    return PlaybookChange{[path, play, trailing] {
      yaml::Document out;
      yaml::Node* root = out.NewNode(yaml::Kind::Sequence);
      out.AddChild(root, fullPlay(out, play));
      return WriteYaml(root, path, trailing);
    }};
  }
  if (!read->spliceable)
    return utils::Error(
        "yaml: playbook.yml is not changed in place: it is not UTF-8 with LF or CRLF line ends");
  PlaySplice splice(*read, play);
  if (utils::Error err = splice.Run()) return err;
  if (!splice.Changed()) return PlaybookChange{};
  std::string text = splice.Text();
  yaml::Document scratch;
  // The change must read back as exactly the play intended; a file that
  // would not is left as it was.
  if (utils::Error err = CheckSplice(kPlaybookFile, text, splice.Expected(scratch),
                                     [&](const yaml::Document& back) -> utils::Result<bool> {
                                       auto check = decodePlays(back);
                                       if (!check) return check.error();
                                       return !check->empty() && samePlay(check->front(), play);
                                     })) {
    return err;
  }
  return PlaybookChange{[path, text = std::move(text)] { return utils::WriteStringFile(path, text); }};
}

utils::Error WritePlaybook(const std::string& dir, const Playbook& play) {
  auto change = PreparePlaybook(dir, play);
  if (!change) return change.error();
  return change->Write();
}

std::vector<OtherPlay> OtherPlays(const Playbook& play) {
  std::vector<OtherPlay> plays;
  const yaml::Document* read = play.source ? play.source->doc.get() : nullptr;
  if (read == nullptr || read->root == nullptr || !read->root->IsSequence()) return plays;
  const int first = firstPlayIndex(read->root);
  if (first < 0) return plays;
  // The read decoded every play already; what it did not look at (a name
  // that is no text) is passed over.
  yaml::Decoder d(yaml::Decoder::BudgetFor(*read));
  size_t number = 1;
  const auto& entries = read->root->Children();
  for (size_t i = static_cast<size_t>(first) + 1; i < entries.size(); ++i) {
    if (yaml::Decoder::IsNull(entries[i]) || isImport(entries[i])) continue;
    const yaml::Node* n = d.Visit(entries[i]);
    if (n == nullptr) break;
    OtherPlay other;
    other.Number = ++number;
    if (n->IsMapping()) {
      d.ForEachPair(n, [&](const yaml::Node* key, const yaml::Node* value) {
        const std::string_view k = KeyName(key);
        if (k == kName && d.Visit(value) != nullptr && d.Visit(value)->IsScalar())
          d.Text(value, &other.Name);
        else if (k == kHosts && d.Visit(value) != nullptr && d.Visit(value)->IsScalar())
          d.Text(value, &other.Hosts);
        else if (k == kRoles)
          decodeRoles(d, value, &other.Roles);
      });
    }
    plays.push_back(std::move(other));
  }
  return plays;
}

utils::Result<std::vector<std::string>> ReadRoleDependencies(const std::string& path) {
  auto doc = yaml::ParseFile(path);
  if (!doc) return doc.error();
  std::vector<std::string> deps;
  yaml::Decoder d(yaml::Decoder::BudgetFor(**doc));
  const yaml::Node* root = (*doc)->root ? d.Visit((*doc)->root) : nullptr;
  if (root != nullptr && !yaml::Decoder::IsNull(root) && d.ExpectMapping(root, "meta")) {
    d.ForEachPair(root, [&](const yaml::Node* key, const yaml::Node* value) {
      if (KeyName(key) == "dependencies") decodeRoles(d, value, &deps);
    });
  }
  if (utils::Error err = d.Finish()) return err;
  return deps;
}

}  // namespace types
