// Reading the documents: what each value means, and every message form.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "types/hosts.h"
#include "types/playbook.h"

namespace types {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kHeader = "# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\n";

// hosts.yml with one host "h" whose properties are the given lines.
std::string oneHost(const std::string& lines) { return kHeader + "ungrouped:\n  hosts:\n    h:\n" + lines; }

// The temporary directory ends with the call, so a test judges the reading by the returned config
// or error alone.
utils::Result<tHostsConfig> readHosts(const std::string& content) {
  TempDir dir;
  WriteFile(dir / "hosts.yml", content);
  return ReadHosts(dir.path());
}

utils::Result<Playbook> readPlaybook(const std::string& content) {
  TempDir dir;
  WriteFile(dir / "playbook.yml", content);
  return ReadPlaybook(dir.path());
}

// The notation decides the number: 022 is octal, 2*8+2 = 18, while 0x16, 0o26 and 0b10110 are all
// 22. A fraction is cut off, not rounded, so 22.9 gives 22 and -0.5 gives 0, which keeps it in
// range. A null or an absent value leaves the port at 0.
TEST(ReadHosts, PortNotations) {
  struct Case {
    const char* written;
    uint16_t port;
  } cases[] = {
      {"22", 22},  {"0x16", 22}, {"022", 18},          {"0o26", 22},         {"0b10110", 22}, {"+22", 22},
      {"2_2", 22}, {"22.9", 22}, {"2.2e1", 22},        {"65535", 65535},     {"0", 0},        {"~", 0},
      {"", 0},     {"null", 0},  {"!!int \"22\"", 22}, {"!!float 22.5", 22}, {"-0", 0},       {"1e-9999", 0},
      {"-0.5", 0},
  };
  for (const Case& c : cases) {
    // The notation goes into the YAML as it stands, without added quotes, so finding its type is
    // part of what is tested. The empty one leaves the key without a value, which is a null.
    auto config = readHosts(oneHost(std::string("      ansible_port: ") + c.written + "\n"));
    ASSERT_TRUE(config) << c.written << ": " << config.error().message();
    EXPECT_EQ(config->Ungrouped.Hosts["h"].Port, c.port) << c.written;
  }
}

// A port is refused when its type is not a number or its value does not fit 16 bits: 65535.9e1 is
// 655359. A prefix without digits, such as 0x, is a string. The message quotes up to ten
// characters whole: 1234567890 appears in full, while 12345678901, one digit longer, is cut to its
// first seven and three dots.
TEST(ReadHosts, PortProblems) {
  struct Case {
    const char* written;
    const char* problem;
  } cases[] = {
      {"70000", "cannot unmarshal !!int `70000` into uint16"},
      {"-1", "cannot unmarshal !!int `-1` into uint16"},
      {"\"22\"", "cannot unmarshal !!str `22` into uint16"},
      {"'22'", "cannot unmarshal !!str `22` into uint16"},
      {"true", "cannot unmarshal !!bool `true` into uint16"},
      {"yes", "cannot unmarshal !!str `yes` into uint16"},
      {"65535.9e1", "cannot unmarshal !!float `65535.9e1` into uint16"},
      {".inf", "cannot unmarshal !!float `.inf` into uint16"},
      {"2024-01-02", "cannot unmarshal !!timestamp `2024-01-02` into uint16"},
      {"[22]", "cannot unmarshal !!seq into uint16"},
      {"{a: 1}", "cannot unmarshal !!map into uint16"},
      {"12345678901", "cannot unmarshal !!int `1234567...` into uint16"},
      {"1234567890", "cannot unmarshal !!int `1234567890` into uint16"},
      {"99999999999999999999999", "cannot unmarshal !!int `9999999...` into uint16"},
      {"!custom 22", "cannot unmarshal !custom `22` into uint16"},
      {"0o", "cannot unmarshal !!str `0o` into uint16"},
      {"-0O", "cannot unmarshal !!str `-0O` into uint16"},
      {"0x", "cannot unmarshal !!str `0x` into uint16"},
  };
  for (const Case& c : cases) {
    auto config = readHosts(oneHost(std::string("      ansible_port: ") + c.written + "\n"));
    ASSERT_FALSE(config) << c.written;
    EXPECT_EQ(config.error().message(), std::string("yaml: unmarshal errors:\n  line 6: ") + c.problem);
  }
}

// A text field takes the characters of the scalar, not the value they would have as a number or a
// boolean: 022 does not become 18 and yes does not become true. A !!binary scalar is the
// exception, since its base64 is decoded first.
TEST(ReadHosts, TextFieldsKeepTheExactCharacters) {
  auto config =
      readHosts(oneHost("      ansible_host: 022\n"
                        "      ansible_user: yes\n"
                        "      ansible_python_interpreter: !!binary L3Vzci9iaW4vcHl0aG9uMw==\n"));
  ASSERT_TRUE(config) << config.error().message();
  EXPECT_EQ(config->Ungrouped.Hosts["h"], (THostProps{"022", 0, "yes", "/usr/bin/python3"}));
}

// Keys the model does not know are passed over at the top, beside hosts and inside a host,
// whatever their value: "vars: 3" is not even a table and raises no error. A host without a value
// still counts and gets default properties.
TEST(ReadHosts, ExtraKeysAndGroupsAreAccepted) {
  auto config = readHosts(kHeader +
                          "all:\n  vars: {x: 1}\n"
                          "ungrouped:\n"
                          "  hosts:\n"
                          "    h:\n"
                          "      ansible_host: a\n"
                          "      ansible_become: true\n"
                          "    g:\n"
                          "  vars: 3\n");
  ASSERT_TRUE(config) << config.error().message();
  EXPECT_EQ(config->Ungrouped.Hosts.size(), 2u);
  EXPECT_EQ(config->Ungrouped.Hosts["h"].Host, "a");
  EXPECT_EQ(config->Ungrouped.Hosts["g"], THostProps());
}

// An ungrouped or hosts key that is null or missing reads as an empty table, not as an error. In
// the last content the key itself is null: that entry is dropped although its value is a proper
// host.
TEST(ReadHosts, NullTableAndNullKeys) {
  for (std::string content :
       {kHeader + "ungrouped:\n", kHeader + "ungrouped:\n  hosts: ~\n", kHeader + "other: 1\n",
        kHeader + "ungrouped:\n  hosts:\n    ~: {ansible_host: x}\n"}) {
    auto config = readHosts(content);
    ASSERT_TRUE(config) << content << config.error().message();
    EXPECT_TRUE(config->Ungrouped.Hosts.empty()) << content;
  }
}

TEST(ReadHosts, MessagesForTheWrongShapes) {
  struct Case {
    std::string content;
    std::string message;
  } cases[] = {
      {kHeader + "- a\n",
       "yaml: unmarshal errors:\n  line 3: cannot unmarshal !!seq into types.tHostsConfig"},
      {kHeader + "hello\n",
       "yaml: unmarshal errors:\n  line 3: cannot unmarshal !!str `hello` into types.tHostsConfig"},
      {kHeader + "ungrouped: [1]\n",
       "yaml: unmarshal errors:\n  line 3: cannot unmarshal !!seq into types.tUngrouped"},
      {kHeader + "ungrouped:\n  hosts: [a, b]\n",
       "yaml: unmarshal errors:\n  line 4: cannot unmarshal !!seq into types.THosts"},
      {kHeader + "ungrouped:\n  hosts:\n    h: 1\n",
       "yaml: unmarshal errors:\n  line 5: cannot unmarshal !!int `1` into types.THostProps"},
      {oneHost("      ansible_user: [root]\n      ansible_host: {a: b}\n"),
       "yaml: unmarshal errors:\n  line 6: cannot unmarshal !!seq into string\n"
       "  line 7: cannot unmarshal !!map into string"},
      // Problems in document order, collected over the whole file.
      {kHeader + "ungrouped:\n  hosts:\n    a:\n      ansible_port: x\n    b:\n      ansible_port: 1.5e9\n"
                 "    c: [1]\n",
       "yaml: unmarshal errors:\n  line 6: cannot unmarshal !!str `x` into uint16\n"
       "  line 8: cannot unmarshal !!float `1.5e9` into uint16\n"
       "  line 9: cannot unmarshal !!seq into types.THostProps"},
      {kHeader +
           "ungrouped:\n  hosts:\n    web:\n      ansible_host: a\n    \"web\":\n      ansible_host: b\n",
       "yaml: unmarshal errors:\n  line 7: mapping key \"web\" already defined at line 5"},
      {kHeader + "ungrouped:\n  hosts:\n    \"a\\\"b\\t\": {}\n    'a\"b\t': {}\n",
       "yaml: unmarshal errors:\n  line 6: mapping key \"a\\\"b\\t\" already defined at line 5"},
      // A !!binary key counts by its bytes: this one is "abc" again.
      {kHeader + "ungrouped:\n  hosts:\n    abc: {}\n    !!binary YWJj: {}\n",
       "yaml: unmarshal errors:\n  line 6: mapping key \"YWJj\" already defined at line 5"},
      {oneHost("      ansible_host: a\n      ansible_host: b\n"),
       "yaml: unmarshal errors:\n  line 7: mapping key \"ansible_host\" already defined at line 6"},
      {kHeader + "ungrouped:\n  hosts:\n    h:\n      ansible_host: a: b\n",
       "yaml: line 6: mapping values are not allowed in this context"},
      {kHeader + "ungrouped:\n  hosts:\n   bad\n    h: {}\n",
       "yaml: line 6: mapping values are not allowed in this context"},
      {kHeader + "a: [1, 2\n", "yaml: line 4: did not find expected ',' or ']'"},
      {kHeader + "a: @x\n", "yaml: line 3: found character that cannot start any token"},
      {kHeader + "a: \"x\n", "yaml: line 4: found unexpected end of stream"},
      {kHeader + "a:\n  b: c\n d: e\n", "yaml: line 5: did not find expected key"},
      {kHeader + "!x!y z\n", "yaml: line 3: found undefined tag handle"},
      {kHeader + "a: \x01\n", "yaml: control characters are not allowed"},
      {kHeader + "a: *nope\n", "yaml: line 3: unknown anchor 'nope' referenced"},
      {kHeader + "a: &x [*x]\n", "yaml: line 3: unknown anchor 'x' referenced"},
  };
  for (const Case& c : cases) {
    auto config = readHosts(c.content);
    ASSERT_FALSE(config) << c.content;
    EXPECT_EQ(config.error().message(), c.message) << c.content;
  }
}

TEST(ReadHosts, BinaryKeysAreNamedByTheirBytes) {
  // The same pair of keys in a record-sized table and in one large enough
  // to be checked by hash.
  for (int extra : {0, 20}) {
    // The first key decodes to "A", while the second is the plain text "QQ==". They are spelled
    // alike in the source but are different names, so they must not be reported as a repeated key.
    std::string content = kHeader + "ungrouped:\n  hosts:\n    !!binary QQ==: {}\n    QQ==: {}\n";
    for (int i = 0; i < extra; ++i) content += "    h" + std::to_string(i) + ": {}\n";
    auto config = readHosts(content);
    ASSERT_TRUE(config) << config.error().message();
    // Both keys survive beside the fillers: 2 hosts in the small table, 22 in the large one.
    EXPECT_EQ(config->Ungrouped.Hosts.size(), 2u + extra);
    EXPECT_EQ(config->Ungrouped.Hosts.count("A"), 1u);
    EXPECT_EQ(config->Ungrouped.Hosts.count("QQ=="), 1u);
  }
}

TEST(ReadHosts, DefaultInventoryWithPort70000OnLine7) {
  auto config = readHosts(kHeader +
                          "ungrouped:\n"
                          "  hosts:\n"
                          "    default:\n"
                          "      ansible_host: 127.0.0.1\n"
                          "      ansible_port: 70000\n"
                          "      ansible_user: root\n"
                          "      ansible_python_interpreter: /usr/bin/python3\n");
  ASSERT_FALSE(config);
  EXPECT_EQ(config.error().message(),
            "yaml: unmarshal errors:\n  line 7: cannot unmarshal !!int `70000` into uint16");
}

TEST(ReadHosts, TheWholeLanguage) {
  // Flow style, anchors, aliases, merge keys, tags, every scalar style,
  // a second document that is not read.
  auto config = readHosts(kHeader +
                          "defaults: &d {ansible_port: 2222, ansible_user: 'ops'}\n"
                          "ungrouped:\n"
                          "  hosts:\n"
                          "    a: {<<: *d, ansible_host: \"10.0.0.1\"}\n"
                          "    b:\n"
                          "      <<: [{ansible_user: first}, *d]\n"
                          "      ansible_port: 22\n"
                          "      ansible_host: >-\n"
                          "        folded\n"
                          "        text\n"
                          "      ansible_python_interpreter: |\n"
                          "        /usr/bin/python3\n"
                          "    ? !!str c\n"
                          "    : *d\n"
                          "--- [ this, is, not, read ]\n");
  ASSERT_TRUE(config) << config.error().message();
  // Host a takes its port and user from the merged defaults. In b the first source of the merge
  // list gives the user, so "first" beats "ops", and its own port 22 beats 2222. The ">-" style
  // joins its lines with a space and drops the last break; "|" keeps that break, hence the "\n"
  // after the interpreter. Host c is the defaults table itself, through an alias.
  THosts want = {
      {"a", {"10.0.0.1", 2222, "ops", ""}},
      {"b", {"folded text", 22, "first", "/usr/bin/python3\n"}},
      {"c", {"", 2222, "ops", ""}},
  };
  EXPECT_EQ(config->Ungrouped.Hosts, want);
}

TEST(ReadHosts, MergeKeysGiveTheWinningValueWhole) {
  // Own keys win over merged ones, wherever the merge key stands; of several
  // sources the earlier wins, with what it merges in itself; a host or a
  // table that wins is taken whole, never combined with the loser.
  auto config =
      readHosts(kHeader +
                "ungrouped:\n"
                "  <<: {hosts: {m: {ansible_host: merged}}}\n"
                "  hosts:\n"
                "    <<: {a: {ansible_host: merged, ansible_user: m}, b: {ansible_port: 7}}\n"
                "    a: {ansible_host: own}\n"
                "    own:\n"
                "      ansible_port: 22\n"
                "      <<:\n"
                "        - {ansible_user: first, ansible_port: 1, <<: {ansible_host: deep}}\n"
                "        - {ansible_user: second, ansible_host: second, ansible_python_interpreter: p}\n");
  ASSERT_TRUE(config) << config.error().message();
  // The merged hosts table with m is gone, because ungrouped has a hosts key of its own. Host a
  // has no user: the merged a lost whole. In "own" the port 22 beats 1, "deep" comes from the
  // merge nested in the first source and so beats "second", and the interpreter is p because the
  // second source alone has one.
  THosts want = {
      {"a", {"own", 0, "", ""}},
      {"b", {"", 7, "", ""}},
      {"own", {"deep", 22, "first", "p"}},
  };
  EXPECT_EQ(config->Ungrouped.Hosts, want);
}

// There is no header here: the text opens with the byte order mark FF FE, from which the encoding
// is to be recognised. The host name must come back in UTF-8, or the lookup at the end would not
// find its port.
TEST(ReadHosts, Utf16WithByteOrderMark) {
  std::string utf8 = "ungrouped:\n  hosts:\n    сервер: {ansible_port: 22}\n";
  // UTF-16LE by hand: every character here is in the BMP.
  std::string utf16 = "\xff\xfe";
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    unsigned cp;
    // One-byte and two-byte UTF-8 sequences are handled, which covers ASCII and Cyrillic. A
    // character from U+0800 up in the text above would need a third branch.
    if (c < 0x80) {
      cp = c;
      i += 1;
    } else {
      // Five bits come from the lead byte and six from the next. The first letter of the host name
      // is D1 81: 0x11 shifted by 6 is 0x440, and with the 1 it gives U+0441.
      cp = ((c & 0x1f) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3f);
      i += 2;
    }
    // Little-endian puts the low byte first, so U+0441 becomes 41 04.
    utf16 += static_cast<char>(cp & 0xff);
    utf16 += static_cast<char>(cp >> 8);
  }
  auto config = readHosts(utf16);
  ASSERT_TRUE(config) << config.error().message();
  EXPECT_EQ(config->Ungrouped.Hosts["сервер"].Port, 22);
}

