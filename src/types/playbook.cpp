#include "types/playbook.h"

#include "types/fields.h"
#include "types/yaml_utils.h"
#include "utils/filesystem.h"
#include "utils/path.h"
#include "yaml/decoder.h"
#include "yaml/edit.h"
#include "yaml/reader.h"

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
  for (const yaml::Node* child : n->children) {
    const yaml::Node* item = d.Visit(child);
    if (item == nullptr) return;
    if (yaml::Decoder::IsNull(item)) continue;
    Task task;
    decodeTask(d, item, &task);
    out->push_back(std::move(task));
    if (nodes) nodes->push_back(child);
  }
}

void decodeRoles(yaml::Decoder& d, const yaml::Node* node, std::vector<std::string>* out) {
  const yaml::Node* n = d.Visit(node);
  if (n == nullptr || yaml::Decoder::IsNull(n) || !d.ExpectSequence(n, "[]string")) return;
  out->reserve(out->size() + n->children.size());
  d.ForEachItem(n, [&](const yaml::Node* item) {
    std::string role;
    d.Text(item, &role);
    out->push_back(std::move(role));
  });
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
  for (size_t i = 0; i < root->children.size(); ++i) {
    if (!yaml::Decoder::IsNull(root->children[i])) return static_cast<int>(i);
  }
  return -1;
}

// Builds the tree of a play, keeping what the tree read held outside the
// model (see WritePlaybook).
class PlayWriter {
 public:
  explicit PlayWriter(yaml::Document& out) : out_(out) {}

  yaml::Node* Root(const yaml::Node* read, const Playbook& play) {
    if (read != nullptr && read->IsSequence()) {
      int first = firstPlayIndex(read);
      if (first >= 0) {
        yaml::Node* root = out_.Copy(*read);
        const yaml::Node* playRead = read->children[static_cast<size_t>(first)];
        root->children[static_cast<size_t>(first)] = this->play(playRead, play);
        return root;
      }
    }
    yaml::Node* root = out_.NewNode(yaml::Kind::Sequence);
    root->children.push_back(fullPlay(play));
    return root;
  }

 private:
  static constexpr size_t kWriteBudget = 1u << 30;

  yaml::Node* fullPlay(const Playbook& p) {
    yaml::Node* map = out_.NewNode(yaml::Kind::Mapping);
    setPlayFields(map, nullptr, Playbook(), p, true);
    return map;
  }

  yaml::Node* play(const yaml::Node* read, const Playbook& after) {
    yaml::Decoder d(kWriteBudget);
    Playbook before;
    decodePlay(d, read->Target(), &before);
    if (read->IsAlias() && samePlay(before, after)) return const_cast<yaml::Node*>(read);
    yaml::Node* map = yaml::Editable(out_, read, samePlay(before, after));
    setPlayFields(map, read->Target(), before, after, false);
    return map;
  }

  void setPlayFields(yaml::Node* map, const yaml::Node* read, const Playbook& before, const Playbook& after,
                     bool force) {
    bool changed = force || before.Hosts != after.Hosts;
    FieldSlot slot = Slot(map, kHosts, changed);
    if (slot.rewrite) {
      yaml::SetInOrder(out_, map, kHosts, TextNode(out_, after.Hosts, Same(slot, changed)), kPlayOrder);
    }

    changed = force || before.GatherFacts != after.GatherFacts;
    slot = Slot(map, kGatherFacts, changed);
    if (slot.rewrite) {
      yaml::SetInOrder(out_, map, kGatherFacts, BoolNode(out_, after.GatherFacts, Same(slot, changed)),
                       kPlayOrder);
    }

    changed = force || before.PreTasks != after.PreTasks;
    slot = Slot(map, kPreTasks, changed);
    if (slot.rewrite) {
      const yaml::Node* tasksRead =
          slot.current ? slot.current : (read ? yaml::Lookup(read, kPreTasks) : nullptr);
      yaml::SetInOrder(out_, map, kPreTasks, tasks(tasksRead, after.PreTasks, Same(slot, changed)),
                       kPlayOrder);
    }

    changed = force || before.Roles != after.Roles;
    slot = Slot(map, kRoles, changed);
    if (slot.rewrite) {
      const yaml::Node* rolesRead =
          slot.current ? slot.current : (read ? yaml::Lookup(read, kRoles) : nullptr);
      yaml::SetInOrder(out_, map, kRoles, roles(rolesRead, after.Roles, Same(slot, changed)), kPlayOrder);
    }
  }

