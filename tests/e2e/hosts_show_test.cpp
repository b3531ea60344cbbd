// `hosts show`: one host's variables from hosts.yml, group_vars/ and
// host_vars/, its errors, its help and its completion, through the built
// program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "support/temp_dir.h"

namespace {

using testing_support::InDir;
using testing_support::RunResult;
using testing_support::RunTamrosk;
using testing_support::TempDir;
using testing_support::WriteFile;

// Shared by the help test and the error test. The error path prints one more newline after it than
// --help does.
const std::string kShowUsage =
    "Usage:\n  tamrosk hosts show <name> [flags]\n\n"
    "Flags:\n  -h, --help     help for show\n"
    "      --origin   откуда каждое значение (файл:строка, группа или хост) и какие значения оно "
    "перекрывает\n\n"
    "Global Flags:\n"
    "      --verbose uint8    verbose mode (0-3) (default 1)\n"
    "      --workdir string   рабочая директория (default \".\")\n";

// A space whose group_vars/ and host_vars/ set what hosts.yml sets too.
class HostsShow : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "hosts.yml",
              "all:\n  vars: {ntp: pool, tier: none}\n  children:\n    web:\n      vars: {tier: front}\n"
              "      hosts:\n        web1: {port: 80}\n        web2:\n    db:\n      hosts:\n        db1:\n");
    WriteFile(dir_ / "playbook.yml", "");
    // The directories must exist before the files inside them are written; a failed assertion here
    // in SetUp keeps the test body from running.
    ASSERT_EQ(::mkdir((dir_ / "group_vars").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir_ / "host_vars").c_str(), 0755), 0);
    WriteFile(dir_ / "group_vars/all.yml", "tier: all_file\nup: yes\n");
    // 0x50 is 5 * 16 = 80, the same port hosts.yml gives web1, so plain output shows 80 from
    // either source and the --origin table is what tells the two apart.
    WriteFile(dir_ / "host_vars/web1", "port: 0x50\n");
  }

  RunResult show(const std::string& name) { return RunTamrosk({"hosts", "show", name}, InDir(dir_.path())); }

  // googletest builds a new fixture object for each test, so the db1.yml that one test adds
  // doesn't reach the others.
  TempDir dir_;
};

TEST_F(HostsShow, PrintsTheHostsVariablesFromEverySource) {
  const struct {
    std::string host, out;
  } cases[] = {
      // group_vars/all.yml overrides even a value hosts.yml sets on web.
      {"web1",
       "{\n    \"ntp\": \"pool\",\n    \"port\": 80,\n    \"tier\": \"all_file\",\n    \"up\": true\n}\n"},
      {"db1", "{\n    \"ntp\": \"pool\",\n    \"tier\": \"all_file\",\n    \"up\": true\n}\n"},
  };
  for (const auto& c : cases) {
    RunResult r = show(c.host);
    EXPECT_EQ(r.out, c.out) << c.host;
    EXPECT_EQ(r.err, "") << c.host;
    EXPECT_EQ(r.status, 0) << c.host;
  }
}

TEST_F(HostsShow, OriginListsEachValuesSourceAndWhatItOverrides) {
  RunResult r = RunTamrosk({"hosts", "show", "web1", "--origin"}, InDir(dir_.path()));
  // The row with the name holds the value that counts, and rows with a blank name below it hold
  // what it overrides, nearest first: tier is all_file, over front from web, over none from all.
  // The equal ports are both listed.
  EXPECT_EQ(r.out,
            "ntp   \"pool\"      hosts.yml:2           группа all\n"
            "port  80          host_vars/web1:1      хост web1\n"
            "      80          hosts.yml:7           хост web1\n"
            "tier  \"all_file\"  group_vars/all.yml:1  группа all\n"
            "      \"front\"     hosts.yml:5           группа web\n"
            "      \"none\"      hosts.yml:2           группа all\n"
            "up    true        group_vars/all.yml:2  группа all\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST_F(HostsShow, UnknownHostsAndFilesAnsibleCannotUseTakeTheErrorPath) {
  WriteFile(dir_ / "host_vars/db1.yml", "- not\n- variables\n");
  // web is a group, so as a host name it fails just like nobody. The db1 row must stay third,
  // since the last check takes its message by index.
  const struct {
    std::string host, message;
  } cases[] = {
      {"web", "Хоста \"web\" нет в hosts.yml"},
      {"nobody", "Хоста \"nobody\" нет в hosts.yml"},
      {"db1",
       "Ansible не сможет объединить переменные из host_vars/db1.yml: в начале файла список, а не словарь "
       "переменных"},
  };
  for (const auto& c : cases) {
    RunResult r = show(c.host);
    EXPECT_EQ(r.out, c.message + "\n") << c.host;
    EXPECT_EQ(r.err, "Error: " + c.message + "\n" + kShowUsage + "\n") << c.host;
    EXPECT_EQ(r.status, 1) << c.host;
  }
  // web1 reads no file of db1's, so it still shows.
  EXPECT_EQ(show("web1").status, 0);
  // The JSON list covers the variables of all hosts, so db1's file stops it with the same message
  // although web1 alone can still be shown.
  RunResult r = RunTamrosk({"hosts", "list", "--json"}, InDir(dir_.path()));
  EXPECT_EQ(r.out, cases[2].message + "\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(HostsShow, HelpAndCompletion) {
  RunResult r = RunTamrosk({"hosts", "show", "--help"}, InDir(dir_.path()));
  EXPECT_EQ(r.out, "переменные хоста, как ansible-inventory --host\n\n" + kShowUsage);
  // The group web isn't offered for "we", and once a host name stands on the line there are no
  // more candidates, just the directive.
  const struct {
    std::vector<std::string> args;
    std::string out;
  } completions[] = {
      {{"__complete", "hosts", "show", ""}, "db1\nweb1\nweb2\n:4\n"},
      {{"__complete", "hosts", "show", "we"}, "web1\nweb2\n:4\n"},
      {{"__complete", "hosts", "show", "web1", ""}, ":4\n"},
  };
  for (const auto& c : completions) {
    r = RunTamrosk(c.args, InDir(dir_.path()));
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(r.err, "Completion ended with directive: DirectiveNoFileComp\n") << c.args.back();
  }
}

}  // namespace