TEST(ReadHosts, MissingFile) {
  TempDir dir;
  auto config = ReadHosts(dir.path());
  ASSERT_FALSE(config);
  EXPECT_EQ(config.error().message(), "open " + dir.path() + "/hosts.yml: no such file or directory");
}

TEST(ReadHosts, ExcessiveAliasingEndsTheRead) {
  std::string laughs = kHeader + "l0: &l0 {ansible_host: a, ansible_user: b}\n";
  // Each level merges the one below it ten times, so l9 stands for 10^9 copies of l0 although the
  // text has a dozen or so lines. The read has to stop on the amount of aliasing rather than
  // expand it.
  for (int i = 1; i <= 9; ++i) {
    laughs += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " {<<: [";
    for (int k = 0; k < 10; ++k) laughs += (k ? ", *l" : "*l") + std::to_string(i - 1);
    laughs += "]}\n";
  }
  auto config = readHosts(laughs + "ungrouped:\n  hosts:\n    h: *l9\n");
  ASSERT_FALSE(config);
  // The refusal names no line, since it concerns the document as a whole.
  EXPECT_EQ(config.error().message(), "yaml: document contains excessive aliasing");
}

// Neither writer creates a missing directory: the failed open comes back as an error that names
// the full path of the file.
TEST(WriteHosts, MissingDirectory) {
  TempDir dir;
  tHostsConfig config;
  EXPECT_EQ(WriteHosts(dir / "none", config).message(),
            "open " + dir.path() + "/none/hosts.yml: no such file or directory");
  EXPECT_EQ(WritePlaybook(dir / "none", Playbook()).message(),
            "open " + dir.path() + "/none/playbook.yml: no such file or directory");
}

