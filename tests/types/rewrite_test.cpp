// A change of a document read from a file is a splice of its text: every
// byte the change does not name stays, whatever the layout, and the new
// entries take the layout of the entries around them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "support/temp_dir.h"
#include "types/hosts.h"
#include "types/playbook.h"

namespace types {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// The tool's own file header, expected when an empty file gets its first host.
const std::string kHeader = "# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\n";
// None of the four fields is empty or zero, so a host added with it is written with all four keys.
const THostProps kX{"10.0.0.9", 2222, "deploy", "/usr/bin/python3"};
const std::string kSecondDocument =
    "Ansible не примет hosts.yml как инвентарь: в файле больше одного документа YAML";

using HostsChange = std::function<void(THosts&)>;
using PlayChange = std::function<void(Playbook&)>;

// The file after change, or the error's message after "ERROR: ". Whatever
// was written reads back as the record written.
std::string changeHosts(const std::string& content, const HostsChange& change) {
  TempDir dir;
  WriteFile(dir / "hosts.yml", content);
  auto config = ReadHosts(dir.path());
  // A failed read has a prefix of its own, so a fixture that cannot be read is not mistaken for a
  // change that was refused.
  if (!config) return "READ ERROR: " + config.error().message();
  change(config->Ungrouped.Hosts);
  // An Error tests true when it holds a failure. The file is not looked at after a refusal, so a
  // case that expects one checks the message alone.
  if (utils::Error err = WriteHosts(dir.path(), *config)) return "ERROR: " + err.message();
  // The second read ties the text to its meaning: a splice may look right and still land under the
  // wrong key, and then the hosts read back differ from those that were written.
  auto back = ReadHosts(dir.path());
  EXPECT_TRUE(back) << back.error().message();
  if (back) {
    EXPECT_EQ(back->Ungrouped.Hosts, config->Ungrouped.Hosts);
  }
  return ReadFile(dir / "hosts.yml");
}

// The counterpart of changeHosts for playbook.yml. After the write it compares the roles alone,
// the part of the play that the changes in these tests touch.
std::string changePlay(const std::string& content, const PlayChange& change) {
  TempDir dir;
  WriteFile(dir / "playbook.yml", content);
  auto play = ReadPlaybook(dir.path());
  if (!play) return "READ ERROR: " + play.error().message();
  change(*play);
  if (utils::Error err = WritePlaybook(dir.path(), *play)) return "ERROR: " + err.message();
  auto back = ReadPlaybook(dir.path());
  EXPECT_TRUE(back) << back.error().message();
  if (back) {
    EXPECT_EQ(back->Roles, play->Roles);
  }
  return ReadFile(dir / "playbook.yml");
}

// This assigns the whole record, so for a host already in the table it is a change, not an
// addition, and a field left empty or zero in props asks for that field to be emptied. Name and
// props are captured by value because the closure outlives the call.
HostsChange add(const std::string& name, THostProps props = kX) {
  return [=](THosts& h) { h[name] = props; };
}
// Erasing a name that is not in the table leaves the record as it was, so the write that follows
// has nothing to change.
HostsChange drop(const std::string& name) {
  return [=](THosts& h) { h.erase(name); };
}
PlayChange addRole(const std::string& name) {
  return [=](Playbook& p) { p.Roles.push_back(name); };
}
// The first role with this name goes and a later duplicate stays. The return right after the erase
// matters: the iterator is no longer valid, so the loop must not advance it.
PlayChange dropRole(const std::string& name) {
  return [=](Playbook& p) {
    for (auto it = p.Roles.begin(); it != p.Roles.end(); ++it) {
      if (*it == name) {
        p.Roles.erase(it);
        return;
      }
    }
  };
}

// The input must have bare line feeds: text that is already CRLF would come out with two carriage
// returns at each line end.
std::string crlf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Takes the whole run of line feeds at the end, not just one. It is applied to LF texts, since it
// would stop at the "\r" that a CRLF text leaves behind.
std::string noFinalLineFeed(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Each case runs as written, with CRLF line ends, and without its final
// line feed: the edit keeps the file's line ends and its last byte.
struct Case {
  // Does not own its text: whatever it points to must live until runCases has returned.
  const char* what;
  std::string before;
  // Takes the content of a file and gives the content after the change, or the "ERROR: " text.
  std::function<std::string(const std::string&)> run;
  std::string after;
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The three runs share one expected text. An error message has no line feed in it, so crlf
    // leaves it alone and the refusal must read the same for a CRLF file.
    EXPECT_EQ(c.run(c.before), c.after) << c.what;
    EXPECT_EQ(c.run(crlf(c.before)), crlf(c.after)) << c.what << " (CRLF)";
    // Cases that expect an error skip the third run, because their message does not end in a line
    // feed. Both texts must be non-empty for back(), which is why the file of no bytes is checked
    // outside runCases.
    if (c.before.back() == '\n' && c.after.back() == '\n') {
      EXPECT_EQ(c.run(noFinalLineFeed(c.before)), noFinalLineFeed(c.after))
          << c.what << " (no final line feed)";
    }
  }
}

// Binds a change to changeHosts, so that a table row needs just the texts and the change; runCases
// then calls the result with each variant of the content.
std::function<std::string(const std::string&)> onHosts(HostsChange change) {
  return [=](const std::string& in) { return changeHosts(in, change); };
}
std::function<std::string(const std::string&)> onPlay(PlayChange change) {
  return [=](const std::string& in) { return changePlay(in, change); };
}

// The name is one character at offset 4, which lets other cases swap it with replace(4, 1, ...)
// and reuse the block for hosts b and c.
const std::string kXBlock6 =  // host x in the writer's form at column 4
    "    x:\n"
    "      ansible_host: 10.0.0.9\n"
    "      ansible_port: 2222\n"
    "      ansible_user: deploy\n"
    "      ansible_python_interpreter: /usr/bin/python3\n";
// Just the entry, without separators or the braces of the table around it, so that each case shows
// which comma and spacing the splice has to supply.
const std::string kXFlow =
    "x: {ansible_host: 10.0.0.9, ansible_port: 2222, ansible_user: deploy, "
    "ansible_python_interpreter: /usr/bin/python3}";

// Where the names stand in order, a new host goes to its place in that order; where they do not,
// as with web before db, it goes last even if its name is "a". Its fields stand two columns deeper
// than its name, whatever column the table uses: with hosts at column 9, the fields go to column
// 11.
TEST(SpliceHosts, NewHostsTakeTheLayoutOfTheirTable) {
  // Two comments test where an entry begins and ends. The one above db stands at the column of the
  // entries and belongs to the table, so a new first entry goes below it. The one under web is
  // deeper and belongs to web, so an entry after web goes below that as well.
  const std::string commented =
      "# inventory of the lab\n"
      "ungrouped:\n"
      "  hosts:\n"
      "    # primary DB, do not touch\n"
      "    db:   {ansible_host: 10.0.0.1}   # aligned\n"
      "    web:\n"
      "      ansible_host: 10.0.0.2\n"
      "      # ansible_port: 2200\n"
      "  vars:\n"
      "    ansible_user: ops\n";
  // The separator of a flow table is copied from between its entries, line break and indentation
  // included. An empty "{}" turns into a block unless a comment follows it on the line; then the
  // entry goes inside the braces and the comment keeps its place. A missing ungrouped or hosts key
  // is added at the end of its parent, ahead of the closing comment. The 130-character name needs
  // the "? " form, with its first field on the ": " line.
  runCases({
      {"block table in name order: x goes between db and web... no: after web", commented, onHosts(add("x")),
       "# inventory of the lab\n"
       "ungrouped:\n"
       "  hosts:\n"
       "    # primary DB, do not touch\n"
       "    db:   {ansible_host: 10.0.0.1}   # aligned\n"
       "    web:\n"
       "      ansible_host: 10.0.0.2\n"
       "      # ansible_port: 2200\n" +
           kXBlock6 +
           "  vars:\n"
           "    ansible_user: ops\n"},
      {"block table in name order: a new first entry goes below the comment block", commented,
       onHosts(add("app")),
       "# inventory of the lab\n"
       "ungrouped:\n"
       "  hosts:\n"
       "    # primary DB, do not touch\n"
       "    app:\n"
       "      ansible_host: 10.0.0.9\n"
       "      ansible_port: 2222\n"
       "      ansible_user: deploy\n"
       "      ansible_python_interpreter: /usr/bin/python3\n"
       "    db:   {ansible_host: 10.0.0.1}   # aligned\n"
       "    web:\n"
       "      ansible_host: 10.0.0.2\n"
       "      # ansible_port: 2200\n"
       "  vars:\n"
       "    ansible_user: ops\n"},
      {"an operator's own order is kept: x goes last", "ungrouped:\n  hosts:\n    web:\n    db:\n",
       onHosts(add("a")),
       "ungrouped:\n  hosts:\n    web:\n    db:\n"
       "    a:\n"
       "      ansible_host: 10.0.0.9\n"
       "      ansible_port: 2222\n"
       "      ansible_user: deploy\n"
       "      ansible_python_interpreter: /usr/bin/python3\n"},
      {"odd indentation is followed", "ungrouped:\n    hosts:\n         web: ~\n", onHosts(add("x")),
       "ungrouped:\n    hosts:\n         web: ~\n"
       "         x:\n"
       "           ansible_host: 10.0.0.9\n"
       "           ansible_port: 2222\n"
       "           ansible_user: deploy\n"
       "           ansible_python_interpreter: /usr/bin/python3\n"},
      {"a flow table gets a flow entry", "ungrouped:\n  hosts: {web: {ansible_host: 10.0.0.2}}  # flow\n",
       onHosts(add("x")), "ungrouped:\n  hosts: {web: {ansible_host: 10.0.0.2}, " + kXFlow + "}  # flow\n"},
      {"a multi-line flow table copies its separator",
       "ungrouped:\n  hosts: {\n    a: {ansible_port: 1},\n    b: {ansible_port: 2}\n  }\n",
       onHosts(add("x")),
       "ungrouped:\n  hosts: {\n    a: {ansible_port: 1},\n    b: {ansible_port: 2},\n    " + kXFlow +
           "\n  }\n"},
      {"an empty flow table becomes the writer's block", "ungrouped:\n  hosts: {}\nweb: {}\n",
       onHosts(add("x")), "ungrouped:\n  hosts:\n" + kXBlock6 + "web: {}\n"},
      {"an empty flow table with a comment gets a flow entry", "ungrouped:\n  hosts: {}   # none yet\n",
       onHosts(add("x")), "ungrouped:\n  hosts: {" + kXFlow + "}   # none yet\n"},
      {"a null table becomes the writer's block", "ungrouped:\n  hosts: ~\nall:\n  vars: {}\n",
       onHosts(add("x")), "ungrouped:\n  hosts:\n" + kXBlock6 + "all:\n  vars: {}\n"},
      {"no ungrouped: added at the end of the document",
       "# groups only\nweb:\n  hosts:\n    w1:\n# the end\n", onHosts(add("x")),
       "# groups only\nweb:\n  hosts:\n    w1:\nungrouped:\n  hosts:\n" + kXBlock6 + "# the end\n"},
      {"ungrouped without hosts: added at its end", "ungrouped:\n  vars:\n    a: 1\nweb: {}\n",
       onHosts(add("x")), "ungrouped:\n  vars:\n    a: 1\n  hosts:\n" + kXBlock6 + "web: {}\n"},
      {"a long name is an explicit key", "ungrouped:\n  hosts:\n    a:\n",
       onHosts(add(std::string(130, 'n'))),
       "ungrouped:\n  hosts:\n    a:\n    ? " + std::string(130, 'n') +
           "\n    : ansible_host: 10.0.0.9\n"
           "      ansible_port: 2222\n"
           "      ansible_user: deploy\n"
           "      ansible_python_interpreter: /usr/bin/python3\n"},
  });
}

TEST(SpliceHosts, HostsAreMatchedByWhatTheirKeysMean) {
  // Host m1 is in the table through the merge key alone, with no entry of its own in the text
  // below hosts.
  const std::string merged =
      "base: &b {m1: {ansible_host: 10.0.0.1}}\nungrouped:\n  hosts:\n    <<: *b\n    web:\n";
  // Adding x must not write m1 out as if it were the table's own. Changing m1 adds an entry of its
  // own, which wins over the merged one, and leaves base as it is. Removing m1 has no entry to
  // take out, hence the refusal. In the last case "? a" has no value, so the new host goes on the
  // line after it and not behind the key.
  runCases({
      {"a merged host stays where it comes from", merged, onHosts(add("x")), merged + kXBlock6},
      {"a merged host changed becomes the table's own, at its place", merged, onHosts(add("m1")),
       "base: &b {m1: {ansible_host: 10.0.0.1}}\nungrouped:\n  hosts:\n    <<: *b\n"
       "    m1:\n"
       "      ansible_host: 10.0.0.9\n"
       "      ansible_port: 2222\n"
       "      ansible_user: deploy\n"
       "      ansible_python_interpreter: /usr/bin/python3\n"
       "    web:\n"},
      {"a merged host is not removed", merged, onHosts(drop("m1")),
       "ERROR: yaml: хост \"m1\" попадает в hosts.yml через слияние (<<) и там не удаляется"},
      // Ansible refuses a !!binary name: an edit of such a file would
      // report success on an inventory Ansible does not read.
      {"a !!binary name is refused as Ansible refuses it",
       "ungrouped:\n  hosts:\n    !!binary YWJj: {ansible_port: 1}\n", onHosts(add("abc")),
       "ERROR: yaml: line 3: Ansible не прочтёт тег !!binary"},
      {"also where it goes", "ungrouped:\n  hosts:\n    !!binary YWJj: {ansible_port: 1}\n",
       onHosts(drop("abc")), "ERROR: yaml: line 3: Ansible не прочтёт тег !!binary"},
      {"a second document is refused as Ansible refuses it",
       "ungrouped: {hosts: {z: {ansible_host: 1.2.3.4}}}\n...\n---\nsecond: document\n", onHosts(add("x")),
       "ERROR: " + kSecondDocument},
      {"an explicit key without a value ends on its own line",
       "ungrouped:\n  hosts:\n    ? a\n    web:\n      x: 1\n", onHosts(add("b")),
       "ungrouped:\n  hosts:\n    ? a\n" + std::string(kXBlock6).replace(4, 1, "b") +
           "    web:\n      x: 1\n"},
  });
}

TEST(SpliceHosts, AnExistingHostGetsOnlyItsChangedFieldsInPlace) {
  // Values are compared by meaning: port 22 equals 0x16, so that text stays while the host beside
  // it is replaced. A missing field whose new value is empty or zero is not written, but a key
  // already there is kept and emptied, as with ansible_user: "". In a flow host 'a,b' needs
  // quotes, or the comma would end the value. A literal block cannot keep a comment behind its
  // text, so a value with a line feed before a comment is written in double quotes.
  runCases({
      {"changed values replaced where they stand, comments and other keys kept",
       "ungrouped:\n  hosts:\n    web:\n      ansible_port: 0x16  # hex\n      ansible_become: true\n"
       "      ansible_host:   '10.0.0.2'   # old\n"
       "      ansible_user: deploy\n      ansible_python_interpreter: /usr/bin/python3\n",
       onHosts(add("web", {"10.0.0.3", 22, "deploy", "/usr/bin/python3"})),
       "ungrouped:\n  hosts:\n    web:\n      ansible_port: 0x16  # hex\n      ansible_become: true\n"
       "      ansible_host:   10.0.0.3   # old\n"
       "      ansible_user: deploy\n      ansible_python_interpreter: /usr/bin/python3\n"},
      {"missing fields appended after the host's last key, in the model's order",
       "ungrouped:\n  hosts:\n    web:\n      ansible_user: root\n      ansible_become: true\n    db:\n",
       onHosts(add("web", {"10.0.0.3", 22, "root", ""})),
       "ungrouped:\n  hosts:\n    web:\n      ansible_user: root\n      ansible_become: true\n"
       "      ansible_host: 10.0.0.3\n      ansible_port: 22\n    db:\n"},
      {"a flow host: inside its braces", "ungrouped:\n  hosts:\n    web: {ansible_user: root, x: 1}\n",
       onHosts(add("web", {"a,b", 22, "", ""})),
       "ungrouped:\n  hosts:\n    web: {ansible_user: \"\", x: 1, ansible_host: 'a,b', ansible_port: 22}\n"},
      {"a null host gets the four fields", "ungrouped:\n  hosts:\n    web:  # soon\n    db: ~\n",
       onHosts(add("web")),
       "ungrouped:\n  hosts:\n    web:  # soon\n"
       "      ansible_host: 10.0.0.9\n"
       "      ansible_port: 2222\n"
       "      ansible_user: deploy\n"
       "      ansible_python_interpreter: /usr/bin/python3\n"
       "    db: ~\n"},
      {"a text with a line feed: a literal block where the line allows it",
       "ungrouped:\n  hosts:\n    web:\n      ansible_user: a\n      ansible_host: h  # note\n",
       onHosts(add("web", {"h", 0, "a\nb", ""})),
       "ungrouped:\n  hosts:\n    web:\n      ansible_user: |-\n        a\n        b\n      ansible_host: h  "
       "# note\n"},
      {"a text with a line feed before a comment: double quotes",
       "ungrouped:\n  hosts:\n    web:\n      ansible_user: a  # who\n",
       onHosts(add("web", {"", 0, "a\nb", ""})),
       "ungrouped:\n  hosts:\n    web:\n      ansible_user: \"a\\nb\"  # who\n"},
  });
}

TEST(SpliceHosts, RemovalTakesTheEntryAndWhatItOwnsOnly) {
  // A comment deeper than the entry goes with it, while one at the column of the entries belongs
  // to the table and stays. What the last host leaves depends on the rest of the file: with
  // nothing else in it, "hosts: {}" stays; beside other groups, both hosts and ungrouped go; where
  // ungrouped also has vars, just the hosts key goes.
  runCases({
      {"the entry, its same-line comment and its deeper comments go; the comment above stays",
       "ungrouped:\n  hosts:\n    # web tier\n    web1: {ansible_port: 1}  # first\n"
       "    web2:\n      ansible_port: 2\n      # retired soon\n    # db tier\n    db:\n",
       onHosts(drop("web2")),
       "ungrouped:\n  hosts:\n    # web tier\n    web1: {ansible_port: 1}  # first\n    # db tier\n    "
       "db:\n"},
      {"an empty value leaves no colon behind", "ungrouped:\n  hosts:\n    a:\n    b:\n", onHosts(drop("a")),
       "ungrouped:\n  hosts:\n    b:\n"},
      {"a blank run above and below: the one below goes",
       "ungrouped:\n  hosts:\n    a:\n\n    b:\n\n    c:\n", onHosts(drop("b")),
       "ungrouped:\n  hosts:\n    a:\n\n    c:\n"},
      {"flow: the comma goes with the entry", "ungrouped:\n  hosts: {a: {}, b: {}, c: ~}\n",
       onHosts(drop("b")), "ungrouped:\n  hosts: {a: {}, c: ~}\n"},
      {"flow: the last entry takes the comma before it", "ungrouped:\n  hosts: {a: {}, b: {}}\n",
       onHosts(drop("b")), "ungrouped:\n  hosts: {a: {}}\n"},
      {"the last host of a model-only file: hosts: {}",
       "ungrouped:\n  hosts:\n    a:\n      ansible_port: 1\n", onHosts(drop("a")),
       "ungrouped:\n  hosts: {}\n"},
      {"the last host of a real inventory: the emptied keys go",
       "all:\n  vars: {x: 1}\nungrouped:\n  hosts:\n    a:\nweb:\n  hosts: {w: ~}\n", onHosts(drop("a")),
       "all:\n  vars: {x: 1}\nweb:\n  hosts: {w: ~}\n"},
      {"the last host beside group variables: only hosts goes",
       "ungrouped:\n  vars:\n    v: 1\n  hosts:\n    a:\nweb: ~\n", onHosts(drop("a")),
       "ungrouped:\n  vars:\n    v: 1\nweb: ~\n"},
  });
}

// Real-world shapes: for each, adding a host and removing it gives back the
// file byte for byte; the addition only inserts lines, and every comment
// line stays through both.
const char* const kInventories[] = {
    // the tool's own file
    "# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\nungrouped:\n  hosts:\n    default:\n"
    "      ansible_host: 127.0.0.1\n      ansible_port: 22\n      ansible_user: root\n"
    "      ansible_python_interpreter: /usr/bin/python3\n",
    // hosts only under groups, comments on every level, aligned values
    "---\n# production\nall:\n  vars:   # shared\n    ansible_user: ops\n  children:\n    web:\n"
    "      hosts:\n        web1: {ansible_host: 10.1.0.1}   # rack A\n        web2: {ansible_host: "
    "10.1.0.2}\n"
    "    db:\n      hosts:\n        # primary DB, do not touch\n        db1:\n          ansible_host:    "
    "10.2.0.1\n"
    "          ansible_port:    5432\n\n# EOF\n",
    // anchors and merges, quoted keys, a flow table
    "ungrouped:\n  hosts:\n    \"b\": &base {ansible_port: 22, ansible_user: root}\n"
    "    'c': {<<: *base, ansible_host: 10.0.0.3}\nlater: *base\n",
    // an ungrouped group with a flow table, an end marker and a comment
    "ungrouped: {hosts: {z: {ansible_host: 1.2.3.4}}}\n...\n# after the end\n",
    // a flow table whose last hosts have empty values, with blanks and a
    // comment before the closing brackets
    "ungrouped: {hosts: {z: {ansible_host: 1.2.3.5} ,~a: }}\n",
    "ungrouped: {hosts: {a: , b: # spare\n  }}\n",
    "ungrouped: {hosts: {solo: }}\n",
    // a file without the header and with odd indentation
    "ungrouped:\n   hosts:\n       mail:\n            ansible_host: mail.example.org   # MX\n",
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    // A last line without a line feed ends at the last byte. For "ab" this gives nl = 1, the piece
    // "ab" and start = 2, which ends the loop; npos itself would overflow in the sums below.
    if (nl == std::string::npos) nl = text.size() - 1;
    std::string line = text.substr(start, nl + 1 - start);
    // Compared without their line ends: the last line of a file without a
    // final line feed gains one when lines are appended after it.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
    start = nl + 1;
  }
  return lines;
}

