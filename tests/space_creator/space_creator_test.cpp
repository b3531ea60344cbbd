/*
 * Calls CreateSpace directly, without the built program, and compares the returned error, the
 * captured stdout and the resulting tree with exact expectations. The fixture's create() makes a
 * creator on a temporary directory and runs it under CaptureStdout, whose Outcome carries err and
 * out. snapshot() turns the tree into one string, so a full layout, or proof that nothing changed,
 * is a single comparison. Generated files are checked against hostsText() and kPlaybook, copied
 * ones against the resource constants, some of which have their bytes fixed in a test of their
 * own. Errors are only returned at this level, without the "Error: " prefix or the help.
 */
#include "space_creator/space_creator.h"

#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "space_creator/resources.h"
#include "support/capture.h"
#include "support/temp_dir.h"
#include "types/hosts.h"
#include "types/yaml_utils.h"

namespace {

using space_creator::NewSpaceCreator;
using space_creator::ServerProps;
using testing_support::TempDir;

// Written out here instead of taken from the shared test texts. It is a char array, so it has to
// be wrapped in std::string before a literal can be added to it.
constexpr char kHeader[] = "# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\n";

// Name, host, port and user, in that order; the same values appear in the "server props" debug
// line the tests expect.
const ServerProps kDefaults{"default", "127.0.0.1", 22, "root"};

using testing_support::Outcome;

using testing_support::CaptureStdout;

// Every entry below dir (not dir itself), one a line in path order, with its kind, octal mode
// and, for files, the content: equal snapshots mean equal trees.
std::string snapshot(const std::string& dir) {
  // nftw takes a plain function pointer and passes no user data, so the callback must be a lambda
  // without captures. A static local can be used in it without capturing and leads it to this
  // call's map. The pointer is shared by all calls, so two snapshots must not run at the same
  // time.
  static std::map<std::string, std::string>* entries;
  // The walk reports entries in whatever order the directory gives them; the map sorts them by
  // path, which makes two snapshots comparable.
  std::map<std::string, std::string> found;
  entries = &found;
  ::nftw(
      dir.c_str(),
      [](const char* path, const struct stat* st, int, struct FTW*) {
        char mode[8];
        // The mask drops the file type bits and keeps permissions with setuid, setgid and sticky.
        // That is at most four octal digits plus the terminator, which fits the buffer of 8.
        std::snprintf(mode, sizeof mode, "%04o", st->st_mode & 07777);
        // Everything that is not a directory is recorded as a file with its content, so a change
        // of a single byte shows up in the comparison.
        std::string what = S_ISDIR(st->st_mode)
                               ? std::string("dir ") + mode
                               : std::string("file ") + mode + " " + testing_support::ReadFile(path);
        (*entries)[path] = what;
        // Any other value would make nftw stop the walk early.
        return 0;
      },
      16, FTW_PHYS);
  std::string text;
  for (const auto& [path, what] : found) {
    // nftw reports the starting directory as well, so it is left out here. Cutting the prefix
    // turns <tmp>/demo/vars into "/demo/vars", so expectations do not depend on the temporary
    // name.
    if (path != dir) text += path.substr(dir.size()) + ": " + what + "\n";
  }
  return text;
}

// Builds the expected inventory of a space with one host. All values are inserted as they are,
// without YAML quoting, so it fits only names and addresses that need none.
std::string hostsText(const std::string& key, const std::string& host, const std::string& port,
                      const std::string& user) {
  return std::string(kHeader) + "ungrouped:\n  hosts:\n    " + key + ":\n      ansible_host: " + host +
         "\n      ansible_port: " + port + "\n      ansible_user: " + user +
         "\n      ansible_python_interpreter: /usr/bin/python3\n";
}

// The braces have to reach the file literally, as Ansible fills in inventory_hostname at run time.
// This include is why each host needs a vars/<host>.vars.yml.
const std::string kPlaybook = std::string(kHeader) +
                              "- hosts: all\n"
                              "  gather_facts: true\n"
                              "  pre_tasks:\n"
                              "    - name: Include vars\n"
                              "      include_vars: vars/{{ inventory_hostname }}.vars.yml\n"
                              "  roles: []\n";

class CreateSpaceTest : public ::testing::Test {
 protected:
  // Fixes the mask so that the expected modes 0755 and 0644 do not depend on the shell the tests
  // are started from. It applies to the whole process and is not restored afterwards.
  void SetUp() override { ::umask(022); }

