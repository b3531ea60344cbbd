// The install command through the built program: the printed command line
// run by real shells, --check and --diff, and limits that name no host.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/run.h"
#include "support/space_texts.h"
#include "support/temp_dir.h"

namespace {

using testing_support::Exists;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunTamrosk;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string& kHeader = testing_support::kYamlHeaderText;

// Role names that install accepts, written into the play by hand.
const std::vector<std::string> kHostileRoles = {"a;touch${IFS}PWNED", "$(touch${IFS}PWNED)",
                                                "`touch${IFS}PWNED`", "r*", "роль"};

// Each test gets a space with a playbook and a default host, beside a bin directory of small
// scripts. options_ makes the space the working directory both for the program and for the shells
// that run its printed line.
class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(space_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(bin_.c_str(), 0755), 0);
    std::string play = kHeader + "- hosts: all\n  roles:\n";
    for (const std::string& role : kHostileRoles) play += "    - '" + role + "'\n";
    play += "    - web\n";
    WriteFile(space_ + "/playbook.yml", play);
    WriteFile(space_ + "/hosts.yml", kHeader);
    WriteFile(space_ + "/default.host.txt", "web");
    // A stand-in for ansible-playbook, under several names, that prints the
    // arguments it was given.
    for (const std::string name : {"fake", "X=1", "if"}) {
      // Brackets and one line per argument make the splitting visible: "a b" passed whole prints
      // [a b], while two words would print [a] and [b].
      WriteFile(bin_ + "/" + name, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
      EXPECT_EQ(::chmod((bin_ + "/" + name).c_str(), 0755), 0);
    }
    options_.cwd = space_;
    // The bin directory is on PATH so that the bare names X=1 and if can be found without a path.
    options_.env["PATH"] = bin_ + ":" + std::getenv("PATH");
  }

  // args is taken by value, so the prefix goes into a copy and the caller can extend its own
  // vector and pass it again.
  testing_support::RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--verbose", "0"});
    return RunTamrosk(args, options_);
  }

  // Must stay above space_ and bin_: their initializers use it, and members are initialized in the
  // order of declaration.
  TempDir tmp_;
  std::string space_ = tmp_ / "space";
  std::string bin_ = tmp_ / "bin";
  RunOptions options_;
};

// The printed line, run by sh, bash and zsh, gives the child exactly the
// arguments that the real run gives it, and runs nothing else.
TEST_F(Install, PrintedLineRunsAsTheSameArgumentVectorInRealShells) {
  struct Case {
    std::string bin;
    std::string target;
    std::vector<std::string> roles;
  };
  // The targets go through what a shell would act on unquoted: word splitting, a second command,
  // substitution, globbing, a lone quote, a newline, =x as zsh's command lookup and ~root as a
  // home directory. The last two rows test the command word itself, where X=1 would be an
  // assignment and if a reserved word.
  std::vector<Case> cases = {
      {bin_ + "/fake", "a b", {}},
      {bin_ + "/fake", "a;touch PWNED", {}},
      {bin_ + "/fake", "$(touch PWNED)", {}},
      {bin_ + "/fake", "`touch PWNED`", {}},
      {bin_ + "/fake", "*", {}},
      {bin_ + "/fake", "it's", {}},
      {bin_ + "/fake", "a\nb", {}},
      {bin_ + "/fake", "админ", {}},
      {bin_ + "/fake", "=x", {}},
      {bin_ + "/fake", "~root", {}},
      {bin_ + "/fake", "web", kHostileRoles},
      {"X=1", "web", {}},
      {"if", "web", {"web"}},
  };
  // The roles also run one at a time, so a failure points to a single name; this brings the 13
  // rows to 18.
  for (const std::string& role : kHostileRoles) cases.push_back({bin_ + "/fake", "web", {role}});
  std::vector<std::string> shells;
  for (const std::string shell : {"/bin/sh", "/bin/bash", "/usr/bin/zsh"}) {
    // A shell that isn't installed is skipped, but at least one has to be there, or the test would
    // pass with nothing compared.
    if (::access(shell.c_str(), X_OK) == 0) shells.push_back(shell);
  }
  ASSERT_FALSE(shells.empty());
  for (const Case& c : cases) {
    std::vector<std::string> args = {"install", "--ansible-bin", c.bin, "--target", c.target};
    args.insert(args.end(), c.roles.begin(), c.roles.end());
    args.push_back("--check");
    // The real run comes first, on the arguments without --generate-only; the flag is then added
    // to the same vector, so both runs describe one command.
    auto real = run(args);
    args.push_back("--generate-only");
    auto printed = run(args);
    ASSERT_EQ(real.status, 0) << c.target << real.out;
    ASSERT_EQ(printed.status, 0) << c.target << printed.out;
    ASSERT_TRUE(printed.out.ends_with("\n"));
    // Just the final newline goes; the one inside the target "a\nb" belongs to the command.
    std::string line = printed.out.substr(0, printed.out.size() - 1);
    for (const std::string& shell : shells) {
      auto pasted = RunProgram({shell, "-c", line}, options_);
      EXPECT_EQ(pasted.out, real.out) << shell << ": " << line;
      EXPECT_EQ(pasted.err, "") << shell << ": " << line;
      EXPECT_EQ(pasted.status, 0) << shell << ": " << line;
    }
  }
  // touch PWNED uses a relative path and every run above had the space as its directory, so a
  // command that slipped out of its quotes would leave the file here.
  EXPECT_FALSE(Exists(space_ + "/PWNED"));

  // Lines of plain names are printed as they always were.
  auto r = run({"install", "--generate-only", "web"});
  EXPECT_EQ(r.out,
            "/usr/bin/ansible-playbook -i hosts.yml -l web --extra-vars qv_install_web=true playbook.yml\n");
  // Commas, colons, dots, @, %, + and slashes get no quotes, and without a role the variable is
  // plain qv_install instead of qv_install_web.
  r = run({"install", "--generate-only", "--target", "web2,db:x@y.z", "--ansible-bin", "./a-b_c/d+e%f"});
  EXPECT_EQ(r.out, "./a-b_c/d+e%f -i hosts.yml -l web2,db:x@y.z --extra-vars qv_install=true playbook.yml\n");
}