// Whether after is before with one run of lines inserted.
bool onlyInsertsLines(const std::string& before, const std::string& after) {
  auto a = linesOf(before), b = linesOf(after);
  // Equal or fewer lines cannot be an insertion. The test also keeps the two loops below within b,
  // because they count up to the size of a and b is longer.
  if (b.size() <= a.size()) return false;
  size_t head = 0;
  while (head < a.size() && a[head] == b[head]) ++head;
  // The tail may take just the lines that the head has not counted, so a repeated line is not
  // counted twice. For p, q turned into p, x, q the head is 1 and the tail is 1, together the two
  // lines of before. Had q been changed as well, the sum would fall short.
  size_t tail = 0;
  while (tail < a.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  return head + tail == a.size();
}

// Looks for the text from the first "#" of a line to its end, anywhere in the result. Column and
// order are not compared, since an insertion may move the lines.
void expectCommentsKept(const std::string& before, const std::string& after, const std::string& what) {
  for (const std::string& line : linesOf(before)) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) {
      EXPECT_NE(after.find(line.substr(hash)), std::string::npos) << what << ": lost " << line;
    }
  }
}

TEST(SpliceHosts, AddThenRemoveGivesBackTheFileAndOnlyInsertsLines) {
  // Each shape is tried with LF, with CRLF and without its final line feed, because the splice has
  // to add and take away line ends that match the file's own.
  for (std::string inventory : kInventories) {
    for (const std::string& text : {inventory, crlf(inventory), noFinalLineFeed(inventory)}) {
      // The names aim at different places in a table: "0first" sorts before the ungrouped hosts of
      // these texts, and "zz" comes after names such as default, mail and solo. So an entry is put
      // in, and taken out again, at either end.
      for (const std::string name : {"x", "web1a", "zz", "0first"}) {
        const std::string added = changeHosts(text, add(name));
        // A flow table gets its entry inside a line.
        if (text.find("ungrouped: {") == std::string::npos) {
          EXPECT_TRUE(onlyInsertsLines(text, added)) << text << "\n--- after adding " << name << ":\n"
                                                     << added;
        }
        expectCommentsKept(text, added, "add " + name);
        // The comparison is of bytes. Indentation, blanks before a bracket and a missing line feed
        // at the end must all return, though the second change sees nothing but the text the first
        // one wrote.
        EXPECT_EQ(changeHosts(added, drop(name)), text) << text;
      }
      const std::string removed = changeHosts(text, drop("web1"));
      expectCommentsKept(text, removed, "remove");
    }
  }
}

