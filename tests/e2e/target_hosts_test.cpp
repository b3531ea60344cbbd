// The hosts of a target through the built program: `hosts list --target`
// prints them, and install refuses to start ansible-playbook while some of
// them lack vars/<host>.vars.yml. A stand-in for ansible-playbook leaves a
// mark when it is started, so that a refusal is seen to start nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "support/space_texts.h"
#include "support/temp_dir.h"

namespace {

using testing_support::Exists;
using testing_support::RunResult;
using testing_support::RunTamrosk;
using testing_support::TempDir;
using testing_support::WriteFile;

// Twelve hosts in web (w01 to w12, all without a variables file), db1 and
// the new space's default host with theirs.
std::string inventory() {
  std::string text = testing_support::kYamlHeaderText + "all:\n  children:\n    web:\n      hosts:\n";
  // Zero padding gives w01 to w09 and then w10 to w12, which lets the pattern w0* cover exactly
  // the first nine hosts.
  for (int i = 1; i <= 12; ++i)
    text += "        w" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":\n";
  // w03 is named again under db and so belongs to both groups. That gives the intersection and
  // exclusion patterns something to work on, and makes db a target with one host lacking its file
  // and one having it.
  text += "    db:\n      hosts:\n        db1:\n        w03:\nungrouped:\n  hosts:\n    default:\n";
  return text;
}

// Builds a new space for every test, with a script in place of ansible-playbook whose only effect
// is to create the file started_. Its existence after a run tells whether the program got as far
// as starting the playbook.
class TargetHosts : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(space_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((space_ + "/vars").c_str(), 0755), 0);
    WriteFile(space_ + "/hosts.yml", inventory());
    WriteFile(space_ + "/playbook.yml", testing_support::kNewSpacePlaybook);
    WriteFile(space_ + "/default.host.txt", "default");
    // These two get empty files and w01 to w12 get none, so whether install goes ahead depends
    // only on which hosts the target selects.
    for (const char* host : {"default", "db1"}) WriteFile(space_ + "/vars/" + host + ".vars.yml", "");
    // The script and its mark lie beside the space, not in it. The path is put in single quotes
    // for the shell, and the script needs the execute bit set below to be started.
    WriteFile(fake_, "#!/bin/sh\ntouch '" + started_ + "'\n");
    ASSERT_EQ(::chmod(fake_.c_str(), 0755), 0);
  }

  // Global flags go in front of the subcommand. Verbosity 0 removes log lines, so stdout can be
  // compared exactly; refusals are still printed at that level.
  RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--verbose", "0", "--workdir", space_});
    return RunTamrosk(args);
  }

  RunResult install(const std::string& target, bool generateOnly = false) {
    std::vector<std::string> args = {"install", "--ansible-bin", fake_, "--target", target};
    if (generateOnly) args.push_back("--generate-only");
    return run(args);
  }

  // Members are initialised in the order of declaration, and the three paths below are built from
  // tmp_, so it has to stay first.
  TempDir tmp_;
  std::string space_ = tmp_ / "space";
  std::string fake_ = tmp_ / "ansible-playbook";
  std::string started_ = tmp_ / "started";
};

TEST_F(TargetHosts, ListNamesTheSelectedHostsOneALine) {
  // Hosts come in inventory order, so db gives w03, first met under web, before db1. A comma
  // anywhere makes the comma the separator: "web:!w0*,db1" is then "web:!w0*", which matches no
  // host, plus db1. "web[1:2]" counts from 0 and includes both ends, giving w02 and w03, of which
  // db holds w03. A lone "!web" starts from all hosts.
  const struct {
    std::string target;
    std::string out;
  } cases[] = {
      {"db", "w03\ndb1\n"},       {"web,!w0*,db1", "w10\nw11\nw12\ndb1\n"},
      {"web:!w0*,db1", "db1\n"},  {"web[1:2]:&db", "w03\n"},
      {"!web", "db1\ndefault\n"},
  };
  for (const auto& c : cases) {
    RunResult r = run({"hosts", "list", "--target", c.target});
    EXPECT_EQ(r.out, c.out) << c.target;
    EXPECT_EQ(r.err, "") << c.target;
    EXPECT_EQ(r.status, 0) << c.target;
  }
}

