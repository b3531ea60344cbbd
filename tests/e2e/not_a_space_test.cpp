// Commands that work on a space, run where there is none, and install
// without the program it runs: the message says what is missing and, on a
// second line, what to do about it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run.h"
#include "support/space_texts.h"
#include "support/temp_dir.h"

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunTamrosk;
using testing_support::TempDir;
using testing_support::WriteFile;

// Every entry of dir with its content, so that a comparison shows anything
// written, created or removed.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    files[entry.path().string()] = entry.is_regular_file() ? ReadFile(entry.path().string()) : "<dir>";
  }
  return files;
}

TEST(NotASpace, CommandsFailBeforeWritingOrStartingAnything) {
  TempDir tmp;
  // A stand-in for ansible-playbook that leaves a mark when it runs.
  const std::string fake = tmp / "fake-ansible";
  const std::string mark = tmp / "started";
  WriteFile(fake, "#!/bin/sh\n: >'" + mark + "'\n");
  ASSERT_EQ(::chmod(fake.c_str(), 0755), 0);

  // The commands, with the file each names when both are missing: the one
  // it reads first.
  const struct {
    std::vector<std::string> args;
    const char* first;
  } commands[] = {
      {{"hosts", "list"}, "hosts.yml"},
      {{"hosts", "add", "w", "10.0.0.1"}, "hosts.yml"},
      {{"hosts", "remove", "w"}, "hosts.yml"},
      {{"hosts", "set-default", "w"}, "hosts.yml"},
      {{"hosts", "graph"}, "hosts.yml"},
      {{"role", "create", "r"}, "playbook.yml"},
      {{"role", "remove", "r"}, "playbook.yml"},
      {{"role", "list"}, "playbook.yml"},
      {{"install"}, "hosts.yml"},
      {{"install", "--target", "w"}, "hosts.yml"},
      {{"install", "--target", "w", "--generate-only"}, "hosts.yml"},
      {{"install", "r"}, "playbook.yml"},
  };
  // The directories: with neither file, or with one of them only.
  const struct {
    const char* what;
    const char* present;  // nullptr: none
  } dirs[] = {{"empty", nullptr}, {"inventory alone", "hosts.yml"}, {"play alone", "playbook.yml"}};

  for (const auto& d : dirs) {
    for (const auto& c : commands) {
      TempDir dir;
      if (d.present) WriteFile(dir / d.present, "");
      const std::string missing = d.present == nullptr                    ? c.first
                                  : std::string(d.present) == "hosts.yml" ? "playbook.yml"
                                                                          : "hosts.yml";
      const auto before = snapshot(dir.path());
      std::vector<std::string> args = c.args;
      if (args[0] == "install") args.insert(args.end(), {"--ansible-bin", fake});
      auto r = RunTamrosk(args, testing_support::InDir(dir.path()));
      const std::string message = "open " + (dir / missing) + ": no such file or directory\n" +
                                  testing_support::kNotASpaceHint + "\n";
      const std::string where = std::string(d.what) + ": " + c.args[0] + " " + c.args.back();
      EXPECT_EQ(r.status, 1) << where;
      EXPECT_EQ(r.out, message) << where;
      EXPECT_TRUE(r.err.starts_with("Error: " + message + "Usage:\n")) << where << "\n" << r.err;
      EXPECT_EQ(snapshot(dir.path()), before) << where;
      EXPECT_FALSE(Exists(mark)) << where;
    }
  }

  // A work directory that does not exist is named as the directory of the
  // file, and is not made.
  auto r =
      RunTamrosk({"hosts", "set-default", "w", "--workdir", "nosuch"}, testing_support::InDir(tmp.path()));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "open " + (tmp / "nosuch/hosts.yml") + ": no such file or directory\n" +
                       testing_support::kNotASpaceHint + "\n");
  EXPECT_FALSE(Exists(tmp / "nosuch"));
}

// Only a program that is not there gets the hint; one that runs and fails
// speaks for itself.
TEST(NotASpace, InstallWithoutTheProgramSaysHowToGetIt) {
  TempDir tmp;
  const std::string space = tmp / "space";
  const std::string bin = tmp / "bin";
  ASSERT_EQ(::mkdir(space.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
  WriteFile(space + "/hosts.yml", "");
  WriteFile(space + "/playbook.yml", "");
  WriteFile(bin + "/failing", "#!/bin/sh\nexit 2\n");
  ASSERT_EQ(::chmod((bin + "/failing").c_str(), 0755), 0);
  WriteFile(bin + "/no-interpreter", "#!" + tmp.path() + "/nosuch-sh\n");
  ASSERT_EQ(::chmod((bin + "/no-interpreter").c_str(), 0755), 0);
  const std::string hint = "\nУстановите ansible-core или укажите программу через --ansible-bin";

  const struct {
    std::string ansibleBin;
    std::string message;
  } cases[] = {
      {bin + "/nosuch", "fork/exec " + bin + "/nosuch: no such file or directory" + hint},
      {"nosuch-ansible-playbook",
       "exec: \"nosuch-ansible-playbook\": executable file not found in $PATH" + hint},
      {bin + "/no-interpreter", "fork/exec " + bin + "/no-interpreter: no such file or directory" + hint},
      {bin + "/failing", "exit status 2"},
  };
  RunOptions options = testing_support::InDir(space);
  options.env["PATH"] = bin;
  for (const auto& c : cases) {
    auto r =
        RunTamrosk({"--verbose", "0", "install", "--target", "w", "--ansible-bin", c.ansibleBin}, options);
    EXPECT_EQ(r.status, 1) << c.ansibleBin;
    EXPECT_EQ(r.out, c.message + "\n") << c.ansibleBin;
    EXPECT_TRUE(r.err.starts_with("Error: " + c.message + "\nUsage:\n")) << c.ansibleBin << "\n" << r.err;
  }
}

}  // namespace