// The words yes, no, on, off, Y and N count as booleans in quotes or out, but true and false do so
// without quotes alone: in quotes they are strings and are refused below. Numbers, other words and
// lists are refused too.
TEST(ReadPlaybook, GatherFactsSpellings) {
  struct Case {
    const char* written;
    bool value;
  } cases[] = {{"true", true},   {"True", true}, {"TRUE", true},    {"false", false}, {"False", false},
               {"FALSE", false}, {"yes", true},  {"\"yes\"", true}, {"'Y'", true},    {"on", true},
               {"ON", true},     {"no", false},  {"'off'", false},  {"N", false},     {"!!bool true", true}};
  for (const Case& c : cases) {
    auto play = readPlaybook(kHeader + "- hosts: all\n  gather_facts: " + c.written + "\n");
    ASSERT_TRUE(play) << c.written << ": " << play.error().message();
    EXPECT_EQ(play->GatherFacts, c.value) << c.written;
  }
  for (const char* bad : {"\"true\"", "'false'", "1", "maybe", "[true]"}) {
    auto play = readPlaybook(kHeader + "- hosts: all\n  gather_facts: " + bad + "\n");
    ASSERT_FALSE(play) << bad;
  }
  // The loop above has already shown that this text is refused, so the error is read here without
  // a check.
  auto play = readPlaybook(kHeader + "- hosts: all\n  gather_facts: \"true\"\n");
  EXPECT_EQ(play.error().message(),
            "yaml: unmarshal errors:\n  line 4: cannot unmarshal !!str `true` into bool");
}

