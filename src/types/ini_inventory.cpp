// Ansible's INI inventory reader, rule by rule as the real ansible-inventory
// shows it: groups come into being at their section header, a child named
// before its group waits for that group's header, and hosts, ports and
// variables are set in the order the lines give them.
#include "types/ini_inventory.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "types/implicit_groups.h"
#include "types/python_literal.h"
#include "utils/quote.h"

namespace types {
namespace {

constexpr uint32_t kAll = 0;
constexpr uint32_t kUngrouped = 1;

enum class State : uint8_t { Hosts, Children, Vars };

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// The bytes of the white space Python's str.strip and its regular
// expressions' \s know that ends at (after == false) or starts at (after)
// position i of s, 0 for none: ASCII blanks, the separators 0x1c-0x1f, and
// Unicode's spaces (a no-break space pasted after a name is one).
size_t spaceAt(std::string_view s, size_t i, bool after) {
  static constexpr std::string_view kWide[] = {"\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80",
                                               "\xe2\x80\x81", "\xe2\x80\x82", "\xe2\x80\x83", "\xe2\x80\x84",
                                               "\xe2\x80\x85", "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88",
                                               "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8", "\xe2\x80\xa9",
                                               "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80"};
  if (after ? i >= s.size() : i == 0) return 0;
  const char c = after ? s[i] : s[i - 1];
  if (isSpace(c) || (c >= '\x1c' && c <= '\x1f')) return 1;
  for (std::string_view w : kWide) {
    if (after ? s.substr(i).starts_with(w) : s.substr(0, i).ends_with(w)) return w.size();
  }
  return 0;
}

std::string_view strip(std::string_view s) {
  while (size_t n = spaceAt(s, 0, true)) s.remove_prefix(n);
  while (size_t n = spaceAt(s, s.size(), false)) s.remove_suffix(n);
  return s;
}

// The lines of text as Python splits a text into lines: at LF, CR, CRLF and
// the other breaks it knows (form feed, vertical tab, the file and group
// separators, NEL, U+2028 and U+2029).
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size();) {
    size_t len = 0;
    const char c = text[i];
    if (c == '\r') {
      len = (i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    } else if (c == '\n' || c == '\v' || c == '\f' || (c >= '\x1c' && c <= '\x1e')) {
      len = 1;
    } else if (text.substr(i, 2) == "\xc2\x85") {
      len = 2;
    } else if (text.substr(i, 3) == "\xe2\x80\xa8" || text.substr(i, 3) == "\xe2\x80\xa9") {
      len = 3;
    }
    if (len == 0) {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    i += len;
    start = i;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A host line split as a POSIX shell-like splitter with comments does: a
// "#" outside quotes ends the line, even inside a word; single quotes keep
// everything, double quotes let a backslash escape only " and \, outside
// quotes a backslash escapes any byte.
utils::Result<std::vector<std::string>> splitWords(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else if (c == '#') {
      break;
    } else if (c == '\\') {
      if (i + 1 >= line.size()) return utils::Error("после обратной косой черты нет символа");
      word += line[++i];
      inWord = true;
    } else if (c == '\'' || c == '"') {
      inWord = true;
      for (++i;; ++i) {
        if (i >= line.size()) return utils::Error("не закрыта кавычка");
        if (line[i] == c) break;
        if (c == '"' && line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
          ++i;
        word += line[i];
      }
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

// Whether Ansible takes name as a group name without a warning: a Python
// identifier of ASCII letters, digits and "_", not starting with a digit.
bool safeGroupName(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// A group name as Ansible takes it after a section header's "[" or on a
// children line: no ":", "]" or blank.
size_t groupNameEnd(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] != ':' && s[i] != ']' && spaceAt(s, i, true) == 0) ++i;
  return i;
}

// Whether rest, after a name, is only blanks and perhaps a "#" comment.
bool onlyComment(std::string_view rest) {
  while (size_t n = spaceAt(rest, 0, true)) rest.remove_prefix(n);
  return rest.empty() || rest.front() == '#';
}

class IniReader {
 public:
  IniReader(std::string_view text, const std::string& name, const KnownGroups* known)
      : text_(text), name_(name), known_(known) {
    doc_ = std::make_shared<yaml::Document>();
    inv_.document = doc_;
    inv_.made = doc_;
    addGroup(std::string(kAllGroup));
    addGroup(std::string(kUngroupedGroup));
    inv_.groups[kAll].children.push_back(kUngrouped);
    inv_.groups[kUngrouped].parents.push_back(kAll);
  }

  utils::Result<AnsibleInventory> Read(bool settle) {
    uint32_t group = kUngrouped;
    State state = State::Hosts;
    const std::vector<std::string_view> lines = splitLines(text_);
    for (size_t n = 0; n < lines.size(); ++n) {
      line_ = n + 1;
      // Ansible keeps bytes that are no UTF-8 as stand-ins it cannot print
      // back (a "?" in its JSON): the name or value read would not be the
      // one written.
      if (!utils::IsUtf8(lines[n]))
        return utils::Error(name_ + ": строка " + std::to_string(line_) +
                            ": байты не в UTF-8; Ansible прочтёт их искажёнными");
      const std::string_view line = strip(lines[n]);
      if (line.empty() || line[0] == '#' || line[0] == ';') continue;
      if (line[0] == '[') {
        if (auto err = header(line, &group, &state); err) return err;
        if (headerRead_) continue;
      }
      utils::Error err;
      switch (state) {
        case State::Hosts:
          err = hostLine(line, group);
          break;
        case State::Children:
          err = childLine(line, group);
          break;
        case State::Vars:
          err = varLine(line, group);
          break;
      }
      if (err) return err;
    }
    for (const Pending& p : pending_) {
      if (p.done) continue;
      line_ = p.line;
      if (p.state == State::Vars)
        return fail("секция [" + p.name + ":vars] для группы, которая нигде не задана");
      return fail("секция [" + inv_.groups[p.parents.back()].name + ":children] называет группу " +
                  utils::Quote(p.name) + ", которая нигде не задана");
    }
    if (!settle) return std::move(inv_);
    return SettleAnsibleInventory(std::move(inv_));
  }

 private:
  struct Pending {
    size_t line;
    State state;
    std::string name;
    std::vector<uint32_t> parents;
    bool done = false;
  };

  utils::Error fail(const std::string& what) const {
    return utils::Error("Ansible не примет " + name_ + ": строка " + std::to_string(line_) + ": " + what);
  }

  // A value Ansible reads but that the tool cannot take as Ansible has it:
  // the message says what Ansible does with it.
  utils::Error failValue(const utils::Error& why) const {
    return utils::Error(name_ + ": строка " + std::to_string(line_) + ": " + why.message());
  }

  uint32_t addGroup(const std::string& name) {
    auto [it, added] = groupAt_.try_emplace(name, static_cast<uint32_t>(inv_.groups.size()));
    if (added) {
      inv_.groups.emplace_back();
      inv_.groups.back().name = name;
      // A group an earlier source made was warned about there.
      if (!safeGroupName(name) && !warnedNames_ && !isKnown(name)) {
        warnedNames_ = true;
        inv_.warnings.push_back(
            "в именах групп " + name_ +
            " есть знаки, которых Ansible в них не ждёт (он их оставляет): " + utils::Quote(name));
      }
    }
    return it->second;
  }

  // Whether an earlier source read into the same inventory made the group:
  // a section may then refer to it without making it.
  bool isKnown(const std::string& name) const { return known_ != nullptr && known_->contains(name); }

  Pending* findPending(std::string_view name) {
    for (Pending& p : pending_) {
      if (!p.done && p.name == name) return &p;
    }
    return nullptr;
  }

  // A section header: sets group and state, or an error. headerRead_ says
  // whether the line was one (a line like "[::1]:22" is a host).
  utils::Error header(std::string_view line, uint32_t* group, State* state) {
    headerRead_ = false;
    std::string_view rest = line.substr(1);
    const size_t end = groupNameEnd(rest);
    std::string_view name = rest.substr(0, end), kind;
    rest.remove_prefix(end);
    bool ok = !name.empty();
    if (ok && !rest.empty() && rest.front() == ':') {
      size_t k = 1;
      while (k < rest.size() && isWordByte(rest[k])) ++k;
      kind = rest.substr(1, k - 1);
      ok = !kind.empty();
      rest.remove_prefix(k);
    }
    ok = ok && !rest.empty() && rest.front() == ']' && onlyComment(rest.substr(1));
    if (!ok) {
      if (line.back() == ']')
        return fail("секция " + std::string(line) +
                    " записана неверно: в ней не должно быть пробелов и других недопустимых знаков");
      return {};
    }
    headerRead_ = true;
    if (kind.empty() || kind == "hosts") {
      *state = State::Hosts;
    } else if (kind == "children") {
      *state = State::Children;
    } else if (kind == "vars") {
      *state = State::Vars;
    } else {
      return fail("у секции [" + std::string(name) + ":" + std::string(kind) + "] неизвестный вид " +
                  utils::Quote(kind));
    }
    const std::string groupName(name);
    if (!groupAt_.contains(groupName)) {
      if (*state == State::Vars && findPending(groupName) == nullptr && !isKnown(groupName))
        pending_.push_back({line_, State::Vars, groupName, {}});
      addGroup(groupName);
    }
    *group = groupAt_.at(groupName);
    if (*state != State::Vars) {
      if (Pending* p = findPending(groupName)) {
        if (p->state == State::Children) {
          if (auto err = addPendingChildren(groupName)) return err;
        } else {
          p->done = true;
        }
      }
    }
    return {};
  }

  utils::Error addPendingChildren(const std::string& name) {
    Pending* p = findPending(name);
    const std::vector<uint32_t> parents = p->parents;
    p->done = true;
    for (uint32_t parent : parents) {
      if (auto err = addChild(parent, groupAt_.at(name))) return err;
      Pending* up = findPending(inv_.groups[parent].name);
      if (up != nullptr && up->state == State::Children) {
        if (auto err = addPendingChildren(inv_.groups[parent].name)) return err;
      }
    }
    return {};
  }

  utils::Error addChild(uint32_t parent, uint32_t child) {
    if (auto err = AddAnsibleChild(inv_, parent, child)) return fail(err.message());
    return {};
  }

  utils::Error childLine(std::string_view line, uint32_t group) {
    const size_t end = groupNameEnd(line);
    if (end == 0 || (end < line.size() && spaceAt(line, end, true) == 0 && line[end] != '#') ||
        !onlyComment(line.substr(end)))
      return fail("ожидалось имя группы, а написано " + utils::Quote(line));
    const std::string child(line.substr(0, end));
    if (auto known = groupAt_.find(child); known != groupAt_.end()) return addChild(group, known->second);
    if (isKnown(child)) return addChild(group, addGroup(child));
    if (Pending* p = findPending(child)) {
      p->parents.push_back(group);
    } else {
      pending_.push_back({line_, State::Children, child, {group}});
    }
    return {};
  }

  utils::Error varLine(std::string_view line, uint32_t group) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      return fail("ожидалось ключ=значение, а написано " + utils::Quote(line));
    auto value = IniValue(strip(line.substr(eq + 1)), *doc_);
    if (!value) return failValue(value.error());
    inv_.groups[group].vars.push_back({std::string(strip(line.substr(0, eq))), *value, nullptr});
    return {};
  }

  utils::Error hostLine(std::string_view line, uint32_t group) {
    auto words = splitWords(line);
    if (!words) return fail(words.error().message() + ": " + std::string(line));
    if (words->empty()) return {};
    const std::string& pattern = words->front();
    std::string port;
    std::vector<std::string> names;
    // Ranges over many lines count together, as in the YAML reader.
    if (auto err = AnsibleHostPattern(pattern, &port, names, AnsibleRangeNamesBound() - rangeNames_))
      return fail("имя хоста " + utils::Quote(pattern) + ": " + err.message());
    if (names.size() > 1) rangeNames_ += names.size();
    if (port.empty() && strip(pattern).ends_with(':'))
      return fail("имя хоста " + utils::Quote(pattern) +
                  " кончается двоеточием, а двоеточие в нём оставлено для порта");
    for (const std::string& n : names) {
      if (strip(n) == "---") return fail("имя хоста \"---\": похоже, это файл YAML");
    }
    yaml::Node* vars = nullptr;
    if (words->size() > 1) {
      vars = doc_->NewNode(yaml::Kind::Mapping);
      std::vector<yaml::Node*> pairs;
      for (size_t w = 1; w < words->size(); ++w) {
        const std::string& word = (*words)[w];
        const size_t eq = word.find('=');
        if (eq == std::string::npos)
          return fail("у хоста ожидалась переменная ключ=значение, а написано " + utils::Quote(word));
        auto value = IniValue(std::string_view(word).substr(eq + 1), *doc_);
        if (!value) return failValue(value.error());
        pairs.push_back(doc_->NewScalar(std::string_view(word).substr(0, eq), yaml::Style::DoubleQuoted));
        pairs.push_back(*value);
      }
      doc_->SetChildren(vars, pairs);
    }
    AnsibleRange range{group, rangeKey(pattern, port, names.size()), {}};
    for (std::string& name : names) {
      auto named = groupAt_.find(name);
      auto [at, added] = hostAt_.try_emplace(name, static_cast<uint32_t>(inv_.hosts.size()));
      const uint32_t host = at->second;
      if (added) {
        inv_.hosts.emplace_back();
        inv_.hosts.back().name = std::move(name);
        // A port counts only where the host is first seen.
        if (!port.empty()) inv_.hosts[host].definitions.push_back(portMapping(port));
      }
      join(host, group);
      if (!range.key.empty()) range.hosts.push_back(host);
      if (vars == nullptr) continue;
      // Ansible sets a name's variables on the group of that name where
      // there is one: every member of the group gets them.
      if (named != groupAt_.end()) {
        for (size_t i = 0; i < vars->Pairs(); ++i)
          inv_.groups[named->second].vars.push_back(
              {std::string(vars->Key(i)->Text()), vars->Value(i), nullptr});
      } else {
        inv_.hosts[host].definitions.push_back(vars);
      }
    }
    if (!range.key.empty()) inv_.ranges.push_back(std::move(range));
    return {};
  }

  // The key of a host pattern that makes count names, without its port,
  // where a YAML reader would make the same names of it: empty otherwise.
  static std::string rangeKey(std::string_view pattern, const std::string& port, size_t count) {
    if (count < 2) return {};
    if (!port.empty()) {
      if (!pattern.ends_with(":" + port)) return {};
      pattern.remove_suffix(port.size() + 1);
    }
    std::string again;
    std::vector<std::string> names;
    if (AnsibleHostPattern(pattern, &again, names, count) || !again.empty() || names.size() != count)
      return {};
    return std::string(pattern);
  }

  void join(uint32_t host, uint32_t group) { JoinAnsibleGroup(inv_, host, group); }

  const yaml::Node* portMapping(std::string_view digits) { return AnsiblePortMapping(*doc_, digits); }

  std::string_view text_;
  std::string name_;
  const KnownGroups* known_;
  std::shared_ptr<yaml::Document> doc_;
  AnsibleInventory inv_;
  std::unordered_map<std::string, uint32_t> groupAt_;
  std::unordered_map<std::string, uint32_t> hostAt_;
  std::vector<Pending> pending_;
  size_t line_ = 0;
  size_t rangeNames_ = 0;
  bool headerRead_ = false;
  bool warnedNames_ = false;
};

}  // namespace

utils::Result<AnsibleInventory> ReadIniInventory(std::string_view text, const std::string& name, bool settle,
                                                 const KnownGroups* known) {
  return IniReader(text, name, known).Read(settle);
}

}  // namespace types
