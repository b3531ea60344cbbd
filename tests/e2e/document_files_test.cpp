// What the program does with documents that are not plain, writable files
// of a sane size: FIFOs and devices in their place, write protection, a
// document too large for the memory allowed, names at the length limit.
#include <dirent.h>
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
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::RunTamrosk;
using testing_support::TamroskPath;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string& kHeader = testing_support::kYamlHeaderText;

// Names in dir that a write of ours may leave behind by mistake.
std::vector<std::string> temporaries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  while (struct dirent* e = ::readdir(d)) {
    if (std::string(e->d_name).starts_with(".tamrosk-")) names.push_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

class DocumentFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    auto r = RunTamrosk({"space", "create", "sp", "--verbose", "0"}, testing_support::InDir(dir_.path()));
    ASSERT_EQ(r.status, 0) << r.out;
    sp_ = dir_ / "sp";
  }
  // Runs the program in the space, killed after 2 seconds: a command that
  // waits on a FIFO shows as status 137 instead of hanging the test.
  RunResult run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/timeout", "-s", "KILL", "2", TamroskPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, testing_support::InDir(sp_));
  }

  TempDir dir_;
  std::string sp_;
};

TEST_F(DocumentFiles, OnlyRegularFilesAreReadAndNothingWaits) {
  // install needs the role in the play before it reads the default host.
  ASSERT_EQ(run({"role", "create", "r", "--verbose", "0"}).status, 0);
  for (const std::string kind : {"fifo", "/dev/zero"}) {
    // The commands and completion requests that read each document; a role
    // created is new each time, or its directory would end the command.
    struct Case {
      std::string document;
      std::vector<std::vector<std::string>> commands;
    } cases[] = {
        {"hosts.yml",
         {{"hosts", "list"},
          {"hosts", "add", "web", "10.0.0.1"},
          {"hosts", "remove", "default"},
          {"__complete", "hosts", "remove", ""}}},
        {"playbook.yml",
         {{"role", "list"},
          {"role", "create", kind == "fifo" ? "new1" : "new2"},
          {"role", "remove", "r"},
          {"install", "--generate-only", "r"},
          {"__complete", "role", "remove", ""},
          {"__complete", "install", ""}}},
        {"default.host.txt", {{"hosts", "list"}, {"install", "--generate-only", "r"}}},
    };
    for (const Case& c : cases) {
      const std::string path = sp_ + "/" + c.document;
      const std::string saved = ReadFile(path);
      ASSERT_EQ(::unlink(path.c_str()), 0);
      if (kind == "fifo")
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      else
        ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
      for (const auto& command : c.commands) {
        RunResult r = run(command);
        const std::string what = c.document + " as " + kind + ": " + ::testing::PrintToString(command);
        EXPECT_EQ(r.out, "open " + path + ": not a regular file\n") << what;
        EXPECT_EQ(r.status, 1) << what;
      }
      ASSERT_EQ(::unlink(path.c_str()), 0);
      WriteFile(path, saved);
    }
  }
  EXPECT_EQ(temporaries(sp_), std::vector<std::string>{});
}

TEST_F(DocumentFiles, WriteProtectedDocumentsAreNotReplaced) {
  // As root every file is writable to the file system; the documents are
  // then handed to an unprivileged user, who may write the directory (so a
  // rename over the file would succeed) but not the files.
  // The program is copied beside the space: the build tree may lie where
  // that user cannot reach.
  std::vector<std::string> asUser;
  std::string program = TamroskPath();
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
    program = dir_ / "tamrosk";
    ASSERT_EQ(RunProgram({"/bin/cp", TamroskPath(), program}).status, 0);
    ASSERT_EQ(RunProgram({"/bin/chown", "-R", "65534:65534", sp_}).status, 0);
    asUser = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  }
  auto runAsUser = [&](std::vector<std::string> args) {
    std::vector<std::string> argv = asUser;
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, testing_support::InDir(sp_));
  };
  ASSERT_EQ(runAsUser({"role", "create", "probe"}).status, 0) << "the user may write the space";
  struct Case {
    std::string document;
    std::vector<std::string> command;
  } cases[] = {
      {"hosts.yml", {"hosts", "add", "web", "10.0.0.1"}},
      {"playbook.yml", {"role", "create", "nginx"}},
      {"default.host.txt", {"hosts", "set-default", "web"}},
  };
  for (const Case& c : cases) {
    const std::string path = sp_ + "/" + c.document;
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::string before = ReadFile(path);
    RunResult r = runAsUser(c.command);
    EXPECT_EQ(r.out, "open " + path + ": permission denied\n") << c.document;
    EXPECT_EQ(r.status, 1) << c.document;
    EXPECT_EQ(ReadFile(path), before) << c.document;
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u) << c.document;
  }
  EXPECT_EQ(temporaries(sp_), std::vector<std::string>{});
}

TEST_F(DocumentFiles, RunningOutOfMemoryEndsWithAMessage) {
  // Four million roles: the file fits the limit, the list of them does not.
  std::string roles;
  roles.reserve(8000000);
  for (int i = 0; i < 4000000; ++i) roles += "a,";
  WriteFile(sp_ + "/playbook.yml", kHeader + "- hosts: all\n  roles: [" + roles + "a]\n");
  for (std::vector<std::string> command : {std::vector<std::string>{"role", "list"},
                                           std::vector<std::string>{"__complete", "role", "remove", ""}}) {
    std::vector<std::string> argv = {"/bin/bash", "-c", "ulimit -v 65536 && exec \"$0\" \"$@\"",
                                     TamroskPath()};
    argv.insert(argv.end(), command.begin(), command.end());
    RunResult r = RunProgram(argv, testing_support::InDir(sp_));
    EXPECT_EQ(r.out, "cannot allocate memory\n") << ::testing::PrintToString(command);
    EXPECT_EQ(r.status, 1) << ::testing::PrintToString(command);
    EXPECT_TRUE(r.err.starts_with("Error: cannot allocate memory\n")) << r.err;
  }
}

TEST_F(DocumentFiles, AHostNameOf246BytesIsAdded) {
  // Its variables file, <name>.vars.yml, is 255 bytes long: the most a
  // directory entry holds. The temporary file of the write must fit too.
  const std::string name(246, 'h');
  RunResult r = run({"hosts", "add", name, "10.0.0.7", "--verbose", "0"});
  EXPECT_EQ(r.out, "");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(sp_ + "/vars/" + name + ".vars.yml"), kHeader);
  EXPECT_EQ(run({"hosts", "list"}).out,
            "Хосты:\n - default [127.0.0.1:22] (root) *\n - " + name + " [10.0.0.7:22] (root)\n");
  EXPECT_EQ(temporaries(sp_ + "/vars"), std::vector<std::string>{});
}

}  // namespace
