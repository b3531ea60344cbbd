// The names `hosts add` takes: only those Ansible reads back as that one
// host, in the inventory and in the host pattern of install.
#include <gtest/gtest.h>

#include "space_fixture.h"

namespace space_worker_test {
namespace {

using space_worker::SpaceWorker;

// The address, port and user are constant, so what an add does depends on the name and on what is
// already on disk.
class HostNamesTest : public SpaceTest {
 protected:
  // Level 3 logs down to [trace], so an empty output means that the call stopped before its first
  // logged step.
  Outcome Add(const std::string& name) {
    return Run(3, [&](SpaceWorker& w) { return w.HostsAdd(name, "10.0.0.9", 2222, "deploy"); });
  }
};

// These constants are the part of the message after the quoted name; refused() puts the common
// beginning in front.
const std::string kSpace =
    "имя не может содержать пробельные символы и переводы строк, в шаблоне хостов Ansible "
    "они разделяют имена";
const std::string kBrackets =
    "имя не может содержать \"[\" и \"]\", Ansible читает их в инвентаре как диапазон хостов";
const std::string kComma = "имя не может содержать \",\", в шаблоне хостов Ansible она разделяет имена";
const std::string kColon =
    "имя не может содержать \":\", если оно не IPv6-адрес: Ansible читает \":\" в инвентаре как начало "
    "порта, а в шаблоне хостов — как разделитель имён";
const std::string kLeading =
    "имя не может начинаться с \"-\", \"!\", \"&\", \"@\" или \"~\", в командной строке и шаблоне хостов "
    "Ansible они означают параметр, исключение, пересечение, файл со списком хостов и регулярное выражение";
const std::string kUtf8 = "имя не в кодировке UTF-8, Ansible не прочтёт инвентарь с таким именем";
// Left open at the end: each case appends the quoted spelling that the message offers instead,
// such as "1:2:3:4:5:6:7:0" for "1:2:3:4:5:6:7::".
const std::string kIpv6 = "эту запись IPv6-адреса Ansible в шаблоне хостов делит по \":\"; подойдёт ";

// The caller passes the name already quoted and escaped by hand, so the expected text does not
// come from the quoting code that the message relies on.
std::string refused(const std::string& quoted, const std::string& reason) {
  return "Недопустимое имя хоста " + quoted + ": " + reason;
}

TEST_F(HostNamesTest, NamesAnsibleWouldReadOtherwiseAreRefusedBeforeAnyFileIsTouched) {
  // Where a name could break several rules, the expected message fixes which one is reported. A
  // raw byte 0x85 is invalid UTF-8 and gets kUtf8, while the bytes C2 85 encode U+0085 and count
  // as white space.
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"", "Имя хоста не может быть пустым"},
      {"a b", refused("\"a b\"", kSpace)},
      {" web", refused("\" web\"", kSpace)},
      {"web ", refused("\"web \"", kSpace)},
      {"a\tb", refused("\"a\\tb\"", kSpace)},
      {"web\n", refused("\"web\\n\"", kSpace)},
      {"a\rb", refused("\"a\\rb\"", kSpace)},
      {"a\u00a0b", refused("\"a\\u00a0b\"", kSpace)},
      {"a\u2028b", refused("\"a\\u2028b\"", kSpace)},
      {"a\u3000b", refused("\"a\\u3000b\"", kSpace)},
      {std::string("a\xc2\x85") + "b", refused("\"a\\u0085b\"", kSpace)},
      {std::string("a\x85") + "b", refused("\"a\\x85b\"", kUtf8)},  // a byte, not NEL
      {"c\xff", refused("\"c\\xff\"", kUtf8)},
      {"web[1:3]", refused("\"web[1:3]\"", kBrackets)},
      {"[x]", refused("\"[x]\"", kBrackets)},
      {"x]", refused("\"x]\"", kBrackets)},
      {"a,b", refused("\"a,b\"", kComma)},
      {",", refused("\",\"", kComma)},
      {"w:1", refused("\"w:1\"", kColon)},
      {"w:", refused("\"w:\"", kColon)},
      {":", refused("\":\"", kColon)},
      {"fe80::zz", refused("\"fe80::zz\"", kColon)},
      {"fe80::1%eth0", refused("\"fe80::1%eth0\"", kColon)},
      {"1:2:3:4:5:6:7::", refused("\"1:2:3:4:5:6:7::\"", kIpv6 + "\"1:2:3:4:5:6:7:0\"")},
      {"1:2:3:4:5:6:10.0.0.5", refused("\"1:2:3:4:5:6:10.0.0.5\"", kIpv6 + "\"1:2:3:4:5:6:a00:5\"")},
      {"-x", refused("\"-x\"", kLeading)},
      {"!x", refused("\"!x\"", kLeading)},
      {"&x", refused("\"&x\"", kLeading)},
      {"@x", refused("\"@x\"", kLeading)},
      {"~x", refused("\"~x\"", kLeading)},
      {"-", refused("\"-\"", kLeading)},
  };
  // Taken of the whole temporary directory, not only of the space, so a file written outside the
  // space would show up too.
  const std::string before = Snapshot(tmp_.path());
  for (const auto& c : cases) {
    Outcome res = Add(c.name);
    ASSERT_TRUE(res.err) << c.name;
    EXPECT_EQ(res.err.message(), c.message) << c.name;
    // Not even the workDir line appears, so the name is checked before the operation logs
    // anything.
    EXPECT_EQ(res.out, "") << c.name;
  }
  // One comparison after the loop is enough, because no case may leave a change behind.
  EXPECT_EQ(Snapshot(tmp_.path()), before);
}