TEST(SpliceHosts, NoChangeNoWrite) {
  TempDir dir;
  const std::string text = "ungrouped:\n  hosts:\n    web: {ansible_host: 10.0.0.2, ansible_port: 0x16}\n";
  WriteFile(dir / "hosts.yml", text);
  // Taken before the first write, so that it can be told whether the file was touched at all and
  // not just whether its text is the same.
  struct stat before;
  ASSERT_EQ(::stat((dir / "hosts.yml").c_str(), &before), 0);
  auto config = ReadHosts(dir.path());
  ASSERT_TRUE(config);
  // An erase that finds nothing leaves the record equal to the file, and the write must notice
  // that by itself: it gets the whole record and no word of what was done to it.
  config->Ungrouped.Hosts.erase("absent");
  ASSERT_FALSE(WriteHosts(dir.path(), *config));
  config->Ungrouped.Hosts["web"].Port = 22;  // the same value in another notation
  ASSERT_FALSE(WriteHosts(dir.path(), *config));
  struct stat after;
  ASSERT_EQ(::stat((dir / "hosts.yml").c_str(), &after), 0);
  // The inode would change if a new file were put in the place of the old one, and the
  // modification time if the same file were written again. Equal content alone would show neither.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(ReadFile(dir / "hosts.yml"), text);
}

