/*
 * Runs the listing, adding, removing and default-host operations and compares their exact output,
 * error messages and resulting files. The helpers of HostsTest wrap one operation each and hand it
 * to Run with a log level; the Outcome they return holds the error and the captured output.
 * Operations affect each other through the files of the space: hosts.yml, default.host.txt and
 * vars/. A test therefore sets up its case by writing or deleting these files, and checks a change
 * by reading them or by listing the hosts afterwards. The expected texts assume a space that
 * starts with one host, default, which is also the default host.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "space_fixture.h"

namespace space_worker_test {
namespace {

using space_worker::SpaceWorker;

// An equal number before and after shows that no new file was put in the old one's place, which
// equal contents alone cannot show. A failed stat gives 0.
ino_t inode(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_ino;
}

// The level decides which log lines reach the output: 0 gives none, 1 gives [info], 2 adds [debug]
// and 3 adds [trace]. Tests that pass 3 thereby fix the order of the steps as well as the result.
class HostsTest : public SpaceTest {
 protected:
  Outcome List(utils::LogVerbose verbose = 1) {
    return Run(verbose, [](SpaceWorker& w) { return w.ListHosts(); });
  }
  Outcome Add(const std::string& name, const std::string& host, uint16_t port, const std::string& user,
              utils::LogVerbose verbose = 1) {
    return Run(verbose, [&](SpaceWorker& w) { return w.HostsAdd(name, host, port, user); });
  }
  Outcome Remove(const std::string& name, utils::LogVerbose verbose = 1) {
    return Run(verbose, [&](SpaceWorker& w) { return w.HostRemove(name); });
  }
  Outcome SetDefault(const std::string& name, utils::LogVerbose verbose = 1) {
    return Run(verbose, [&](SpaceWorker& w) { return w.SetDefaultHost(name); });
  }

  // The entry the inventory starts with; tests put further entries before or after it to build the
  // whole expected file.
  const std::string defaultEntry_ = HostEntry("default", "127.0.0.1", "22", "root");
};

TEST_F(HostsTest, ListHostsMarksTheDefaultHostAtEveryLevel) {
  // The list is the result of the command and not a log line, so it is printed even at level 0.
  EXPECT_EQ(List(0).out, "Хосты:\n - default [127.0.0.1:22] (root) *\n");
  Outcome res = List(3);
  ASSERT_FALSE(res.err) << res.err.message();
  // clang-format off
  EXPECT_EQ(res.out, "[debug] workDir: " + space_ + "\n"
                     "[trace] try read hosts.yml\n"
                     "[trace] try read default.host.txt\n"
                     "Хосты:\n - default [127.0.0.1:22] (root) *\n");
  // clang-format on
}

TEST_F(HostsTest, ListHostsPrintsEveryHostInTheInventorysOrder) {
  // The entries are deliberately out of order and carry edge values: ports 0 and 65535, an empty
  // user, and the key "yes", quoted because YAML 1.1 reads the bare word as a boolean. The list
  // does not follow the file: numbers inside names compare by value, so web2 comes before web10.
  Write("hosts.yml", HostsText(HostEntry("web10", "10.0.0.10", "22", "deploy") +
                               HostEntry("db-1", "10.0.0.5", "222", "admin") + defaultEntry_ +
                               HostEntry("web", "10.0.0.2", "65535", "\"\"") +
                               HostEntry("web2", "10.0.0.3", "22", "deploy") +
                               HostEntry("\"yes\"", "10.0.0.7", "0", "deploy") +
                               HostEntry("сервер-1", "10.0.0.8", "22", "админ")));
  // web is also the beginning of web2 and web10, so a single star shows that the whole name is
  // compared.
  Write("default.host.txt", "web");
  // clang-format off
  EXPECT_EQ(List().out,
            "Хосты:\n"
            " - db-1 [10.0.0.5:222] (admin)\n"
            " - default [127.0.0.1:22] (root)\n"
            " - web [10.0.0.2:65535] () *\n"
            " - web2 [10.0.0.3:22] (deploy)\n"
            " - web10 [10.0.0.10:22] (deploy)\n"
            " - yes [10.0.0.7:0] (deploy)\n"
            " - сервер-1 [10.0.0.8:22] (админ)\n");
  // clang-format on
}

TEST_F(HostsTest, ListHostsComparesTheDefaultHostByteForByte) {
  // Each differs from the name default by a newline, a space, letter case or altogether. None is
  // an error; the list just has no star.
  const std::string contents[] = {"default\n", " default", "Default", "ghost", ""};
  for (const auto& content : contents) {
    Write("default.host.txt", content);
    EXPECT_EQ(List().out, "Хосты:\n - default [127.0.0.1:22] (root)\n") << content;
  }
}

TEST_F(HostsTest, ListHostsOfAnEmptyOrAbsentTablePrintsTheHeadingOnly) {
  // An empty file, a file with only the header, a table without hosts, a null ungrouped and an
  // unrelated key all count as an inventory with no hosts.
  const std::string files[] = {"", kHeader, HostsText(""), std::string(kHeader) + "ungrouped:\n",
                               std::string(kHeader) + "other: 1\n"};
  for (const auto& file : files) {
    Write("hosts.yml", file);
    Outcome res = List(0);
    ASSERT_FALSE(res.err) << file << res.err.message();
    EXPECT_EQ(res.out, "Хосты:\n") << file;
  }
}

TEST_F(HostsTest, ListHostsFailsOnAMissingFileInventoryFirst) {
  // Only the default host file is gone here. The heading is missing from the output, so nothing is
  // printed until both files have been read.
  ASSERT_EQ(::unlink(Path("default.host.txt").c_str()), 0);
  Outcome res = List(2);
  ASSERT_TRUE(res.err);
  EXPECT_EQ(res.err.message(), "open " + Path("default.host.txt") + ": no such file or directory");
  EXPECT_EQ(res.out, "[debug] workDir: " + space_ + "\n");

  // Now both files are gone and the error names hosts.yml, which shows that the inventory is read
  // first.
  ASSERT_EQ(::unlink(Path("hosts.yml").c_str()), 0);
  res = List();
  ASSERT_TRUE(res.err);
  EXPECT_EQ(res.err.message(), "open " + Path("hosts.yml") + ": no such file or directory");
  EXPECT_EQ(res.out, "");
}

TEST_F(HostsTest, HostsAddWritesTheInventoryAndAnEmptyVariablesFile) {
  // Level 3 pins the sequence: read the inventory, add the entry, write it, then create the
  // variables file, with the success line last.
  Outcome res = Add("web", "10.0.0.2", 2222, "deploy", 3);
  ASSERT_FALSE(res.err) << res.err.message();
  // clang-format off
  EXPECT_EQ(res.out, "[debug] workDir: " + space_ + "\n"
                     "[trace] try read hosts.yml\n"
                     "[trace] append new host to hosts.yml\n"
                     "[trace] write hosts.yml\n"
                     "[trace] create vars/web.vars.yml\n"
                     "[info] Новый хост добавлен\n");
  // clang-format on
  EXPECT_EQ(Read("hosts.yml"), HostsText(defaultEntry_ + HostEntry("web", "10.0.0.2", "2222", "deploy")));
  // A new variables file holds the header and nothing else.
  EXPECT_EQ(Read("vars/web.vars.yml"), kHeader);
  EXPECT_EQ(testing_support::Mode(Path("vars/web.vars.yml")), 0644u);
  // At level 0 a successful add prints nothing.
  EXPECT_EQ(Add("db", "h", 22, "root", 0).out, "");
}

// The address and the port are the front end's to check; the name is
// checked on its own (see host_names_test.cpp).
TEST_F(HostsTest, HostsAddTakesAnyTextAndPort) {
  // An empty address, port 0 and an empty user are all accepted; the two empty strings are written
  // as "" in the YAML.
  ASSERT_FALSE(Add("x", "", 0, "").err);
  // Each value needs its own quoting in YAML: 007 would read as a number, a leading [ would open a
  // list, and the tab is written as an escape in double quotes.
  ASSERT_FALSE(Add("007", "[::1]", 65535, "a\tb").err);
  // x was added first but stands last, so a new entry goes to its sorted place and not simply to
  // the end.
  EXPECT_EQ(Read("hosts.yml"), HostsText(HostEntry("\"007\"", "'[::1]'", "65535", "\"a\\tb\"") +
                                         defaultEntry_ + HostEntry("x", "\"\"", "0", "\"\"")));
  EXPECT_EQ(Read("vars/x.vars.yml"), kHeader);
  EXPECT_EQ(Read("vars/007.vars.yml"), kHeader);
  // The list shows the values as read back, without quotes or escapes: a real tab in the user, and
  // [:0] for the empty address with port 0.
  EXPECT_EQ(List().out,
            "Хосты:\n - 007 [[::1]:65535] (a\tb)\n - default [127.0.0.1:22] (root) *\n - x [:0] ()\n");
}

TEST_F(HostsTest, HostsAddReplacesAnEntryWholeAndKeepsItsVariables) {
  // The old entry has its own interpreter path. The expected entry below does not, so replacing a
  // host carries no field over from the old one.
  Write("hosts.yml", HostsText(HostEntry("default", "127.0.0.1", "22", "root", "/usr/bin/python2")));
  // Variables the user has already written must survive: an add creates the file only where there
  // is none.
  Write("vars/default.vars.yml", std::string(kHeader) + "port: 8080\n");
  Outcome res = Add("default", "10.0.0.9", 2200, "admin");
  ASSERT_FALSE(res.err) << res.err.message();
  // Replacing a host reports the same message as adding a new one.
  EXPECT_EQ(res.out, "[info] Новый хост добавлен\n");
  EXPECT_EQ(Read("hosts.yml"), HostsText(HostEntry("default", "10.0.0.9", "2200", "admin")));
  EXPECT_EQ(Read("vars/default.vars.yml"), std::string(kHeader) + "port: 8080\n");
}

TEST_F(HostsTest, HostsAddToAnInventoryWithoutTableMakesOne) {
  // None of these has a table to add to: the file is empty, holds only the header, or has a null
  // under hosts. All three must end as the same text.
  const std::string files[] = {"", kHeader, std::string(kHeader) + "ungrouped:\n  hosts:\n"};
  for (const auto& file : files) {
    Write("hosts.yml", file);
    ASSERT_FALSE(Add("web", "10.0.0.2", 22, "root").err) << file;
    EXPECT_EQ(Read("hosts.yml"), HostsText(HostEntry("web", "10.0.0.2", "22", "root"))) << file;
  }
}

TEST_F(HostsTest, HostsAddWithoutVarsDirectoryLeavesTheInventory) {
  // rmdir works only on an empty directory, so the variables file has to go first.
  ASSERT_EQ(::unlink(Path("vars/default.vars.yml").c_str()), 0);
  ASSERT_EQ(::rmdir(Path("vars").c_str()), 0);
  // Taken before the add, to tell an untouched hosts.yml from one that was rewritten with the same
  // contents.
  const ino_t before = inode(Path("hosts.yml"));
  Outcome res = Add("web", "10.0.0.2", 22, "root", 3);
  ASSERT_TRUE(res.err);
  EXPECT_EQ(res.err.message(), "open " + Path("vars/web.vars.yml") + ": no such file or directory");
  // The trace reaches the step that writes hosts.yml before the variables file fails, yet the
  // checks below find the inventory unchanged. A failure at the last step must not leave a host
  // without its variables file.
  EXPECT_EQ(res.out, "[debug] workDir: " + space_ +
                         "\n[trace] try read hosts.yml\n[trace] append new host to hosts.yml\n"
                         "[trace] write hosts.yml\n[trace] create vars/web.vars.yml\n");
  EXPECT_EQ(Read("hosts.yml"), HostsText(defaultEntry_));
  EXPECT_EQ(inode(Path("hosts.yml")), before);
}

TEST_F(HostsTest, HostsAddWithoutInventoryFailsBeforeWriting) {
  ASSERT_EQ(::unlink(Path("hosts.yml").c_str()), 0);
  // Covers the whole space, so neither a fresh hosts.yml nor a stray vars/web.vars.yml may appear.
  const std::string before = Snapshot(space_);
  Outcome res = Add("web", "10.0.0.2", 22, "root");
  ASSERT_TRUE(res.err);
  EXPECT_EQ(res.err.message(), "open " + Path("hosts.yml") + ": no such file or directory");
  EXPECT_EQ(Snapshot(space_), before);
}

TEST_F(HostsTest, HostRemoveTakesOutTheEntryAndItsVariablesFile) {
  // The host is added through the worker, so the removal has both an entry and a variables file to
  // take away.
  ASSERT_FALSE(Add("web", "10.0.0.2", 22, "root").err);
  Outcome res = Remove("web", 3);
  ASSERT_FALSE(res.err) << res.err.message();
  // clang-format off
  EXPECT_EQ(res.out, "[debug] workDir: " + space_ + "\n"
                     "[trace] try read hosts.yml\n"
                     "[trace] remove host from hosts.yml\n"
                     "[trace] write hosts.yml\n"
                     "[trace] remove vars/web.vars.yml\n"
                     "[info] Хост удалён\n");
  // clang-format on
  EXPECT_EQ(Read("hosts.yml"), HostsText(defaultEntry_));
  EXPECT_FALSE(Exists("vars/web.vars.yml"));

  // The last host: an empty table; default.host.txt still names it.
  EXPECT_EQ(Remove("default").out, "[info] Хост удалён\n");
  // The table stays in the file without hosts, and the add below shows that it can be filled
  // again.
  EXPECT_EQ(Read("hosts.yml"), HostsText(""));
  // Removing a host does not reset the default, so the file may name a host that no longer exists;
  // the list then simply has no star.
  EXPECT_EQ(Read("default.host.txt"), "default");
  EXPECT_EQ(List().out, "Хосты:\n");
  ASSERT_FALSE(Add("web", "10.0.0.2", 22, "root").err);
  EXPECT_EQ(Read("hosts.yml"), HostsText(HostEntry("web", "10.0.0.2", "22", "root")));
}

TEST_F(HostsTest, HostRemoveOfAnUnknownNameRemovesNothing) {
  // A variables file without a host in the inventory. The inventory decides whether there is
  // something to remove, so this file must stay.
  Write("vars/ghost.vars.yml", "keep: 1\n");
  const ino_t before = inode(Path("hosts.yml"));
  Outcome res = Remove("ghost", 3);
  ASSERT_TRUE(res.err);
  EXPECT_EQ(res.err.message(), "Хоста \"ghost\" нет в hosts.yml: удалять нечего");
  // The trace ends after the read: an unknown name is noticed before anything is written or
  // deleted.
  EXPECT_EQ(res.out, "[debug] workDir: " + space_ + "\n[trace] try read hosts.yml\n");
  EXPECT_EQ(Read("hosts.yml"), HostsText(defaultEntry_));
  EXPECT_EQ(inode(Path("hosts.yml")), before) << "hosts.yml was written although nothing changed";
  EXPECT_EQ(Read("vars/ghost.vars.yml"), "keep: 1\n");
}

TEST_F(HostsTest, HostRemoveWithoutTheVariablesFileDropsTheHostAndWarns) {
  // The host is still in the inventory but its variables file is gone, as after deleting it by
  // hand.
  ASSERT_EQ(::unlink(Path("vars/default.vars.yml").c_str()), 0);
  // The missing file gives a warning and not an error; otherwise such a host could not be removed.
  Outcome res = Remove("default", 3);
  ASSERT_FALSE(res.err) << res.err.message();
  // clang-format off
  EXPECT_EQ(res.out, "[debug] workDir: " + space_ + "\n"
                     "[trace] try read hosts.yml\n"
                     "[trace] remove host from hosts.yml\n"
                     "[trace] write hosts.yml\n"
                     "[trace] remove vars/default.vars.yml\n"
                     "[warning] Файла переменных vars/default.vars.yml нет: удалять нечего\n"
                     "[info] Хост удалён\n");
  // clang-format on
  EXPECT_EQ(Read("hosts.yml"), HostsText(""));
  // The second removal fails because the first one really dropped the entry.
  EXPECT_EQ(Remove("default", 0).err.message(), "Хоста \"default\" нет в hosts.yml: удалять нечего");
}

TEST_F(HostsTest, HostNamesThatAreNotOneFileNameAreRefused) {
  // With ".vars.yml" appended, the names ../../x and ../../x/ lead out of vars/ to the two files
  // made below. They exist so that a removal following such a path would have something to delete,
  // and the snapshot would show it.
  ASSERT_EQ(::mkdir((tmp_ / "x").c_str(), 0755), 0);
  testing_support::WriteFile(tmp_ / "x.vars.yml", "keep");
  testing_support::WriteFile(tmp_ / "x/.vars.yml", "keep");
  const std::string before = Snapshot(tmp_.path());
  const std::string kFile = ": имя хоста становится именем файла vars/<имя>.vars.yml";
  const std::string kSlash =
      ": имя не может содержать \"/\", оно становится именем файла vars/<имя>.vars.yml";
  // The last name is built with an explicit length of 2, because a plain literal would end at its
  // zero byte and become just "x".
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {".", "Недопустимое имя хоста \".\"" + kFile},
      {"..", "Недопустимое имя хоста \"..\"" + kFile},
      {"../../x", "Недопустимое имя хоста \"../../x\"" + kSlash},
      {"../../x/", "Недопустимое имя хоста \"../../x/\"" + kSlash},
      {"a/b", "Недопустимое имя хоста \"a/b\"" + kSlash},
      {std::string("x\0", 2), "Недопустимое имя хоста \"x\\x00\": имя содержит нулевой байт"},
  };
  for (const auto& c : cases) {
    // Adding and removing must refuse a name with the same message, since both turn it into a path
    // under vars/.
    for (bool add : {true, false}) {
      Outcome res = Run(
          3, [&](SpaceWorker& w) { return add ? w.HostsAdd(c.name, "h", 22, "u") : w.HostRemove(c.name); });
      ASSERT_TRUE(res.err) << c.name;
      EXPECT_EQ(res.err.message(), c.message) << c.name;
      // Even at level 3 there is no output, so the refusal comes before the first logged step.
      EXPECT_EQ(res.out, "") << c.name;
    }
  }
  EXPECT_EQ(Snapshot(tmp_.path()), before);
}

TEST_F(HostsTest, InventoryContentOutsideTheModelSurvivesHostChanges) {
  // ansible_become is a key that HostsAdd never sets. The entry is spelled out by hand to have a
  // line that a rewrite from the known fields alone would lose.
  const std::string withBecome = HostsText(
      "    default:\n"
      "      ansible_host: 127.0.0.1\n"
      "      ansible_port: 22\n"
      "      ansible_user: root\n"
      "      ansible_python_interpreter: /usr/bin/python3\n"
      "      ansible_become: yes\n");
  Write("hosts.yml", withBecome);
  ASSERT_FALSE(Add("web", "10.0.0.2", 22, "root").err);
  // The old text must come back byte for byte with the new entry after it, so an add leaves other
  // entries as they were.
  EXPECT_EQ(Read("hosts.yml"), withBecome + HostEntry("web", "10.0.0.2", "22", "root"));
  ASSERT_FALSE(Remove("web").err);
  // Adding and then removing a host gives back exactly the text from before.
  EXPECT_EQ(Read("hosts.yml"), withBecome);
}

TEST_F(HostsTest, SetDefaultHostWritesTheBareName) {
  // The inventory has no host web. The name is accepted all the same, and the message leaves open
  // whether it is a host or a group.
  Outcome res = SetDefault("web", 3);
  ASSERT_FALSE(res.err) << res.err.message();
  // clang-format off
  EXPECT_EQ(res.out, "[debug] workDir: " + space_ + "\n"
                     "[trace] try write default.host.txt\n"
                     "[info] Хост или группа 'web' установлены по-умолчанию\n");
  // clang-format on
  EXPECT_EQ(Read("default.host.txt"), "web");
  // Mode 0644 lets the owner write the file and everyone else read it.
  EXPECT_EQ(testing_support::Mode(Path("default.host.txt")), 0644u);
  // The star is gone from default, and web gets no line of its own because the list shows only
  // hosts of the inventory.
  EXPECT_EQ(List().out, "Хосты:\n - default [127.0.0.1:22] (root)\n");
}

// A host of the inventory is called a host; anything else Ansible takes as
// a limit (a group, a pattern, a name the inventory lacks) may be a group.
TEST_F(HostsTest, SetDefaultHostCallsOnlyAHostAHost) {
  // With web2 present, the name web in the table below is only the beginning of a host's name and
  // must not be called a host.
  ASSERT_FALSE(Add("web2", "10.0.0.2", 22, "root").err);
  // Puts app1 into the group app, so that one name in the table is a host and the other its group.
  ASSERT_FALSE(
      Run(1, [](SpaceWorker& w) { return w.HostsAdd("app1", "10.0.0.7", 22, "root", {"app"}); }).err);
  // A pattern is not called a host even when each name in it is one, as in "default,web2".
  // Whatever the wording, the text is stored unchanged.
  const struct {
    const char* name;
    const char* info;
  } cases[] = {
      {"default", "[info] Хост 'default' установлен по-умолчанию\n"},
      {"web2", "[info] Хост 'web2' установлен по-умолчанию\n"},
      {"app1", "[info] Хост 'app1' установлен по-умолчанию\n"},
      {"app", "[info] Хост или группа 'app' установлены по-умолчанию\n"},
      {"all", "[info] Хост или группа 'all' установлены по-умолчанию\n"},
      {"ungrouped", "[info] Хост или группа 'ungrouped' установлены по-умолчанию\n"},
      {"default,web2", "[info] Хост или группа 'default,web2' установлены по-умолчанию\n"},
      {"all:!web2", "[info] Хост или группа 'all:!web2' установлены по-умолчанию\n"},
      {"web", "[info] Хост или группа 'web' установлены по-умолчанию\n"},
  };
  for (const auto& c : cases) {
    Outcome res = SetDefault(c.name);
    ASSERT_FALSE(res.err) << c.name << res.err.message();
    EXPECT_EQ(res.out, c.info);
    EXPECT_EQ(Read("default.host.txt"), c.name);
  }
  // An inventory that cannot be read leaves the kind unknown and refuses nothing.
  Write("hosts.yml", "[");
  // The same name was called a host in the first case; only the broken inventory, a list that is
  // opened and never closed, makes the wording vague here.
  Outcome res = SetDefault("default");
  ASSERT_FALSE(res.err) << res.err.message();
  EXPECT_EQ(res.out, "[info] Хост или группа 'default' установлены по-умолчанию\n");
  EXPECT_EQ(Read("default.host.txt"), "default");
}

TEST_F(HostsTest, SetDefaultHostNeedsNoSpaceButAnExistingDirectory) {
  // An empty directory without hosts.yml or the other files of a space.
  testing_support::TempDir plain;
  SpaceWorker worker = space_worker::NewSpaceWorker(0, plain.path());
  EXPECT_FALSE(worker.SetDefaultHost("ghost"));
  EXPECT_EQ(testing_support::ReadFile(plain / "default.host.txt"), "ghost");

  // The directory itself is not created for the caller: the write fails and the error names the
  // full path of the file.
  SpaceWorker missing = space_worker::NewSpaceWorker(0, plain / "absent");
  utils::Error err = missing.SetDefaultHost("web");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "open " + (plain / "absent/default.host.txt") + ": no such file or directory");
}

TEST_F(HostsTest, GetDefaultHostReturnsTheFileByteForByte) {
  // Nothing is trimmed: "web\n" comes back with its newline, and an empty file gives an empty name
  // and no error.
  const std::string contents[] = {"default", "web\n", " a b ", ""};
  for (const auto& content : contents) {
    Write("default.host.txt", content);
    SpaceWorker worker = space_worker::NewSpaceWorker(0, space_);
    auto name = worker.GetDefaultHost();
    ASSERT_TRUE(name.ok()) << content;
    EXPECT_EQ(*name, content);
  }
  ASSERT_EQ(::unlink(Path("default.host.txt").c_str()), 0);
  SpaceWorker worker = space_worker::NewSpaceWorker(3, space_);
  // Declared outside and given a dummy value because the captured function must return an Error;
  // the result of GetDefaultHost leaves it through the reference.
  utils::Result<std::string> name = std::string();
  Outcome res = CaptureStdout([&] {
    name = worker.GetDefaultHost();
    return utils::Error();
  });
  // The dummy value was a success, so a failure here can only come from the call.
  ASSERT_FALSE(name.ok());
  EXPECT_EQ(name.error().message(), "open " + Path("default.host.txt") + ": no such file or directory");
  EXPECT_EQ(res.out, "[debug] workDir: " + space_ + "\n[trace] try read default.host.txt\n");
}

}  // namespace
}  // namespace space_worker_test