// Nulls are skipped at every level: the play read is the first that is not null, the null task
// vanishes, and so does the null role. The role 22 keeps its characters as text. Unknown keys such
// as become and tags are passed over, a missing gather_facts is false, and nothing of the db play
// gets in.
TEST(ReadPlaybook, FirstPlayOfSeveral) {
  auto play = readPlaybook(kHeader +
                           "- ~\n"
                           "- hosts: web\n"
                           "  become: true\n"
                           "  pre_tasks:\n"
                           "    - ~\n"
                           "    - name: n\n"
                           "      include_vars: v\n"
                           "      tags: [x]\n"
                           "  roles: [a, ~, 22]\n"
                           "- hosts: db\n");
  ASSERT_TRUE(play) << play.error().message();
  EXPECT_EQ(play->Hosts, "web");
  EXPECT_FALSE(play->GatherFacts);
  EXPECT_EQ(play->PreTasks, (std::vector<Task>{{"n", "v"}}));
  EXPECT_EQ(play->Roles, (std::vector<std::string>{"a", "22"}));
}

// The play has no hosts key of its own, so that comes from the merge. Its own roles and pre_tasks
// replace the merged lists and are not joined to them, so neither "merged" nor "m" appears.
TEST(ReadPlaybook, MergedListsLoseToTheOwnWhole) {
  auto play = readPlaybook(kHeader +
                           "- <<: {roles: [merged], hosts: web, pre_tasks: [{name: m}]}\n"
                           "  roles: [own]\n"
                           "  pre_tasks: [{name: own}]\n");
  ASSERT_TRUE(play) << play.error().message();
  EXPECT_EQ(play->Hosts, "web");
  EXPECT_EQ(play->Roles, std::vector<std::string>{"own"});
  EXPECT_EQ(play->PreTasks, (std::vector<Task>{{"own", ""}}));
}