TEST(SpliceHosts, MergedContentIsNeverWrittenAsTheMappingsOwn) {
  // The record lists m among the hosts, as the merge brings it in, so a writer that went by the
  // record alone would add it as an entry. In the second case the tag makes "x" a merge key, so it
  // must not be taken for a host of that name either.
  runCases({
      {"a host merged into the table stays merged when another is added",
       "base: &b {m: {ansible_port: 1}}\nungrouped:\n  hosts:\n    <<: *b\n    a: {ansible_port: 2}\n",
       onHosts(add("c")),
       "base: &b {m: {ansible_port: 1}}\nungrouped:\n  hosts:\n    <<: *b\n    a: {ansible_port: 2}\n"
       "    c:\n      ansible_host: 10.0.0.9\n      ansible_port: 2222\n      ansible_user: deploy\n"
       "      ansible_python_interpreter: /usr/bin/python3\n"},
      {"a key tagged !!merge merges whatever its text",
       "base: &b {m: {ansible_port: 1}}\nungrouped:\n  hosts: {!!merge x: *b, a: {ansible_port: 2}}\n",
       onHosts(add("c")),
       "base: &b {m: {ansible_port: 1}}\nungrouped:\n  hosts: {!!merge x: *b, a: {ansible_port: 2}, c: "
       "{ansible_host: 10.0.0.9, ansible_port: 2222, ansible_user: deploy, ansible_python_interpreter: "
       "/usr/bin/python3}}\n"},
  });
  // An ungrouped whose own table sits beside a merged one lists its own.
  auto config = [] {
    // Read inside a lambda, so that the directory is done with before the checks, which need the
    // config alone.
    TempDir dir;
    WriteFile(dir / "hosts.yml", "ungrouped:\n  <<: {hosts: {merged: ~}}\n  hosts: {own: ~}\n");
    return ReadHosts(dir.path());
  }();
  ASSERT_TRUE(config) << config.error().message();
  // The hosts key that ungrouped has itself hides the merged one whole, so "merged" is not among
  // the hosts and no later write could bring it in.
  EXPECT_EQ(config->Ungrouped.Hosts.size(), 1u);
  EXPECT_EQ(config->Ungrouped.Hosts.count("own"), 1u);
}