  // A new creator on each call, over the same temporary directory: repeated calls in one test meet
  // the files of the earlier ones, and only those.
  Outcome create(utils::LogVerbose verbose, const std::string& name, const ServerProps& props = kDefaults) {
    auto creator = NewSpaceCreator(verbose, tmp_.path());
    return CaptureStdout([&] { return creator.CreateSpace(name, props); });
  }

  TempDir tmp_;
};

TEST_F(CreateSpaceTest, LaysOutTheWholeSpace) {
  Outcome got = create(0, "demo");
  ASSERT_FALSE(got.err) << got.err.message();
  EXPECT_EQ(got.out, "");

  // Rows must stand in the byte order of their paths, as snapshot() gives them: dot files come
  // before letters and a directory before its contents. The comparison covers the whole tree, so a
  // file added to the layout needs a row at its sorted place. roles has no rows below it because
  // it starts empty.
  const std::pair<std::string, std::string> entries[] = {
      {"/demo", "dir 0755"},
      {"/demo/.editorconfig", "file 0644 " + std::string(space_creator::kEditorconfig)},
      {"/demo/.gitignore", "file 0644 " + std::string(space_creator::kGitignore)},
      {"/demo/default.host.txt", "file 0644 default"},
      {"/demo/hosts.yml", "file 0644 " + hostsText("default", "127.0.0.1", "22", "root")},
      {"/demo/library", "dir 0755"},
      {"/demo/library/qv.datetime.sh", "file 0644 " + std::string(space_creator::kQvDatetime)},
      {"/demo/library/qv.restore.sh", "file 0644 " + std::string(space_creator::kQvRestore)},
      {"/demo/library/qv.sethostname.sh", "file 0644 " + std::string(space_creator::kQvSethostname)},
      {"/demo/playbook.yml", "file 0644 " + kPlaybook},
      {"/demo/roles", "dir 0755"},
      {"/demo/vars", "dir 0755"},
      {"/demo/vars/default.vars.yml", "file 0644 " + std::string(kHeader)},
  };
  std::string expected;
  for (const auto& [path, what] : entries) expected += path + ": " + what + "\n";
  EXPECT_EQ(snapshot(tmp_.path()), expected);
}

TEST_F(CreateSpaceTest, ServerPropsReachInventoryDefaultHostAndVars) {
  Outcome got = create(0, "demo", ServerProps{"web", "10.0.0.5", 2222, "deploy"});
  ASSERT_FALSE(got.err) << got.err.message();
  EXPECT_EQ(testing_support::ReadFile(tmp_ / "demo/hosts.yml"),
            hostsText("web", "10.0.0.5", "2222", "deploy"));
  EXPECT_EQ(testing_support::ReadFile(tmp_ / "demo/default.host.txt"), "web");
  EXPECT_EQ(testing_support::ReadFile(tmp_ / "demo/vars/web.vars.yml"), kHeader);
  // The given name replaces "default" throughout and does not produce a second variables file
  // beside it.
  EXPECT_FALSE(testing_support::Exists(tmp_ / "demo/vars/default.vars.yml"));
}

TEST_F(CreateSpaceTest, ResourcesHaveTheirFixedBytes) {
  // Neither this text nor the .editorconfig one ends with a newline; adding one would change the
  // sizes checked next to them.
  EXPECT_EQ(space_creator::kGitignore, "# Jet Brains IDEA\n/.idea/\n\n# Other\n*.bak");
  EXPECT_EQ(space_creator::kGitignore.size(), 40u);
  EXPECT_EQ(space_creator::kEditorconfig,
            "root = true\n"
            "\n"
            "[*.{sh,yml}]\n"
            "charset = utf-8\n"
            "end_of_line = lf\n"
            "indent_style = space\n"
            "insert_final_newline = true\n"
            "\n"
            "[*.sh]\n"
            "indent_size = 4\n"
            "max_line_length = 80\n"
            "\n"
            "[*.yml]\n"
            "indent_size = 2\n"
            "max_line_length = 80");
  EXPECT_EQ(space_creator::kEditorconfig.size(), 198u);
  const std::string_view modules[] = {space_creator::kQvDatetime, space_creator::kQvRestore,
                                      space_creator::kQvSethostname};
  // The scripts are held only to their opening two lines and a final newline, so their bodies can
  // be edited freely.
  for (std::string_view module : modules) {
    EXPECT_TRUE(module.starts_with("#!/bin/bash\n# vi: set tabstop=4 shiftwidth=4 noexpandtab :\n"))
        << module;
    EXPECT_TRUE(module.ends_with("\n")) << module;
  }
}

TEST_F(CreateSpaceTest, LogLinesByVerbosity) {
  const std::string trace =
      "[trace] try create folder 'demo'\n"
      "[trace] try create folder 'demo/roles'\n"
      "[trace] try create folder 'demo/library'\n"
      "[trace] try create folder 'demo/vars'\n"
      "[trace] generate hosts.yaml\n"
      "[trace] generate playbook.yml\n"
      "[trace] generate default.host.txt\n"
      "[trace] export .gitignore\n"
      "[trace] export .editorconfig\n"
      "[trace] export library/qv.datetime.sh\n"
      "[trace] export library/qv.restore.sh\n"
      "[trace] export library/qv.sethostname.sh\n"
      "[trace] create vars/default.vars.yml\n";
  const std::string info = "[info] Пространство \"demo\" создано.\n";
  // Debug lines start at verbosity 2 and trace lines at 3, with 255 behaving like 3. The info line
  // has no column, as it depends on verbose >= 1 below: rows 0 and 1 look alike here but expect
  // different output.
  const struct {
    utils::LogVerbose verbose;
    bool debug;
    bool trace;
  } cases[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, true, true}, {255, true, true}};
  for (const auto& c : cases) {
    // Each level gets a work directory of its own, w0 to w255, so that "demo" is new every time.
    const std::string workDir = tmp_ / ("w" + std::to_string(c.verbose));
    ASSERT_EQ(::mkdir(workDir.c_str(), 0755), 0);
    auto creator = NewSpaceCreator(c.verbose, workDir);
    Outcome got = CaptureStdout([&] { return creator.CreateSpace("demo", kDefaults); });
    EXPECT_FALSE(got.err) << got.err.message();

    std::string want;
    // The pieces are appended in the order they are printed: debug first, then trace, and the info
    // line last, after everything is made.
    if (c.debug) {
      want += "[debug] workDir: " + workDir +
              "\n[debug] space name: demo\n"
              "[debug] server props: &{Name:default Host:127.0.0.1 Port:22 User:root}\n";
    }
    if (c.trace) want += trace;
    if (c.verbose >= 1) want += info;
    // The cast makes the level print as a number even if its type is a character-sized integer,
    // which a stream would show as a character.
    EXPECT_EQ(got.out, want) << "verbose " << int(c.verbose);
  }
}