  // Task i of the new list is rewritten from the i-th task read, so that
  // keys outside the model (tags, when, ...) stay with their task.
  yaml::Node* tasks(const yaml::Node* read, const std::vector<Task>& after, const yaml::Node* same) {
    std::vector<Task> before;
    std::vector<const yaml::Node*> nodes;
    if (read) {
      yaml::Decoder d(kWriteBudget);
      decodeTasks(d, read, &before, &nodes);
    }
    yaml::Node* seq = SequenceNode(out_, same);
    for (size_t i = 0; i < after.size(); ++i) {
      if (i < nodes.size()) {
        seq->children.push_back(task(nodes[i], before[i], after[i]));
      } else {
        yaml::Node* map = out_.NewNode(yaml::Kind::Mapping);
        setTaskFields(map, Task(), after[i], true);
        seq->children.push_back(map);
      }
    }
    return seq;
  }

  yaml::Node* task(const yaml::Node* read, const Task& before, const Task& after) {
    if (read->IsAlias() && before == after) return const_cast<yaml::Node*>(read);
    yaml::Node* map = yaml::Editable(out_, read, before == after);
    setTaskFields(map, before, after, false);
    return map;
  }

  void setTaskFields(yaml::Node* map, const Task& before, const Task& after, bool force) {
    auto text = [&](std::string_view key, const std::string& was, const std::string& now) {
      bool changed = force || was != now;
      FieldSlot slot = Slot(map, key, changed);
      if (slot.rewrite)
        yaml::SetInOrder(out_, map, key, TextNode(out_, now, Same(slot, changed)), kTaskOrder);
    };
    text(kName, before.Name, after.Name);
    text(kIncludeVars, before.IncludeVars, after.IncludeVars);
  }

  // Each role keeps the anchor or alias of an element read with its name.
  yaml::Node* roles(const yaml::Node* read, const std::vector<std::string>& after, const yaml::Node* same) {
    std::vector<const yaml::Node*> items;
    std::vector<std::string> names;
    if (read) {
      yaml::Decoder d(kWriteBudget);
      const yaml::Node* n = d.Visit(read);
      if (n && n->IsSequence()) {
        for (const yaml::Node* child : n->children) {
          if (yaml::Decoder::IsNull(child)) continue;
          std::string name;
          d.Text(child, &name);
          items.push_back(child);
          names.push_back(std::move(name));
        }
      }
    }
    std::vector<bool> used(items.size(), false);
    yaml::Node* seq = SequenceNode(out_, same);
    for (const std::string& role : after) {
      yaml::Node* node = nullptr;
      for (size_t i = 0; i < items.size() && node == nullptr; ++i) {
        if (used[i] || names[i] != role) continue;
        used[i] = true;
        node = items[i]->IsAlias() ? const_cast<yaml::Node*>(items[i]) : TextNode(out_, role, items[i]);
      }
      seq->children.push_back(node ? node : TextNode(out_, role));
    }
    return seq;
  }

  yaml::Document& out_;
};

}  // namespace

utils::Result<Playbook> ReadPlaybook(const std::string& dir) {
  auto text = utils::ReadStringFile(utils::JoinPath(dir, kPlaybookFile));
  if (!text) return text.error();
  auto doc = yaml::Parse(*text);
  if (!doc) return doc.error();
  yaml::Decoder d(yaml::Decoder::BudgetFor(**doc));
  std::vector<Playbook> plays;
  const yaml::Node* root = (*doc)->root ? d.Visit((*doc)->root) : nullptr;
  if (root != nullptr && !yaml::Decoder::IsNull(root) && d.ExpectSequence(root, "[]types.Playbook")) {
    d.ForEachItem(root, [&](const yaml::Node* item) {
      Playbook play;
      decodePlay(d, item, &play);
      plays.push_back(std::move(play));
    });
  }
  if (utils::Error err = d.Finish()) return err;
  if (plays.empty()) return utils::Error("в playbook.yml нет ни одного плея");
  Playbook first = std::move(plays.front());
  first.source = std::make_shared<PlaybookSource>(PlaybookSource{std::move(doc).value()});
  return first;
}

utils::Error WritePlaybook(const std::string& dir, const Playbook& play) {
  yaml::Document out;
  const yaml::Node* read = nullptr;
  if (play.source) {
    out.KeepAlive(play.source->doc);
    read = play.source->doc->root;
  }
  PlayWriter writer(out);
  return WriteYaml(writer.Root(read, play), utils::JoinPath(dir, kPlaybookFile),
                   play.source ? std::string_view(play.source->doc->trailing) : std::string_view());
}

}  // namespace types