TEST_F(Install, CheckAndDiffFlags) {
  auto r = run({"install", "--generate-only", "--diff", "--check", "web"});
  EXPECT_EQ(r.out,
            "/usr/bin/ansible-playbook -i hosts.yml -l web --extra-vars qv_install_web=true --check --diff "
            "playbook.yml\n");
  r = run({"install", "--generate-only", "--check=false", "--diff=true"});
  EXPECT_EQ(
      r.out,
      "/usr/bin/ansible-playbook -i hosts.yml -l web --extra-vars qv_install=true --diff playbook.yml\n");

  r = run({"install", "--help"});
  EXPECT_EQ(
      r.out,
      "применить настройки пространства к серверу\n"
      "\n"
      "Usage:\n"
      "  tamrosk install [role1, role2, ...] [flags]\n"
      "\n"
      "Flags:\n"
      "      --ansible-bin string      путь к ansible-playbook (default \"/usr/bin/ansible-playbook\")\n"
      "      --ansible-verbose uint8   ansible verbose mode (0-3)\n"
      "      --check                   пробный запуск без изменений на хосте (ansible-playbook --check)\n"
      "      --diff                    показать изменения (ansible-playbook --diff)\n"
      "      --generate-only           только сгенерировать исполняемую команду\n"
      "  -h, --help                    help for install\n"
      "      --target string           имя целевого хоста или группы\n"
      "\n"
      "Global Flags:\n"
      "      --verbose uint8    verbose mode (0-3) (default 1)\n"
      "      --workdir string   рабочая директория (default \".\")\n");
  // Calls the program directly, since run would put --verbose on the line and completion leaves
  // out flags already given, as it does here with --check.
  r = RunTamrosk({"__complete", "install", "--check", "--"}, options_);
  EXPECT_EQ(r.out,
            "--verbose\tverbose mode (0-3)\n"
            "--workdir\tрабочая директория\n"
            "--ansible-bin\tпуть к ansible-playbook\n"
            "--ansible-verbose\tansible verbose mode (0-3)\n"
            "--diff\tпоказать изменения (ansible-playbook --diff)\n"
            "--generate-only\tтолько сгенерировать исполняемую команду\n"
            "--help\thelp for install\n"
            "--target\tимя целевого хоста или группы\n"
            ":4\n");
}

// An empty target falls back to the default host; neither may leave the
// limit without a host pattern.
TEST_F(Install, LimitWithoutHostIsRefusedBeforeAnythingRuns) {
  const std::string refusal =
      " не называет ни одного хоста: ansible-playbook применил бы плейбук ко всем хостам инвентаря";
  // With the default host emptied too, the empty --target has nothing to fall back to.
  WriteFile(space_ + "/default.host.txt", "");
  for (bool generateOnly : {false, true}) {
    std::vector<std::string> args = {"install", "--ansible-bin", bin_ + "/fake", "--target", ""};
    if (generateOnly) args.push_back("--generate-only");
    auto r = run(args);
    EXPECT_EQ(r.status, 1);
    // An exact match also shows that the script never ran, since its bracketed arguments would
    // appear in this output.
    EXPECT_EQ(r.out, "имя хоста \"\"" + refusal + "\n");
    EXPECT_TRUE(r.err.starts_with("Error: имя хоста \"\"" + refusal + "\nUsage:\n")) << r.err;
  }
  auto r = run({"install", "--target", " ,\n"});
  // A separator with blanks around it names no host either, and the message shows the newline
  // escaped.
  EXPECT_EQ(r.out, "имя хоста \" ,\\n\"" + refusal + "\n");
  EXPECT_EQ(r.status, 1);

  r = run({"hosts", "set-default", ":"});
  EXPECT_EQ(r.out, "имя хоста \":\"" + refusal + "\n");
  EXPECT_EQ(r.status, 1);
  // The refused name must not reach the file, which still holds the empty text written above.
  EXPECT_EQ(testing_support::ReadFile(space_ + "/default.host.txt"), "");
}

}  // namespace