TEST_F(CreateSpaceTest, ExistingEntryIsRefusedAndLeftAlone) {
  ASSERT_FALSE(create(1, "demo").err);
  // A regular file in the way is refused just like a directory, and with the same wording.
  testing_support::WriteFile(tmp_ / "plain", "text");
  const std::string before = snapshot(tmp_.path());

  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"demo", "Папка \"demo\" уже существует\n"},
      {"plain", "Папка \"plain\" уже существует\n"},
      // The empty name is the work directory itself.
      {"", "Папка \"\" уже существует\n"},
  };
  for (const auto& c : cases) {
    // Verbosity 3 shows how far the run got: the last line is the attempt at the top folder, so
    // the refusal comes from that step and not from a check before the log lines.
    Outcome got = create(3, c.name);
    ASSERT_TRUE(got.err) << c.name;
    EXPECT_EQ(got.err.message(), c.message);
    EXPECT_EQ(got.out, "[debug] workDir: " + tmp_.path() + "\n[debug] space name: " + c.name +
                           "\n[debug] server props: &{Name:default Host:127.0.0.1 Port:22 User:root}\n"
                           "[trace] try create folder '" +
                           c.name + "'\n");
  }
  // Compared once after the loop, so it covers all three refusals together, including the contents
  // of the plain file.
  EXPECT_EQ(snapshot(tmp_.path()), before);
}

TEST_F(CreateSpaceTest, MissingParentIsReportedAtRoles) {
  Outcome got = create(3, "x/y");
  ASSERT_TRUE(got.err);
  EXPECT_EQ(got.err.message(), "mkdir " + tmp_.path() + "/x/y/roles: no such file or directory");
  // The trace goes on from x/y to x/y/roles, so the failed mkdir of x/y does not end the run by
  // itself; the error returned is that of the second step.
  EXPECT_EQ(got.out, "[debug] workDir: " + tmp_.path() +
                         "\n[debug] space name: x/y\n"
                         "[debug] server props: &{Name:default Host:127.0.0.1 Port:22 User:root}\n"
                         "[trace] try create folder 'x/y'\n"
                         "[trace] try create folder 'x/y/roles'\n");
  EXPECT_EQ(snapshot(tmp_.path()), "");
}