// No bytes at all, a header without content, an empty list, a list of nulls and a null document
// are one and the same failure to the caller, with one message that gives no line.
TEST(ReadPlaybook, NoPlay) {
  for (std::string content :
       {std::string(), kHeader, kHeader + "[]\n", kHeader + "- ~\n- null\n", kHeader + "~\n"}) {
    auto play = readPlaybook(content);
    ASSERT_FALSE(play) << content;
    EXPECT_EQ(play.error().message(), "в playbook.yml нет ни одного плея") << content;
  }
}

TEST(ReadPlaybook, MessagesForTheWrongShapes) {
  const std::string newSpace = kHeader +
                               "- hosts: all\n"
                               "  gather_facts: true\n"
                               "  pre_tasks:\n"
                               "    - name: Include vars\n"
                               "      include_vars: vars/{{ inventory_hostname }}.vars.yml\n";
  struct Case {
    std::string content;
    std::string message;
  } cases[] = {
      {newSpace + "  roles: nginx\n",
       "yaml: unmarshal errors:\n  line 8: cannot unmarshal !!str `nginx` into []string"},
      {kHeader + "hosts: all\n",
       "yaml: unmarshal errors:\n  line 3: cannot unmarshal !!map into []types.Playbook"},
      {kHeader + "- all\n",
       "yaml: unmarshal errors:\n  line 3: cannot unmarshal !!str `all` into types.Playbook"},
      {kHeader + "- pre_tasks: {name: x}\n",
       "yaml: unmarshal errors:\n  line 3: cannot unmarshal !!map into []types.Task"},
      {kHeader + "- pre_tasks: [x]\n",
       "yaml: unmarshal errors:\n  line 3: cannot unmarshal !!str `x` into types.Task"},
      {kHeader + "- hosts: [a]\n  roles: [[a]]\n  pre_tasks: [{name: {}}]\n",
       "yaml: unmarshal errors:\n  line 3: cannot unmarshal !!seq into string\n"
       "  line 4: cannot unmarshal !!seq into string\n"
       "  line 5: cannot unmarshal !!map into string"},
  };
  for (const Case& c : cases) {
    auto play = readPlaybook(c.content);
    ASSERT_FALSE(play) << c.content;
    EXPECT_EQ(play.error().message(), c.message) << c.content;
  }
}

}  // namespace
}  // namespace types
