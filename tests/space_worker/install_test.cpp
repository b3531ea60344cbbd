/*
 * Calls SpaceWorker::Install both in its print-only mode and with real child processes, and
 * compares the error text, the captured standard output and the files a child leaves. runInstall
 * swaps descriptors 0 and 1 of the test process around each call, so log lines, the printed
 * command and a child's own output land in one file. A script from fakeAnsible, where a test
 * starts one, writes its arguments to args.txt beside the space. Each start overwrites that file,
 * so a test has to read it before the next run, and its absence shows that nothing was started.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "space_worker/space_worker.h"
#include "support/temp_dir.h"
#include "utils/quote.h"

namespace {

using space_worker::NewSpaceWorker;
using space_worker::SpaceWorker;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

struct Outcome {
  utils::Error error;
  std::string out;  // everything written to standard output, the child's included
};

// Runs Install with standard output pointed at a file, and standard input
// read from stdinText.
Outcome runInstall(SpaceWorker& worker, const TempDir& tmp, bool generateOnly, const std::string& target,
                   const std::vector<std::string>& roles, const std::string& stdinText = "") {
  const std::string outPath = tmp / "captured.out";
  const std::string inPath = tmp / "captured.in";
  WriteFile(inPath, stdinText);
  int savedOut = ::dup(STDOUT_FILENO);
  int savedIn = ::dup(STDIN_FILENO);
  int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int in = ::open(inPath.c_str(), O_RDONLY);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(in, STDIN_FILENO);
  ::close(out);
  ::close(in);
  Outcome o;
  // A child inherits descriptors 0 and 1, so redirecting the descriptors catches its output too,
  // which swapping a C++ stream buffer would not. Nothing may return between the two pairs of dup2
  // calls, or the test program would go on printing into the captured file.
  o.error = worker.Install(generateOnly, target, roles);
  ::dup2(savedOut, STDOUT_FILENO);
  ::dup2(savedIn, STDIN_FILENO);
  ::close(savedOut);
  ::close(savedIn);
  o.out = ReadFile(outPath);
  return o;
}

class InstallTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
  // space. The directory starts empty: a test that needs default.host.txt writes it.
  void SetUp() override { ASSERT_EQ(::mkdir(space_.c_str(), 0755), 0); }

  SpaceWorker worker(utils::LogVerbose level, const std::string& bin = "/usr/bin/ansible-playbook",
                     uint8_t ansibleVerbose = 0) {
    SpaceWorker w = NewSpaceWorker(level, space_);
    w.AnsibleBin = bin;
    w.AnsibleVerbose = ansibleVerbose;
    return w;
  }

  // A stand-in for ansible-playbook that records its arguments (one per
  // line), its directory, PWD and one line of its input, echoes that line
  // and ends with the given status.
  std::string fakeAnsible(const std::string& path, int status = 0) {
    // printf repeats its format for each argument, so "my host" stays on one line of args.txt and
    // a split argument would show as two. The / binds tighter than +, so each path is joined
    // before it goes into the script text. The explicit exit sets the status whether or not read
    // found a line.
    WriteFile(path,
              "#!/bin/bash\n"
              "printf '%s\\n' \"$@\" > '" +
                  tmp_ / "args.txt" +
                  "'\n"
                  "/bin/pwd -P > '" +
                  tmp_ / "dir.txt" +
                  "'\n"
                  "read -r line\n"
                  "echo \"child read: $line\"\n"
                  "exit " +
                  std::to_string(status) + "\n");
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function yields a
    // string.
    EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
    return path;
  }

  TempDir tmp_;
  std::string space_ = tmp_ / "space";
};

// With no roles the line carries qv_install=true. With roles it carries one qv_install_<name>=true
// for each element instead, repeats included, so {"db", "db"} gives the pair twice.
TEST_F(InstallTest, GeneratedCommandLine) {
  struct Case {
    uint8_t verbose;
    std::string target;
    std::vector<std::string> roles;
    std::string line;
  };
  const std::string bin = "/usr/bin/ansible-playbook";
  const std::string tail = " --extra-vars qv_install=true playbook.yml\n";
  // Verbosity 1 to 3 yields that many letters v; 4 and 255 yield no flag at all and are not capped
  // at -vvv.
  const Case cases[] = {
      {0, "web", {}, bin + " -i hosts.yml -l web" + tail},
      {1, "web", {}, bin + " -v -i hosts.yml -l web" + tail},
      {2, "web", {}, bin + " -vv -i hosts.yml -l web" + tail},
      {3, "web", {}, bin + " -vvv -i hosts.yml -l web" + tail},
      {4, "web", {}, bin + " -i hosts.yml -l web" + tail},
      {255, "web", {}, bin + " -i hosts.yml -l web" + tail},
      {0,
       "web",
       {"web", "db"},
       bin + " -i hosts.yml -l web --extra-vars qv_install_web=true --extra-vars qv_install_db=true "
             "playbook.yml\n"},
      {0,
       "web",
       {"db", "db"},
       bin + " -i hosts.yml -l web --extra-vars qv_install_db=true --extra-vars qv_install_db=true "
             "playbook.yml\n"},
      // Names go in unchanged, whatever else they hold; an element the shell
      // would split or read as syntax is printed in single quotes.
      {1,
       "my host",
       {"a{b}", "x-y.z,", "{", "#"},
       bin + " -v -i hosts.yml -l 'my host' --extra-vars 'qv_install_a{b}=true' --extra-vars "
             "qv_install_x-y.z,=true"
             " --extra-vars 'qv_install_{=true' --extra-vars 'qv_install_#=true' playbook.yml\n"},
  };
  for (const Case& c : cases) {
    SpaceWorker w = worker(0, bin, c.verbose);
    Outcome o = runInstall(w, tmp_, true, c.target, c.roles);
    EXPECT_FALSE(o.error) << o.error.message();
    EXPECT_EQ(o.out, c.line) << int(c.verbose) << " " << c.target;
  }
}

// Print-only never looks at the executable or the work directory, and the
// log lines come before the command line at the levels that show them.
TEST_F(InstallTest, GenerateOnlyOutputByLevel) {
  const std::string line = "/no/such/ansible -i hosts.yml -l web --extra-vars qv_install=true playbook.yml\n";
  const std::string gone = tmp_ / "gone";
  struct Case {
    utils::LogVerbose level;
    std::string workDir;
    std::string out;
  };
  // Levels add up, each new line standing above the earlier ones: level 1 puts the target host
  // before the command, and level 2 puts workDir before that. The last row also swaps in a
  // directory that was never created.
  const Case cases[] = {
      {0, space_, line},
      {1, space_, "[info] Target Host: web\n" + line},
      {2, gone, "[debug] workDir: " + gone + "\n[info] Target Host: web\n" + line},
  };
  for (const Case& c : cases) {
    SpaceWorker w = worker(c.level, "/no/such/ansible");
    w.WorkDir = c.workDir;
    Outcome o = runInstall(w, tmp_, true, "web", {});
    EXPECT_FALSE(o.error) << o.error.message();
    EXPECT_EQ(o.out, c.out) << int(c.level);
  }
}

// The empty target selects default.host.txt, and the file's trailing newline is part of the host.
// It causes the blank line after the log line and the single quotes in the command.
TEST_F(InstallTest, DefaultHostIsUsedByteForByte) {
  WriteFile(space_ + "/default.host.txt", "web\n");
  SpaceWorker w = worker(1);
  Outcome o = runInstall(w, tmp_, true, "", {"db"});
  EXPECT_FALSE(o.error) << o.error.message();
  EXPECT_EQ(
      o.out,
      "[info] Target Host: web\n\n"
      "/usr/bin/ansible-playbook -i hosts.yml -l 'web\n' --extra-vars qv_install_db=true playbook.yml\n");
}

// --check and --diff stand right before the playbook, in this order, in the
// run and in the printed line alike.
TEST_F(InstallTest, CheckAndDiffComeRightBeforeThePlaybook) {
  struct Case {
    bool check;
    bool diff;
    std::vector<std::string> roles;
    std::string tail;  // the arguments after "-l web", one per line
  };
  const std::string all = "--extra-vars\nqv_install=true\n";
  const std::string two = "--extra-vars\nqv_install_a=true\n--extra-vars\nqv_install_b=true\n";
  const Case cases[] = {
      {false, false, {}, all + "playbook.yml\n"},
      {true, false, {}, all + "--check\nplaybook.yml\n"},
      {false, true, {}, all + "--diff\nplaybook.yml\n"},
      {true, true, {}, all + "--check\n--diff\nplaybook.yml\n"},
      {false, false, {"a", "b"}, two + "playbook.yml\n"},
      {true, false, {"a", "b"}, two + "--check\nplaybook.yml\n"},
      {false, true, {"a", "b"}, two + "--diff\nplaybook.yml\n"},
      {true, true, {"a", "b"}, two + "--check\n--diff\nplaybook.yml\n"},
  };
  std::string fake = fakeAnsible(tmp_ / "fake");
  for (const Case& c : cases) {
    std::string name = std::to_string(c.check) + std::to_string(c.diff) + std::to_string(c.roles.size());
    SpaceWorker w = worker(0, fake, 1);
    w.AnsibleCheck = c.check;
    w.AnsibleDiff = c.diff;
    Outcome run = runInstall(w, tmp_, false, "web", c.roles);
    // Stops here on failure, since args.txt would still hold the arguments of the previous run.
    ASSERT_FALSE(run.error) << name << ": " << run.error.message();
    EXPECT_EQ(ReadFile(tmp_ / "args.txt"), "-v\n-i\nhosts.yml\n-l\nweb\n" + c.tail) << name;
    Outcome printed = runInstall(w, tmp_, true, "web", c.roles);
    // Turns the argument list into the printed form: each newline becomes a space and the last one
    // is cut off, so the lines --check and playbook.yml become "--check playbook.yml". This works
    // because no argument here needs shell quotes.
    std::string line = c.tail;
    std::replace(line.begin(), line.end(), '\n', ' ');
    EXPECT_EQ(printed.out, fake + " -v -i hosts.yml -l web " + line.substr(0, line.size() - 1) + "\n")
        << name;
  }
}

// A limit without any host pattern would make ansible-playbook run on every
// host of the inventory: refused before anything is printed or started,
// whether it came from --target or from default.host.txt.
TEST_F(InstallTest, LimitWithoutHostPatternIsRefused) {
  std::string fake = fakeAnsible(tmp_ / "fake");
  // Only separators and white space, alone or mixed. White space goes beyond ASCII here: the
  // no-break space, the ideographic space and the control byte 0x1f count as well.
  const std::string refused[] = {" ", ",", ":", "\n", " ,\t: ,", "\u00a0", "\u3000,\x1f"};
  for (const std::string& limit : refused) {
    for (bool generateOnly : {true, false}) {
      SpaceWorker w = worker(1, fake);
      Outcome viaTarget = runInstall(w, tmp_, generateOnly, limit, {});
      WriteFile(space_ + "/default.host.txt", limit);
      Outcome viaDefault = runInstall(w, tmp_, generateOnly, "", {});
      for (const Outcome& o : {viaTarget, viaDefault}) {
        EXPECT_EQ(o.error.message(),
                  "имя хоста " + utils::Quote(limit) +
                      " не называет ни одного хоста: ansible-playbook применил бы плейбук ко "
                      "всем хостам инвентаря")
            << utils::Quote(limit);
        EXPECT_EQ(o.out, "") << utils::Quote(limit);
      }
    }
  }
  WriteFile(space_ + "/default.host.txt", "");
  SpaceWorker w = worker(0, fake);
  EXPECT_EQ(runInstall(w, tmp_, true, "", {}).error.message(),
            "имя хоста \"\" не называет ни одного хоста: ansible-playbook применил бы плейбук ко всем хостам "
            "инвентаря");
  EXPECT_FALSE(testing_support::Exists(tmp_ / "args.txt"));

  // A pattern given on purpose, even with empty parts, is the operator's.
  for (const std::string limit : {"web,db", ",web", "web:", " w ", "\xff"}) {
    // The pattern goes through untouched: " w " keeps its spaces, and the lone byte 0xff, which is
    // not valid UTF-8, counts as a name.
    Outcome o = runInstall(w, tmp_, false, limit, {});
    EXPECT_FALSE(o.error) << utils::Quote(limit) << o.error.message();
    EXPECT_EQ(ReadFile(tmp_ / "args.txt"),
              "-i\nhosts.yml\n-l\n" + limit + "\n--extra-vars\nqv_install=true\nplaybook.yml\n");
  }
}

// The target is empty and the space has no default.host.txt. Level 1 would show the target host
// line, so the empty output places the failure ahead of it in both modes.
TEST_F(InstallTest, MissingDefaultHostFailsBeforeAnythingIsPrinted) {
  std::string fake = fakeAnsible(tmp_ / "fake");
  for (bool generateOnly : {true, false}) {
    SpaceWorker w = worker(1, fake);
    Outcome o = runInstall(w, tmp_, generateOnly, "", {});
    EXPECT_EQ(o.error.message(), "open " + space_ + "/default.host.txt: no such file or directory");
    EXPECT_EQ(o.out, "");
  }
  EXPECT_FALSE(testing_support::Exists(tmp_ / "args.txt"));
}

// The child gets every argument whole, runs in the work directory with PWD
// set to it, and shares the tool's standard input and output.
TEST_F(InstallTest, RunPassesArgumentsDirectoryAndStreams) {
  std::string fake = fakeAnsible(tmp_ / "fake");
  SpaceWorker w = worker(2, fake, 3);
  Outcome o = runInstall(w, tmp_, false, "my host", {"a-b", "a-b"}, "typed line\n");
  ASSERT_FALSE(o.error) << o.error.message();
  EXPECT_EQ(ReadFile(tmp_ / "args.txt"),
            "-vvv\n-i\nhosts.yml\n-l\nmy host\n--extra-vars\nqv_install_a-b=true\n--extra-vars\n"
            "qv_install_a-b=true\nplaybook.yml\n");
  // pwd -P prints the directory with links resolved, so the comparison needs a temporary path
  // without symbolic links.
  EXPECT_EQ(ReadFile(tmp_ / "dir.txt"), space_ + "\n");
  // The debug line joins the arguments with plain spaces, so "my host" stands unquoted there,
  // unlike in the print-only line.
  EXPECT_EQ(o.out, "[debug] workDir: " + space_ +
                       "\n[info] Target Host: my host\n[debug] ansible command line: [" + fake +
                       " -vvv -i hosts.yml -l my host --extra-vars qv_install_a-b=true"
                       " --extra-vars qv_install_a-b=true playbook.yml]\nchild read: typed line\n");
}

// A role name that ansible-playbook would read as more than the one
// variable qv_install_<name>=true (split at white space or "=", unquoted,
// templated) is refused before anything is printed or started.
TEST_F(InstallTest, RoleNamesThatAnsibleWouldReadOtherwiseAreRefused) {
  const std::string kWhy =
      ": имя передаётся ansible-playbook как --extra-vars qv_install_<имя>=true, и пробельные символы, "
      "\"=\", кавычки, \"\\\", \"{{\", \"{%\" и \"{#\" в нём недопустимы";
  // The quoted forms are written out instead of being computed with utils::Quote, so the escapes
  // are checked as well. A single brace is accepted, as GeneratedCommandLine shows with "a{b}";
  // only the pairs that open a template are refused.
  const struct {
    std::string name;
    std::string quoted;
  } cases[] = {
      {"evil x=1 qv_install=true", "\"evil x=1 qv_install=true\""},
      {"a\tb", "\"a\\tb\""},
      {"a\nb", "\"a\\nb\""},
      {"a\x1f", "\"a\\x1f\""},
      {"a\u00a0b", "\"a\\u00a0b\""},
      {"a\u3000b", "\"a\\u3000b\""},
      {"a=b", "\"a=b\""},
      {"it's", "\"it's\""},
      {"say\"hi", "\"say\\\"hi\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"x{{y}}", "\"x{{y}}\""},
      {"x{%y", "\"x{%y\""},
      {"x{#y", "\"x{#y\""},
  };
  std::string fake = fakeAnsible(tmp_ / "fake");
  WriteFile(space_ + "/default.host.txt", "web");
  for (const auto& c : cases) {
    for (bool generateOnly : {true, false}) {
      SpaceWorker w = worker(2, fake);
      Outcome o = runInstall(w, tmp_, generateOnly, "", {"web", c.name});
      EXPECT_EQ(o.error.message(), "Недопустимое имя роли " + c.quoted + kWhy) << c.name;
      EXPECT_EQ(o.out, "") << c.name;
    }
  }
  EXPECT_FALSE(testing_support::Exists(tmp_ / "args.txt"));
}

TEST_F(InstallTest, RunErrors) {
  struct Case {
    std::string name;
    std::string bin;
    std::string workDir;
    std::string error;
  };
  std::string fails = fakeAnsible(tmp_ / "fails", 2);
  std::string ok = fakeAnsible(tmp_ / "ok", 0);
  WriteFile(tmp_ / "killed", "#!/bin/sh\nkill -TERM $$\nsleep 5\n");
  ASSERT_EQ(::chmod((tmp_ / "killed").c_str(), 0755), 0);
  const std::string gone = tmp_ / "gone";
  // The workdir row uses a script that exists, so only the directory can fail. "../ok" is taken
  // from the work directory: from space_ it leads to the script beside the space.
  const Case cases[] = {
      {"status", fails, space_, "exit status 2"},
      {"signal", tmp_ / "killed", space_, "signal: terminated"},
      {"missing", tmp_ / "missing", space_, "fork/exec " + tmp_ / "missing" + ": no such file or directory"},
      {"workdir", ok, gone, "chdir " + gone + ": no such file or directory"},
      {"empty", "", space_, "exec: no command"},
      {"relative", "../ok", space_, ""},
  };
  for (const Case& c : cases) {
    SpaceWorker w = worker(0, c.bin);
    w.WorkDir = c.workDir;
    Outcome o = runInstall(w, tmp_, false, "web", {});
    EXPECT_EQ(o.error.message(), c.error) << c.name;
    // Checks the flag apart from the text, since an error with an empty message would pass the
    // line above as a success.
    EXPECT_EQ(bool(o.error), !c.error.empty()) << c.name;
  }
}

TEST_F(InstallTest, BareNameIsSearchedInPath) {
  ASSERT_EQ(::mkdir((tmp_ / "bin").c_str(), 0755), 0);
  // The script still runs under the replaced PATH: its interpreter and pwd are named by full path,
  // and the rest are shell builtins.
  fakeAnsible(tmp_ / "bin/fake-ansible");
  const char* oldPath = std::getenv("PATH");
  // Copied, because setenv may invalidate the pointer that getenv returned.
  std::string saved = oldPath ? oldPath : "";
  ::setenv("PATH", (tmp_ / "bin").c_str(), 1);
  SpaceWorker w = worker(2, "fake-ansible");
  Outcome found = runInstall(w, tmp_, false, "web", {}, "x\n");
  w.AnsibleBin = "absent-ansible";
  Outcome absent = runInstall(w, tmp_, false, "web", {});
  ::setenv("PATH", saved.c_str(), 1);

  // Checked after PATH is back: a failing ASSERT leaves the test at once and would pass the
  // altered PATH on to later tests.
  ASSERT_FALSE(found.error) << found.error.message();
  // Argument 0 is the value as given, not the path it was found under.
  EXPECT_EQ(found.out, "[debug] workDir: " + space_ + "\n[info] Target Host: web\n" +
                           "[debug] ansible command line: [fake-ansible -i hosts.yml -l web --extra-vars "
                           "qv_install=true playbook.yml]\nchild read: x\n");
  EXPECT_EQ(absent.error.message(), "exec: \"absent-ansible\": executable file not found in $PATH");
}

}  // namespace