TEST(SpliceHosts, LineBreaksASpliceCannotCountAreRefused) {
  // libyaml breaks lines at these too; what is written would land elsewhere.
  for (std::string brk : {"\r", "\xc2\x85", "\xe2\x80\xa8"}) {
    // The three breaks are a lone carriage return, U+0085 and U+2028. Each stands inside a quoted
    // value, so the file can still be read, and it is the write that refuses.
    const std::string text = "ungrouped:\n  hosts:\n    a: {ansible_user: \"x" + brk + "y\"}\n";
    EXPECT_EQ(changeHosts(text, add("b")),
              "ERROR: yaml: hosts.yml не меняется на месте: файл не в UTF-8 или его строки кончаются не на "
              "LF и не на "
              "CRLF");
  }
}

TEST(SpliceHosts, ChangesThroughAnAliasAreRefused) {
  // The value of host a is the table defined at h, so a new port written through the alias would
  // change h as well, and the write is refused. Taking a out touches the alias alone. As the table
  // is then empty and the file has other content, the keys hosts and ungrouped go with it.
  const std::string text = "h: &h {ansible_port: 1}\nungrouped:\n  hosts:\n    a: *h\n";
  EXPECT_EQ(
      changeHosts(text, add("a", {"", 2, "", ""})),
      "ERROR: yaml: line 4: вместо хоста \"a\" в hosts.yml стоит псевдоним (*alias), и через него файл не "
      "меняется: правка изменила бы и то место, на которое он ссылается");
  // Removing it is fine: the anchor stays where it is defined.
  EXPECT_EQ(changeHosts(text, drop("a")), "h: &h {ansible_port: 1}\n");
}

// Has keys the model does not know, such as tasks, and no roles. That is why a play built on it
// loses its whole roles key when the last role goes. The cases append a roles key to this text, so
// it must end with a line feed and keep its keys at two columns.
const std::string kPlay =
    "# site\n"
    "- name: web servers   # the main play\n"
    "  hosts: web\n"
    "  become: yes\n"
    "  tasks:\n"
    "    - debug: msg=hi\n";

