#include "types/vars_dirs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types/ansible_values.h"
#include "utils/filesystem.h"
#include "utils/path.h"
#include "yaml/reader.h"
#include "yaml/resolve11.h"

namespace types {
namespace {

constexpr std::string_view kVaultHeader = "$ANSIBLE_VAULT;";

enum class Entry { None, File, Directory };

// What path is after symlinks; a dangling link is nothing, as to Python's
// os.path.exists.
Entry entryAt(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Entry::None;
  if (S_ISDIR(st.st_mode)) return Entry::Directory;
  return S_ISREG(st.st_mode) ? Entry::File : Entry::None;
}

// The extension of a name as Python's os.path.splitext sees it: from the
// last dot, unless that dot only leads the name.
std::string_view extensionOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find_first_not_of('.') > dot) return {};
  return name.substr(dot);
}

// The names in directory path, sorted by code point (UTF-8 bytes sort so).
utils::Result<std::vector<std::string>> listDir(const std::string& path) {
  DIR* d = ::opendir(path.c_str());
  if (d == nullptr) return utils::PathError("open", path, errno);
  std::vector<std::string> names;
  while (const struct dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

utils::Error walk(const std::string& dir, const std::string& rel, std::vector<std::string>& out) {
  auto names = listDir(utils::JoinPath(dir, rel));
  if (!names) return names.error();
  for (const std::string& name : *names) {
    if (name.starts_with('.') || name.ends_with('~')) continue;  // hidden files and editors' backups
    const std::string_view ext = extensionOf(name);
    const std::string sub = rel + "/" + name;
    const Entry entry = entryAt(utils::JoinPath(dir, sub));
    if (entry == Entry::Directory && ext.empty()) {
      if (auto err = walk(dir, sub, out)) return err;
    } else if (entry == Entry::File && (ext.empty() || ext == ".yml" || ext == ".yaml" || ext == ".json")) {
      out.push_back(sub);
    }
  }
  return {};
}

// A JSON text as Python's json module takes it, rewritten so that the YAML
// 1.1 reader gives the same values: JSON's numbers with a fraction or an
// exponent and its NaN and Infinity are floats, which YAML 1.1 reads as
// floats only when told. Nothing when text is no JSON.
class JsonAsYaml {
 public:
  explicit JsonAsYaml(std::string_view text) : t_(text) {}

  std::optional<std::string> Convert() {
    space();
    if (!value(0)) return std::nullopt;
    space();
    if (i_ != t_.size()) return std::nullopt;
    out_.append(t_.substr(copied_));
    return std::move(out_);
  }

 private:
  static constexpr int kMaxDepth = 900;  // Python's recursion ends about here

  void space() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
  }

  bool literal(std::string_view word) {
    if (t_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  // Replaces t_[from, i_) with replacement in the output.
  void replace(size_t from, std::string_view replacement) {
    out_.append(t_.substr(copied_, from - copied_));
    out_.append(replacement);
    copied_ = i_;
  }

  bool string() {
    ++i_;  // the opening quote
    while (i_ < t_.size()) {
      const unsigned char c = static_cast<unsigned char>(t_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return false;  // control characters are not allowed in strict JSON
      if (c == '\\') {
        if (++i_ >= t_.size()) return false;
        const char e = t_[i_];
        if (e == 'u') {
          for (int k = 1; k <= 4; ++k) {
            if (i_ + k >= t_.size() || !std::isxdigit(static_cast<unsigned char>(t_[i_ + k]))) return false;
          }
          i_ += 4;
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
          return false;
        }
      }
      ++i_;
    }
    return false;
  }

  bool digits() {
    const size_t from = i_;
    while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
    return i_ > from;
  }

  bool number() {
    const size_t from = i_;
    if (t_[i_] == '-') ++i_;
    if (literal("Infinity")) {
      replace(from, t_[from] == '-' ? "!!float -.inf" : "!!float .inf");
      return true;
    }
    if (i_ < t_.size() && t_[i_] == '0') {
      ++i_;
    } else if (!digits()) {
      return false;
    }
    bool isFloat = false;
    if (i_ < t_.size() && t_[i_] == '.') {
      ++i_;
      if (!digits()) return false;
      isFloat = true;
    }
    if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
      ++i_;
      if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
      if (!digits()) return false;
      isFloat = true;
    }
    if (isFloat) replace(from, "!!float " + std::string(t_.substr(from, i_ - from)));
    return true;
  }

  bool value(int depth) {
    if (depth > kMaxDepth || i_ >= t_.size()) return false;
    const char c = t_[i_];
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++i_;
      space();
      if (i_ < t_.size() && t_[i_] == close) {
        ++i_;
        return true;
      }
      while (true) {
        if (c == '{') {
          if (i_ >= t_.size() || t_[i_] != '"' || !string()) return false;
          space();
          if (!literal(":")) return false;
          space();
        }
        if (!value(depth + 1)) return false;
        space();
        if (literal(",")) {
          space();
          continue;
        }
        return literal(std::string_view(&close, 1));
      }
    }
    if (c == '"') return string();
    if (literal("true") || literal("false") || literal("null")) return true;
    const size_t from = i_;
    if (literal("NaN")) {
      replace(from, "!!float .nan");
      return true;
    }
    if (c == '-' || (c >= '0' && c <= '9') || c == 'I') return number();
    return false;
  }

  std::string_view t_;
  size_t i_ = 0;
  size_t copied_ = 0;
  std::string out_;
};

// Whether a top-level scalar is false to Python, and so no variables at all.
bool falseScalar(const yaml::Node& n) {
  if (n.Tag() == "!vault" || n.Tag() == "!unsafe") return n.Text().empty();
  switch (yaml::Resolve11(n)) {
    case yaml::Type::Null:
      return true;
    case yaml::Type::Bool:
      return !yaml::ConstructBool11(n.Text()).value_or(true);
    case yaml::Type::Int:
      return yaml::ConstructInt11(n.Text()).value_or("1") == "0";
    case yaml::Type::Float:
      return yaml::ConstructFloat11(n.Text()).value_or(1) == 0;
    case yaml::Type::Str:
      return n.Text().empty();
    default:
      return false;
  }
}

std::string whatScalar(const yaml::Node& n) {
  switch (yaml::Resolve11(n)) {
    case yaml::Type::Int:
    case yaml::Type::Float:
      return "число";
    case yaml::Type::Bool:
      return "логическое значение";
    default:
      return "текст";
  }
}

// The files of the groups whose variables reach host h: its groups and
// their ancestors, all included. todo is room to reuse.
void markChain(const AnsibleInventory& inventory, const AnsibleHost& h, std::vector<char>& marked,
               std::vector<uint32_t>& todo) {
  // A marked group has its ancestors marked: the hosts of a group seen
  // before add nothing, and a large inventory is mostly such hosts.
  if (marked[0] && std::all_of(h.groups.begin(), h.groups.end(), [&](uint32_t g) { return marked[g] != 0; }))
    return;
  todo.assign(h.groups.begin(), h.groups.end());
  todo.push_back(0);
  while (!todo.empty()) {
    const uint32_t g = todo.back();
    todo.pop_back();
    if (marked[g]) continue;
    marked[g] = 1;
    todo.insert(todo.end(), inventory.groups[g].parents.begin(), inventory.groups[g].parents.end());
  }
}

// The variables of every file Ansible reads for name, combined in order.
// The names in dir's directory kind, sorted, for a quick look whether a
// name can have files at all: a large inventory has thousands of hosts and
// four names to try for each, most of which are not there. Nothing for a
// directory that is missing or is none; no list at all for one that cannot
// be listed, whose every name is then tried (and its error told).
std::optional<std::vector<std::string>> namesIn(const std::string& dir, std::string_view kind) {
  const std::string path = utils::JoinPath(dir, kind);
  if (entryAt(path) != Entry::Directory) return std::vector<std::string>{};
  auto names = listDir(path);
  if (!names) return std::nullopt;
  return std::move(*names);
}

// Whether some entry of names (sorted) may be where name's files are: one
// that begins with name (up to a "/", which leads into a subdirectory).
bool mayHave(const std::optional<std::vector<std::string>>& names, std::string_view name) {
  if (!names) return true;
  name = name.substr(0, name.find('/'));
  auto it = std::lower_bound(names->begin(), names->end(), name);
  return it != names->end() && std::string_view(*it).starts_with(name);
}

utils::Error readNamed(const std::string& dir, std::string_view kind, std::string_view name,
                       const std::optional<std::vector<std::string>>& names, std::vector<AnsibleVar>& vars,
                       std::vector<InventoryVarsFiles::Span>& spans, InventoryVarsFiles& files,
                       bool passVaults) {
  if (!mayHave(names, name)) return {};
  auto paths = FindVarsFiles(dir, kind, name);
  if (!paths) return paths.error();
  for (const std::string& path : *paths) {
    auto text = utils::ReadStringFile(utils::JoinPath(dir, path));
    if (!text) return text.error();
    if (passVaults && std::string_view(*text).starts_with(kVaultHeader)) {
      files.vaulted.push_back(path);
      continue;
    }
    auto file = ReadVarsText(path, std::move(*text));
    if (!file) return file.error();
    if (file->vars.empty()) continue;
    vars.insert(vars.end(), file->vars.begin(), file->vars.end());
    spans.push_back({path, vars.size()});
    files.documents.push_back(std::move(file->document));
  }
  return {};
}

}  // namespace

utils::Result<std::vector<std::string>> FindVarsFiles(const std::string& dir, std::string_view kind,
                                                      std::string_view name) {
  std::vector<std::string> out;
  // Ansible leaves alone a name that would be an absolute path.
  if (name.empty() || name.starts_with('/')) return out;
  if (entryAt(utils::JoinPath(dir, kind)) != Entry::Directory) return out;
  for (std::string_view ext : {"", ".yml", ".yaml", ".json"}) {
    const std::string rel = std::string(kind) + "/" + std::string(name) + std::string(ext);
    const Entry entry = entryAt(utils::JoinPath(dir, rel));
    if (entry == Entry::None) continue;
    if (entry == Entry::File) {
      out.push_back(rel);
    } else if (auto err = walk(dir, rel, out)) {
      return err;
    }
    break;
  }
  return out;
}

utils::Result<VarsFile> ReadVarsText(std::string_view path, std::string text) {
  const std::string file(path);
  if (std::string_view(text).starts_with(kVaultHeader))
    return utils::Error("Файл " + file +
                        " зашифрован Ansible Vault: Ansible нужен пароль vault, чтобы его прочесть, и без "
                        "пароля он не запустится");
  if (auto json = JsonAsYaml(text).Convert()) text = std::move(*json);
  auto doc = yaml::ParseText(std::move(text));
  if (!doc) return utils::Error(file + ": " + doc.error().message());
  VarsFile out;
  out.document = *doc;
  const std::string& rest = out.document->trailing;
  if (rest.find_first_not_of(" \t\r\n") != std::string::npos) {
    auto next = yaml::Parse(rest);
    if (!next || (*next)->root != nullptr)
      return utils::Error(file + ": в файле больше одного документа YAML, и Ansible его не прочтёт");
  }
  const yaml::Node* root = out.document->root;
  if (root == nullptr) return out;
  if (auto err = CheckAnsibleValues(*root)) return utils::Error(file + ": " + err.message());
  const yaml::Node& top = *root->Target();
  const auto refuse = [&](const std::string& what) {
    return utils::Error("Ansible не сможет объединить переменные из " + file + ": в начале файла " + what +
                        ", а не словарь переменных");
  };
  if (top.IsSequence()) {
    if (top.Children().empty()) return out;
    return refuse("список");
  }
  if (top.IsScalar()) {
    if (falseScalar(top)) return out;
    return refuse(whatScalar(top));
  }
  for (const AnsiblePair& pair : AnsiblePairs(top))
    out.vars.push_back({AnsibleName(*pair.key), pair.value, pair.key});
  return out;
}

utils::Result<InventoryVarsFiles> ReadInventoryVarsFiles(const std::string& dir,
                                                         const AnsibleInventory& inventory, VarsReach reach,
                                                         uint32_t host, bool passVaults) {
  InventoryVarsFiles files;
  files.groups.resize(inventory.groups.size());
  files.hosts.resize(inventory.hosts.size());
  files.groupFiles.resize(inventory.groups.size());
  files.hostFiles.resize(inventory.hosts.size());
  std::vector<char> groups(inventory.groups.size(), reach == VarsReach::Export ? 1 : 0);
  std::vector<char> hosts(inventory.hosts.size(), reach == VarsReach::Host ? 0 : 1);
  std::vector<uint32_t> todo;
  if (reach == VarsReach::Host) {
    hosts[host] = 1;
    markChain(inventory, inventory.hosts[host], groups, todo);
  } else if (reach == VarsReach::List) {
    for (const AnsibleHost& h : inventory.hosts) markChain(inventory, h, groups, todo);
  }
  const std::optional<std::vector<std::string>> groupNames = namesIn(dir, "group_vars");
  const std::optional<std::vector<std::string>> hostNames = namesIn(dir, "host_vars");
  for (uint32_t g = 0; g < inventory.groups.size(); ++g) {
    if (!groups[g]) continue;
    if (auto err = readNamed(dir, "group_vars", inventory.groups[g].name, groupNames, files.groups[g],
                             files.groupFiles[g], files, passVaults))
      return err;
  }
  for (uint32_t h = 0; h < inventory.hosts.size(); ++h) {
    if (!hosts[h]) continue;
    if (auto err = readNamed(dir, "host_vars", inventory.hosts[h].name, hostNames, files.hosts[h],
                             files.hostFiles[h], files, passVaults))
      return err;
  }
  return files;
}

}  // namespace types