TEST_F(CreateSpaceTest, NestedNameBelowExistingParent) {
  // Only the last component of the name is created, so x has to exist beforehand.
  ASSERT_EQ(::mkdir((tmp_ / "x").c_str(), 0755), 0);
  Outcome got = create(1, "x/y");
  ASSERT_FALSE(got.err) << got.err.message();
  EXPECT_EQ(got.out, "[info] Пространство \"x/y\" создано.\n");
  EXPECT_EQ(testing_support::ReadFile(tmp_ / "x/y/default.host.txt"), "default");
}

// A failure late in the scaffold comes back unchanged and what was made
// before it stays; a second run then finds the directory.
TEST_F(CreateSpaceTest, LateFailureKeepsEarlierSteps) {
  // With ".vars.yml" added, 300 characters exceed the 255 bytes common file systems allow in one
  // file name. The name is still fine as text inside hosts.yml and default.host.txt, so the run
  // fails only when it reaches the variables file, its last step.
  const std::string longName(300, 'n');
  Outcome got = create(1, "demo", ServerProps{longName, "127.0.0.1", 22, "root"});
  ASSERT_TRUE(got.err);
  // The expected text is obtained by provoking the same failure on the same path, so the test does
  // not spell out the system's wording.
  EXPECT_EQ(got.err.message(),
            types::WriteEmptyYaml(tmp_ / ("demo/vars/" + longName + ".vars.yml")).message());
  // Verbosity 1 would print the info line on success; its absence shows that a late failure is not
  // announced as a created space.
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(testing_support::ReadFile(tmp_ / "demo/default.host.txt"), longName);
  EXPECT_EQ(testing_support::ReadFile(tmp_ / "demo/library/qv.sethostname.sh"),
            space_creator::kQvSethostname);

  const std::string before = snapshot(tmp_.path());
  // There is no clean-up, so even valid properties cannot complete the space now: the leftover
  // directory is refused and stays as it was.
  Outcome again = create(1, "demo");
  EXPECT_EQ(again.err.message(), "Папка \"demo\" уже существует\n");
  EXPECT_EQ(snapshot(tmp_.path()), before);
}

// The first server is a host like those hosts add makes: a name hosts add
// refuses is refused here with the same message, before anything of the
// space is made. (The empty name, once allowed, left the space's only host
// without a name Ansible can select.)
TEST_F(CreateSpaceTest, ServerNamesHostsAddRefusesAreRefused) {
  const std::string prefix = "Недопустимое имя хоста ";
  const std::string fileNote = "vars/<имя>.vars.yml";
  // The last row passes a length because a string built from the literal alone would end at the
  // zero byte and be just "a", a different case. With 3 the name keeps all its bytes, and the
  // message shows the zero as \x00.
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"", "Имя хоста не может быть пустым"},
      {"a b", prefix + "\"a b\": имя не может содержать пробельные символы и переводы строк, в шаблоне "
                       "хостов Ansible они разделяют имена"},
      {"all", prefix + "\"all\": так называется встроенная группа Ansible \"all\""},
      {"ungrouped", prefix + "\"ungrouped\": так называется встроенная группа Ansible \"ungrouped\""},
      {"web[1:3]", prefix + "\"web[1:3]\": имя не может содержать \"[\" и \"]\", Ansible читает их в "
                            "инвентаре как диапазон хостов"},
      {"h:22", prefix + "\"h:22\": имя не может содержать \":\", если оно не IPv6-адрес: Ansible читает "
                        "\":\" в инвентаре как начало порта, а в шаблоне хостов — как разделитель имён"},
      {"-x", prefix + "\"-x\": имя не может начинаться с \"-\", \"!\", \"&\", \"@\" или \"~\", в "
                      "командной строке и шаблоне хостов Ansible они означают параметр, исключение, "
                      "пересечение, файл со списком хостов и регулярное выражение"},
      {".", prefix + "\".\": имя хоста становится именем файла " + fileNote},
      {"../../escape",
       prefix + "\"../../escape\": имя не может содержать \"/\", оно становится именем файла " + fileNote},
      {std::string("a\0b", 3), prefix + "\"a\\x00b\": имя содержит нулевой байт"},
  };
  for (const auto& c : cases) {
    // "demo" can be used for every row only because no refusal creates it.
    Outcome got = create(1, "demo", ServerProps{c.name, "127.0.0.1", 22, "root"});
    ASSERT_TRUE(got.err) << c.name;
    EXPECT_EQ(got.err.message(), c.message);
    EXPECT_EQ(got.out, "");
    // An empty snapshot means the work directory has no entries at all, so the check of the name
    // precedes the first mkdir.
    EXPECT_EQ(snapshot(tmp_.path()), "") << c.name;
  }
}

}  // namespace
