// The names and addresses `hosts add` and `space create --host` refuse,
// through the built program: the error path's exact texts and status, and
// not a byte of the space changed.
#include <dirent.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/run.h"
#include "support/space_test.h"
#include "support/space_texts.h"
#include "support/temp_dir.h"

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::RunTamrosk;
using testing_support::TempDir;

const std::string& kHeader = testing_support::kYamlHeaderText;

// Has to stay above the two usage texts: they append it while the globals are being set up, in
// order of definition, and a string defined further down would not be constructed yet.
const std::string kGlobalFlags =
    "Global Flags:\n"
    "      --verbose uint8    verbose mode (0-3) (default 1)\n"
    "      --workdir string   рабочая директория (default \".\")\n";

// Ends with the newline of kGlobalFlags; the checks add one more, so a refusal's standard error
// closes with an empty line.
const std::string kHostsAddUsage =
    "Usage:\n  tamrosk hosts add <name> <host[:port]> [user] [flags]\n\n"
    "Aliases:\n  add, new\n\n"
    "Flags:\n"
    "      --group string   добавить хост в группы (через запятую)\n"
    "  -h, --help           help for add\n\n" +
    kGlobalFlags;

// The descriptions start three spaces after the longest flag, so --help is padded by one space
// less here than in the hosts add text.
const std::string kSpaceCreateUsage =
    "Usage:\n  tamrosk space create <name> [flags]\n\n"
    "Aliases:\n  create, new\n\n"
    "Flags:\n"
    "  -h, --help          help for create\n"
    "      --host string   SSH адрес (default \"127.0.0.1\")\n"
    "      --name string   псевдоним сервера (default \"default\")\n"
    "      --port uint16   SSH порт (default 22)\n"
    "      --user string   SSH пользователь (default \"root\")\n\n" +
    kGlobalFlags;

// Gives the entry names one per line. The set sorts them, because readdir promises no order and
// two listings are compared as text. A directory that cannot be opened gives an empty text.
std::string names(const std::string& dir) {
  std::set<std::string> found;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) found.insert(e->d_name);
    ::closedir(d);
  }
  std::string text;
  for (const auto& n : found) text += n + "\n";
  return text;
}

using HostNames = testing_support::SpaceTest;

// The cases share one space and one snapshot taken before the first, so a stray write by one case
// would normally fail the file checks of those after it too.
TEST_F(HostNames, RefusedNamesAndAddressesChangeNothing) {
  const std::string name = "Недопустимое имя хоста ";
  const std::string address = "Недопустимый адрес хоста ";
  // The case "h:22:99" expects address, the quoted argument and this list joined in one line.
  // Messages with a more exact reason, such as a port without a host, leave the list out.
  const std::string forms = ": ожидается ХОСТ, ХОСТ:ПОРТ, IPv6-адрес, [IPv6-адрес] или [IPv6-адрес]:ПОРТ";
  const struct {
    std::vector<std::string> args;  // after "hosts add"
    // The bare text: standard output gets it alone, standard error gets it between "Error: " and
    // the usage. A newline or a byte that is not UTF-8 is expected in escaped form.
    std::string message;
  } cases[] = {
      {{"", "10.0.0.5"}, "Имя хоста не может быть пустым"},
      {{"web 1", "10.0.0.5"},
       name +
           "\"web 1\": имя не может содержать пробельные символы и переводы строк, в шаблоне хостов Ansible "
           "они разделяют имена"},
      {{"web\n", "10.0.0.5"},
       name +
           "\"web\\n\": имя не может содержать пробельные символы и переводы строк, в шаблоне хостов Ansible "
           "они разделяют имена"},
      {{"web[1:3]", "10.0.0.5"},
       name +
           "\"web[1:3]\": имя не может содержать \"[\" и \"]\", Ansible читает их в инвентаре как диапазон "
           "хостов"},
      {{"a,b", "10.0.0.5"},
       name + "\"a,b\": имя не может содержать \",\", в шаблоне хостов Ansible она разделяет имена"},
      {{"w:1", "10.0.0.5"},
       name +
           "\"w:1\": имя не может содержать \":\", если оно не IPv6-адрес: Ansible читает \":\" в инвентаре "
           "как начало порта, а в шаблоне хостов — как разделитель имён"},
      {{"1:2:3:4:5:6:7::", "10.0.0.5"},
       name + "\"1:2:3:4:5:6:7::\": эту запись IPv6-адреса Ansible в шаблоне хостов делит по \":\"; подойдёт "
              "\"1:2:3:4:5:6:7:0\""},
      {{"@x", "10.0.0.5"},
       name +
           "\"@x\": имя не может начинаться с \"-\", \"!\", \"&\", \"@\" или \"~\", в командной строке и "
           "шаблоне хостов Ansible они означают параметр, исключение, пересечение, файл со списком хостов и "
           "регулярное выражение"},
      {{"a\xff", "10.0.0.5"},
       name + "\"a\\xff\": имя не в кодировке UTF-8, Ansible не прочтёт инвентарь с таким именем"},
      {{"web", "h:22:99"}, address + "\"h:22:99\"" + forms},
      {{"web", "1.1.1.1:2200:33"}, address + "\"1.1.1.1:2200:33\"" + forms},
      {{"web", "["}, address + "\"[\"" + forms},
      {{"web", "[fe80::1"}, address + "\"[fe80::1\"" + forms},
      {{"web", "[]"}, address + "\"[]\": в квадратных скобках должен стоять IPv6-адрес"},
      {{"web", ":2222"}, address + "\":2222\": перед портом не указан хост"},
      {{"web", ":"}, address + "\":\": перед портом не указан хост"},
      {{"web", ""}, "Адрес хоста не может быть пустым"},
      {{"web", "h/x"},
       address + "\"h/x\": хост не может содержать \"[\", \"]\", \"/\", \",\" и пробельные символы"},
      {{"web", "h:0"}, "ParseUint: parsing \"0\": value out of range"},
      {{"web", "h:65536"}, "ParseUint: parsing \"65536\": value out of range"},
      {{"web", "h:22x"}, "ParseUint: parsing \"22x\": invalid syntax"},
  };
  const std::string hosts = ReadFile(sp_ + "/hosts.yml");
  // Names only: this notices a vars file added or removed, while hosts.yml is compared by content.
  const std::string vars = names(sp_ + "/vars");
  for (const auto& c : cases) {
    std::vector<std::string> args = {"hosts", "add"};
    // An empty name or address stays an argument of its own, so those cases test the check for
    // emptiness and not the one for the argument count.
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = run(args);
    EXPECT_EQ(r.out, c.message + "\n") << c.args[0] << " " << c.args[1];
    EXPECT_EQ(r.err, "Error: " + c.message + "\n" + kHostsAddUsage + "\n") << c.args[0] << " " << c.args[1];
    EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(ReadFile(sp_ + "/hosts.yml"), hosts) << c.args[0] << " " << c.args[1];
    EXPECT_EQ(names(sp_ + "/vars"), vars) << c.args[0] << " " << c.args[1];
  }
}