TEST(SplicePlaybook, RolesComeAndGoInTheListsLayout) {
  // A new item follows the list it joins: the column of its dashes, its brackets, or one item to a
  // line with the trailing comma kept. The role "a: b" is quoted because it would otherwise read
  // as a table. Where the play has nothing beyond the keys of the model, removing the last role
  // leaves "roles: []" and not a missing key. The last case has the same role in two plays and
  // must change the first one alone.
  runCases({
      {"a play without roles gets the key at its end", kPlay, onPlay(addRole("nginx")),
       kPlay + "  roles:\n    - nginx\n"},
      {"a block list gets an item at its indentation", kPlay + "  roles:\n  - common   # base\n  - web\n",
       onPlay(addRole("db")), kPlay + "  roles:\n  - common   # base\n  - web\n  - db\n"},
      {"a flow list gets a flow item", kPlay + "  roles: [common, web]\n", onPlay(addRole("a: b")),
       kPlay + "  roles: [common, web, 'a: b']\n"},
      {"a flow list with a trailing comma", kPlay + "  roles: [\n    common,\n  ]\n", onPlay(addRole("web")),
       kPlay + "  roles: [\n    common,\n    web,\n  ]\n"},
      {"[] becomes the writer's block list", kPlay + "  roles: []\n", onPlay(addRole("db")),
       kPlay + "  roles:\n    - db\n"},
      {"a removed item takes its comment; the others stay",
       kPlay + "  roles:\n    - common   # base\n    - web  # front\n    # keep me\n    - db\n",
       onPlay(dropRole("web")), kPlay + "  roles:\n    - common   # base\n    # keep me\n    - db\n"},
      {"flow: commas stay valid", kPlay + "  roles: [a, b, c]\n", onPlay(dropRole("a")),
       kPlay + "  roles: [b, c]\n"},
      {"the last role of a play with more than the model: the key goes", kPlay + "  roles:\n    - web\n",
       onPlay(dropRole("web")), kPlay},
      {"the last role of a model-only play: roles: []",
       "- hosts: all\n  roles:\n    - web\n  gather_facts: yes\n", onPlay(dropRole("web")),
       "- hosts: all\n  roles: []\n  gather_facts: yes\n"},
      {"only the first play changes", "- hosts: a\n  roles: [x]\n- hosts: b\n  roles: [x]\n",
       onPlay(dropRole("x")), "- hosts: a\n  roles: []\n- hosts: b\n  roles: [x]\n"},
  });
}

TEST(SplicePlaybook, MergeKeysTakeTheWinnersListWhole) {
  // Two roles lists are in reach of the play, one merged and one its own. Its own wins, so the new
  // role must go there; put into the merged list, it would have no effect on what is read back.
  const std::string text = "- <<: {roles: [merged]}\n  hosts: all\n  roles: [own]\n";
  TempDir dir;
  WriteFile(dir / "playbook.yml", text);
  auto play = ReadPlaybook(dir.path());
  ASSERT_TRUE(play) << play.error().message();
  EXPECT_EQ(play->Roles, std::vector<std::string>{"own"});
  EXPECT_EQ(changePlay(text, addRole("new")), "- <<: {roles: [merged]}\n  hosts: all\n  roles: [own, new]\n");
}

TEST(SplicePlaybook, AddThenRemoveGivesBackTheFile) {
  // The shapes differ in what follows the roles or stands beside them: nothing, no roles key at
  // all, a comment and a second play after a flow list, or a closing comment under dashes that
  // stand at the column of the key.
  const std::string playbooks[] = {
      kHeader +
          "- hosts: all\n  gather_facts: true\n  pre_tasks:\n    - name: Include vars\n"
          "      include_vars: vars/{{ inventory_hostname }}.vars.yml\n  roles:\n    - nginx\n",
      kPlay,
      "---\n- hosts: db\n  vars:\n    x: &x 1\n  roles: [ common ]   # flow\n\n- import_playbook: "
      "other.yml\n",
      "- hosts: all\n  roles:\n  - role_a\n  # the end\n",
  };
  for (const std::string& playbook : playbooks) {
    for (const std::string& text : {playbook, crlf(playbook), noFinalLineFeed(playbook)}) {
      // A text ending with a line break, at the end of a file without one,
      // is quoted: a literal block there would lose its break.
      for (const std::string role : {"r", "two\nlines\n"}) {
        const std::string added = changePlay(text, addRole(role));
        expectCommentsKept(text, added, "role create");
        // dropRole compares the whole string, so this also checks that the name with line feeds
        // was read back exactly. If one of its breaks were lost, nothing would match and the added
        // item would stay in the file.
        EXPECT_EQ(changePlay(added, dropRole(role)), text) << text << "\n--- added:\n" << added;
      }
    }
  }
}

// Adding an entry and removing it again, in one run: the bytes the operator
// wrote come back, the emptied collection's comment and form included.
std::function<std::string(const std::string&)> hostRoundTrip(const std::string& name) {
  // The second call starts from a fresh directory with the text alone, so nothing remembers that
  // the table was empty before. What the file looked like must follow from the comments and keys
  // still in it.
  return [=](const std::string& in) { return changeHosts(changeHosts(in, add(name)), drop(name)); };
}
std::function<std::string(const std::string&)> roleRoundTrip(const std::string& name) {
  return [=](const std::string& in) { return changePlay(changePlay(in, addRole(name)), dropRole(name)); };
}