TEST_F(TargetHosts, ListRefusesATargetOfNoHostAndOtherFlags) {
  // web has twelve hosts with indices 0 to 11, so 12 is the first one out of range. " , " contains
  // only a separator and blanks; it is refused because with no host named the playbook would run
  // on the whole inventory.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--target", "nosuch:!all"},
       "шаблон \"nosuch:!all\" не выбирает ни одного хоста плея: ansible-playbook с таким -l не запустился "
       "бы"},
      {{"--target", "web[12]"}, "в шаблоне хостов \"web[12]\" индекс за пределами списка хостов (их 12)"},
      {{"--target", " , "},
       "имя хоста \" , \" не называет ни одного хоста: ansible-playbook применил бы плейбук ко всем хостам "
       "инвентаря"},
      {{"--target", "web", "--json"}, "флаг --target не сочетается с --json"},
      {{"--target", "web", "--group", "db"}, "флаг --target не сочетается с --group"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"hosts", "list"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = run(args);
    EXPECT_EQ(r.out, c.message + "\n");
    // Just the first line of stderr is compared, which leaves whatever follows the message free to
    // change.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "Error: " + c.message);
    EXPECT_EQ(r.status, 1) << c.message;
  }
}

TEST_F(TargetHosts, InstallStartsNothingWhileHostsLackTheirVariablesFile) {
  // "db" selects w03 and db1, and only w03 lacks its file. "all" selects fourteen hosts, of which
  // default and db1 have theirs: twelve are missing, ten are named and the message ends with "и
  // ещё 2". The Russian word for host also changes form between 1 and 12.
  const struct {
    std::string target;
    std::string message;
  } cases[] = {
      {"db",
       "нет файла переменных vars/<хост>.vars.yml у 1 хоста цели: \"w03\"; плей загружает этот файл первой "
       "задачей, и ansible-playbook не запущен. Команда \"tamrosk hosts add\" создаёт его вместе с хостом; "
       "подойдёт и пустой файл"},
      {"all",
       "нет файла переменных vars/<хост>.vars.yml у 12 хостов цели: \"w01\", \"w02\", \"w03\", \"w04\", "
       "\"w05\", \"w06\", \"w07\", \"w08\", \"w09\", \"w10\" и ещё 2; плей загружает этот файл первой "
       "задачей, и ansible-playbook не запущен. Команда \"tamrosk hosts add\" создаёт его вместе с хостом; "
       "подойдёт и пустой файл"},
  };
  for (const auto& c : cases) {
    RunResult r = install(c.target);
    EXPECT_EQ(r.out, c.message + "\n");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "Error: " + c.message);
    EXPECT_EQ(r.status, 1) << c.target;
    EXPECT_FALSE(Exists(started_)) << c.target;
  }
  // The line to paste is printed as before, with nothing checked.
  RunResult r = install("db", true);
  EXPECT_EQ(r.out, fake_ + " -i hosts.yml -l db --extra-vars qv_install=true playbook.yml\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(Exists(started_));
}

TEST_F(TargetHosts, InstallStartsWhenEveryHostHasItsFileOrNoHostIsSelected) {
  // Hosts with theirs (an empty file will do), and the default host.
  for (const std::string& target : {std::string("db1"), std::string("db:!w03"), std::string()}) {
    RunResult r = install(target);
    EXPECT_EQ(r.status, 0) << target << r.out;
    // The mark is removed after each check, so a later start cannot be proved by an earlier run's
    // file.
    EXPECT_TRUE(Exists(started_)) << target;
    ::unlink(started_.c_str());
  }
  // With this one file added, the same target "db" that was refused in the previous test goes
  // through.
  WriteFile(space_ + "/vars/w03.vars.yml", "");
  EXPECT_EQ(install("db").status, 0);
  EXPECT_TRUE(Exists(started_));
  ::unlink(started_.c_str());
  // A target of no host is ansible-playbook's to report.
  EXPECT_EQ(install("nosuch").status, 0);
  EXPECT_TRUE(Exists(started_));
}

}  // namespace