TEST_F(HostNames, AcceptedFormsReachTheInventory) {
  // The first element spells out the vector type and the other braced lists take it. The loop
  // variable is a copy because the list's elements are const and the body inserts into it.
  for (std::vector<std::string> args : {std::vector<std::string>{"сервер1", "[fe80::1]:2222", "deploy"},
                                        {"fe80::1", "fe80::1"},
                                        {"web.example-1", "web.example:0x50"},
                                        {"db", "[::1]"}}) {
    // Four words go in front, so args[4] is the host name in the failure messages. At verbosity 0
    // a successful add is expected to print nothing on either stream.
    args.insert(args.begin(), {"hosts", "add", "--verbose", "0"});
    RunResult r = run(args);
    EXPECT_EQ(r.out + r.err, "") << args[4];
    EXPECT_EQ(r.status, 0) << args[4];
  }
  // Sorted by name, not by order of adding. Brackets are gone from the addresses, 0x50 has been
  // read as 5 * 16 = 80, and hosts given without port or user show 22 and root.
  EXPECT_EQ(run({"hosts", "list"}).out,
            "Хосты:\n"
            " - db [::1:22] (root)\n"
            " - default [127.0.0.1:22] (root) *\n"
            " - fe80::1 [fe80::1:22] (root)\n"
            " - web.example-1 [web.example:80] (root)\n"
            " - сервер1 [fe80::1:2222] (deploy)\n");
  EXPECT_TRUE(Exists(sp_ + "/vars/fe80::1.vars.yml"));
}

TEST(SpaceCreateHost, TakesTheHostFormsAndRefusesTheRest) {
  TempDir dir;
  auto r =
      RunTamrosk({"--workdir", dir.path(), "space", "create", "demo", "--host", "[fe80::1]", "--verbose=0"});
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(r.status, 0);
  // The port and user come from the flag defaults, and the address is stored without its brackets.
  EXPECT_EQ(ReadFile(dir / "demo/hosts.yml"), kHeader +
                                                  "ungrouped:\n"
                                                  "  hosts:\n"
                                                  "    default:\n"
                                                  "      ansible_host: fe80::1\n"
                                                  "      ansible_port: 22\n"
                                                  "      ansible_user: root\n"
                                                  "      ansible_python_interpreter: /usr/bin/python3\n");

  const std::string address = "Недопустимый адрес хоста ";
  // Unlike the hosts add list, this one has no form with a port, so a bracketed address followed
  // by a port, which hosts add takes, is refused here.
  const std::string forms = ": ожидается ХОСТ, IPv6-адрес или [IPv6-адрес], порт задаётся флагом --port";
  const struct {
    std::string host;
    std::string message;
  } cases[] = {
      {"h:22", address + "\"h:22\"" + forms},
      {"[::1]:22", address + "\"[::1]:22\"" + forms},
      {":2222", address + "\":2222\": перед портом не указан хост"},
      {"[]", address + "\"[]\": в квадратных скобках должен стоять IPv6-адрес"},
      {"", "Адрес хоста не может быть пустым"},
  };
  for (const auto& c : cases) {
    r = RunTamrosk({"--workdir", dir.path(), "space", "create", "other", "--host", c.host});
    EXPECT_EQ(r.out, c.message + "\n") << c.host;
    EXPECT_EQ(r.err, "Error: " + c.message + "\n" + kSpaceCreateUsage + "\n") << c.host;
    EXPECT_EQ(r.status, 1) << c.host;
    // The refusal has to come before the new space's directory is made.
    EXPECT_FALSE(Exists(dir / "other")) << c.host;
  }
}

}  // namespace