TEST(SpliceEmptied, AnEmptiedCollectionTheOperatorWroteComesBack) {
  const std::string groups = "web:\n  hosts:\n    w1:\n";
  // Most of the shapes come with another group after them and some without, since a file that
  // holds more than the model is treated differently once its last host is gone. The comment on
  // the line of ungrouped or hosts is what must keep that line in the file.
  const std::vector<std::string> inventories = {
      "# inventory\nungrouped:  # hand-made hosts go here\n" + groups,
      "ungrouped:  # hand-made hosts go here\n",
      "ungrouped:\n  hosts:  # c\n" + groups,
      "ungrouped:\n  hosts:  # c\n",
      "ungrouped:\n  vars: {a: 1}\n  hosts:   # c\n" + groups,
      "ungrouped:\n  hosts: {}   # none yet\n" + groups,
      "ungrouped: {hosts: {}}  # c\n" + groups,
  };
  // The names of the cases point into the strings of inventories and plays. Both vectors are const
  // and last until runCases returns; a loop by value would leave the pointers dangling.
  std::vector<Case> cases;
  for (const std::string& text : inventories)
    cases.push_back({text.c_str(), text, hostRoundTrip("n1"), text});
  const std::vector<std::string> plays = {
      kPlay + "  roles: [] # none yet\n",
      kPlay + "  roles:   # none yet\n",
      "- hosts: all\n  roles: []  # c\n",
      "- hosts: all\n  roles:  # c\n- hosts: db\n",
  };
  for (const std::string& text : plays) cases.push_back({text.c_str(), text, roleRoundTrip("zz"), text});
  runCases(cases);
}

// Empties the list in one change, so the writer has to remove several items at once and settle
// what remains of the key, instead of meeting the last item alone.
PlayChange noRoles() {
  return [](Playbook& p) { p.Roles.clear(); };
}

TEST(SpliceEmptied, TheLastEntryOfEachShape) {
  // A flow collection keeps its brackets and the comment behind them. A block list leaves its key
  // in place if there is a comment on the key's line or on a line of its own among the items;
  // otherwise the key goes too. A comment behind an item, such as "# b", goes with that item.
  runCases({
      {"a flow list stays as [] with its comment", kPlay + "  roles: [a, b]  # c\n", onPlay(noRoles()),
       kPlay + "  roles: []  # c\n"},
      {"a block list under a commented key: the key line alone",
       kPlay + "  roles:  # mine\n    # the base\n    - a\n    - b  # b\n", onPlay(noRoles()),
       kPlay + "  roles:  # mine\n    # the base\n"},
      {"a block list without a comment: the key goes", kPlay + "  roles:\n    - a\n", onPlay(noRoles()),
       kPlay},
      {"a block list with a comment line among its items: the key and the comment stay",
       kPlay + "  roles:\n    - a\n    # the base\n    - b\n", onPlay(noRoles()),
       kPlay + "  roles:\n    # the base\n"},
      {"a flow table stays as {} with its comment",
       "ungrouped:\n  hosts: {a: ~, b: ~}  # c\n" + std::string("web: ~\n"),
       onHosts([](THosts& h) { h.clear(); }), "ungrouped:\n  hosts: {}  # c\nweb: ~\n"},
      {"a block table under a commented ungrouped: that line alone",
       "ungrouped:  # mine\n  hosts:\n    a:\nweb: ~\n", onHosts(drop("a")), "ungrouped:  # mine\nweb: ~\n"},
      {"the tool's key under an uncommented ungrouped goes with it", "ungrouped:\n  hosts:\n    a:\nweb: ~\n",
       onHosts(drop("a")), "web: ~\n"},
  });
}

// The hosts of other groups: the record without them, written back.
std::string dropGrouped(const std::string& content, const std::string& name) {
  TempDir dir;
  WriteFile(dir / "hosts.yml", content);
  auto config = ReadHosts(dir.path());
  if (!config) return "READ ERROR: " + config.error().message();
  // The change is made to Grouped, not to Ungrouped.Hosts, so the splice has to find the host in
  // the table of the group that lists it.
  config->Grouped.erase(name);
  if (utils::Error err = WriteHosts(dir.path(), *config)) return "ERROR: " + err.message();
  return ReadFile(dir / "hosts.yml");
}

// The group stays, so that its vars and children still count; its hosts key
// goes as one the tool would have added, and a group that held nothing else
// goes back to its bare key.
TEST(SpliceEmptied, AGroupStaysWithoutItsHostsKey) {
  // The hosts key follows the rules of the ungrouped table: it stays for a comment on its line or
  // among its entries, stays as "{}" in flow form, and goes otherwise. The difference is one level
  // up: "web:" remains even with nothing under it, where an ungrouped without a comment would go.
  runCases({
      {"a commented key line", "web:  # front\n  hosts:  # c\n    w1:\n      ansible_port: 1\ndb: ~\n",
       [](const std::string& in) { return dropGrouped(in, "w1"); }, "web:  # front\n  hosts:  # c\ndb: ~\n"},
      {"a flow table", "web:\n  hosts: {w1: ~}  # c\ndb: ~\n",
       [](const std::string& in) { return dropGrouped(in, "w1"); }, "web:\n  hosts: {}  # c\ndb: ~\n"},
      {"a block table", "web:\n  hosts:\n    w1:\ndb: ~\n",
       [](const std::string& in) { return dropGrouped(in, "w1"); }, "web:\ndb: ~\n"},
      {"a comment line above the last host", "web:\n  hosts:\n    # spare\n    w1:\ndb: ~\n",
       [](const std::string& in) { return dropGrouped(in, "w1"); }, "web:\n  hosts:\n    # spare\ndb: ~\n"},
      {"a comment line below it, beside vars",
       "web:\n  hosts:\n    w1:\n    # retired: w0\n  vars:\n    x: 1\n",
       [](const std::string& in) { return dropGrouped(in, "w1"); },
       "web:\n  hosts:\n    # retired: w0\n  vars:\n    x: 1\n"},
      {"a group with vars", "web:\n  vars:\n    x: 1\n  hosts:\n    w1:\ndb: ~\n",
       [](const std::string& in) { return dropGrouped(in, "w1"); }, "web:\n  vars:\n    x: 1\ndb: ~\n"},
      {"a group under children", "all:\n  children:\n    web:\n      hosts:\n        w1:\n    db:\n",
       [](const std::string& in) { return dropGrouped(in, "w1"); }, "all:\n  children:\n    web:\n    db:\n"},
  });
}