TEST_F(HostNamesTest, OtherNamesAreTaken) {
  // Characters refused at the front are fine further in, as in "a-", "x!" and "a&b", and a colon
  // is fine in an IPv6 address. "1::" passes although "1:2:3:4:5:6:7::" is refused.
  const std::string names[] = {
      "сервер1",
      "web-1",
      "db.example.com",
      "10.0.0.5",
      "web_2",
      "a-",
      "x!",
      "a&b",
      "a@b",
      "a~b",
      "web*",
      "a?c",
      "%x",
      "a#b",
      "a'b\"c",
      "::1",
      "fe80::1",
      "2001:DB8:0:0:0:0:0:1",
      "::ffff:10.0.0.5",
      "::",
      "1::",
  };
  for (const auto& name : names) {
    // The names pile up in one inventory, so each add after the first also has to read back the
    // names written before it, quotes and colons included.
    Outcome res = Add(name);
    ASSERT_FALSE(res.err) << name << ": " << res.err.message();
    // The file name carries the host name unchanged, without YAML quoting.
    EXPECT_TRUE(Exists("vars/" + name + ".vars.yml")) << name;
  }
}

TEST_F(HostNamesTest, HostsAlreadyInTheInventoryUnderSuchNamesCanBeListedAndRemoved) {
  // HostEntry is given the key as it stands in the YAML text, so these names bring their own
  // quotes. The add operation would refuse all three, so the inventory is written directly.
  Write("hosts.yml", HostsText(HostEntry("\"a b\"", "10.0.0.1", "22", "root") +
                               HostEntry("\"-x\"", "10.0.0.2", "22", "root") +
                               HostEntry("\"w:1\"", "10.0.0.3", "22", "root")));
  // The variables files have to exist beforehand, or their absence after the removal would prove
  // nothing.
  for (const char* name : {"a b", "-x", "w:1"}) Write(std::string("vars/") + name + ".vars.yml", kHeader);
  Outcome res = Run(1, [](SpaceWorker& w) { return w.ListHosts(); });
  // Ansible reads "w:1" as the host w on port 1 (the entry then sets 22): the list shows w.
  ASSERT_FALSE(res.err) << res.err.message();
  EXPECT_EQ(res.out,
            "Хосты:\n - -x [10.0.0.2:22] (root)\n - a b [10.0.0.1:22] (root)\n - w [10.0.0.3:22] (root)\n");
  // Removal goes by the key in hosts.yml: "w:1" is the name to pass, although the list shows that
  // host as w.
  for (const char* name : {"a b", "-x", "w:1"}) {
    res = Run(1, [&](SpaceWorker& w) { return w.HostRemove(name); });
    ASSERT_FALSE(res.err) << name << ": " << res.err.message();
    EXPECT_FALSE(Exists(std::string("vars/") + name + ".vars.yml")) << name;
  }
  EXPECT_EQ(Read("hosts.yml"), HostsText(""));
}

}  // namespace
}  // namespace space_worker_test