TEST(SpliceShared, ACollectionAnAliasRefersToIsNotChanged) {
  // In these five texts an anchor marks what the change would touch, and an alias uses it again
  // elsewhere. The anchor sits on a flow list, a block list, the hosts table, the whole ungrouped
  // group and a single host.
  const std::string roles = "- hosts: a\n  roles: &r [a, b]\n- hosts: b\n  roles: *r\n";
  const std::string blockRoles = "- hosts: a\n  roles: &r\n    - a\n- hosts: b\n  roles: *r\n";
  const std::string table = "ungrouped: {hosts: &h {a: {ansible_port: 1}}}\nweb: {hosts: *h}\n";
  // Here the anchor is not on the hosts table but on the mapping around it. The change must still
  // be refused, because web is the same mapping and would lose the host as well.
  const std::string group = "ungrouped: &u\n  hosts:\n    a:\nall:\n  children:\n    web: *u\n";
  const std::string host = "ungrouped:\n  hosts:\n    a: &a {ansible_port: 1}\nweb:\n  hosts:\n    b: *a\n";
  struct Refused {
    const char* what;
    std::string before;
    std::function<std::string(const std::string&)> run;
    std::string error;
  };
  const Refused cases[] = {
      {"a role added to a shared list", roles, onPlay(addRole("zz")),
       "Изменение playbook.yml не сделано: список в строке 2 с якорем &r используется ещё и в строке 4 (*r), "
       "и правка изменила бы оба места сразу"},
      {"a role removed from a shared list", roles, onPlay(dropRole("a")),
       "Изменение playbook.yml не сделано: список в строке 2 с якорем &r используется ещё и в строке 4 (*r), "
       "и правка изменила бы оба места сразу"},
      {"the last role of a shared block list", blockRoles, onPlay(dropRole("a")),
       "Изменение playbook.yml не сделано: список в строке 2 с якорем &r используется ещё и в строке 5 (*r), "
       "и правка изменила бы оба места сразу"},
      {"a host added to a shared table", table, onHosts(add("b")),
       "Изменение hosts.yml не сделано: таблица в строке 1 с якорем &h используется ещё и в строке 2 (*h), "
       "и правка изменила бы оба места сразу"},
      {"a host removed from a table inside a shared group", group, onHosts(drop("a")),
       "Изменение hosts.yml не сделано: таблица в строке 1 с якорем &u используется ещё и в строке 6 (*u), "
       "и правка изменила бы оба места сразу"},
      {"a field of a shared host", host, onHosts(add("a", {"", 2, "", ""})),
       "Изменение hosts.yml не сделано: таблица в строке 3 с якорем &a используется ещё и в строке 6 (*a), "
       "и правка изменила бы оба места сразу"},
  };
  // Run here and not through runCases, with the prefix put before each expected text. A CRLF file
  // must give the same message, as its lines count the same.
  for (const Refused& c : cases) {
    EXPECT_EQ(c.run(c.before), "ERROR: " + c.error) << c.what;
    EXPECT_EQ(c.run(crlf(c.before)), "ERROR: " + c.error) << c.what << " (CRLF)";
  }
  // An anchor nothing refers to, or one inside the changed collection,
  // changes nothing elsewhere.
  runCases({
      {"an anchor without an alias", "- hosts: a\n  roles: &r [a]\n", onPlay(addRole("b")),
       "- hosts: a\n  roles: &r [a, b]\n"},
      {"an alias of a host's own table", host, onHosts(add("c")),
       "ungrouped:\n  hosts:\n    a: &a {ansible_port: 1}\n" + std::string(kXBlock6).replace(4, 1, "c") +
           "web:\n  hosts:\n    b: *a\n"},
  });
}

TEST(SpliceEmptyShapes, AnEmptyRootOrPlayTakesTheWritersBlock) {
  const std::string ungroupedX = "ungrouped:\n  hosts:\n" + kXBlock6;
  // An empty "{}" gives way to block keys, since entries under it would not be valid YAML. A
  // comment behind it moves to the line of the first new key. After "---" the keys start on the
  // next line, and after "- " the first key stays on the line of the dash, with the item below it
  // at four columns.
  runCases({
      {"{}", "{}\n", onHosts(add("x")), ungroupedX},
      {"{} with comments around", "# mine\n{}  # empty\n# end\n", onHosts(add("x")),
       "# mine\nungrouped:  # empty\n  hosts:\n" + kXBlock6 + "# end\n"},
      {"--- {}", "--- {}\n", onHosts(add("x")), "---\n" + ungroupedX},
      {"- {}", "- {}\n", onPlay(addRole("r")), "- roles:\n    - r\n"},
      {"- {} among plays, with a comment", "# site\n- {}  # later\n- hosts: db\n", onPlay(addRole("r")),
       "# site\n- roles:  # later\n    - r\n- hosts: db\n"},
  });
}

TEST(SpliceEmptyShapes, AnInventoryWithoutContentKeepsEveryByte) {
  const std::string ungroupedX = "ungrouped:\n  hosts:\n" + kXBlock6;
  // A document without content has no node to splice at, so the place comes from the text: after
  // the last comment, or before the "..." that ends the document. An explicit "~" is taken out,
  // because keys cannot follow a value. Where a later document exists, the change is refused even
  // though the first one is empty.
  runCases({
      {"comments only", "# hosts of the lab\n\n# none yet\n", onHosts(add("x")),
       "# hosts of the lab\n\n# none yet\n" + ungroupedX},
      {"---", "---\n", onHosts(add("x")), "---\n" + ungroupedX},
      {"--- with a comment", "# c\n--- # start\n", onHosts(add("x")), "# c\n--- # start\n" + ungroupedX},
      {"an empty document ended by ...", "---\n# nothing\n...\n", onHosts(add("x")),
       "---\n# nothing\n" + ungroupedX + "...\n"},
      // Ansible reads one document: a later one fails its read, and the
      // edit is refused rather than reported done on such a file.
      {"... before a later document", "--- # first\n...\n---\nother: 1\n", onHosts(add("x")),
       "ERROR: " + kSecondDocument},
      {"an empty document before a later one", "---\n---\nother: 1\n", onHosts(add("x")),
       "ERROR: " + kSecondDocument},
      {"an explicit null", "--- ~\n# c\n", onHosts(add("x")), "---\n# c\n" + ungroupedX},
  });
  // A file of no bytes at all gets the tool's header, as a new one does.
  EXPECT_EQ(changeHosts("", add("x")), kHeader + ungroupedX);
}

}  // namespace
}  // namespace types
