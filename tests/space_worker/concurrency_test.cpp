// Runs of the tool that change the same document at the same time must not
// lose each other's change. Each child process here is one run; they start
// together from a barrier.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

#include "space_fixture.h"

namespace space_worker_test {
namespace {

using space_worker::SpaceWorker;

// Runs op(i) in count child processes released at once; returns how many
// failed.
int runTogether(int count, const std::function<utils::Error(int)>& op) {
  int barrier[2];
  if (::pipe(barrier) != 0) return count;
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(barrier[1]);
      char c;
      while (::read(barrier[0], &c, 1) > 0) {
      }
      ::_exit(op(i) ? 1 : 0);
    }
    if (pid > 0) children.push_back(pid);
  }
  ::close(barrier[0]);
  ::close(barrier[1]);  // releases every child at once
  int failed = count - static_cast<int>(children.size());
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  return failed;
}

class ConcurrencyTest : public SpaceTest {
 protected:
  // The roles of the play, sorted: the order of concurrent additions is open.
  std::vector<std::string> sortedRoles() {
    const std::string text = Read("playbook.yml");
    const std::string head = PlaybookText("  roles:\n");
    EXPECT_EQ(text.substr(0, head.size()), head);
    std::vector<std::string> roles;
    for (size_t pos = head.size(), end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1) {
      roles.push_back(text.substr(pos + 6, end - pos - 6));  // after "    - "
    }
    std::sort(roles.begin(), roles.end());
    return roles;
  }
};

TEST_F(ConcurrencyTest, ParallelHostsAddKeepsEveryHost) {
  const int kCount = 20;
  ASSERT_EQ(runTogether(kCount,
                        [&](int i) {
                          SpaceWorker worker = space_worker::NewSpaceWorker(0, space_);
                          return worker.HostsAdd("host" + std::to_string(i), "10.0.0." + std::to_string(i),
                                                 22, "root");
                        }),
            0);
  std::string entries = HostEntry("default", "127.0.0.1", "22", "root");
  for (int i = 0; i < kCount; ++i) {
    entries += HostEntry("host" + std::to_string(i), "10.0.0." + std::to_string(i), "22", "root");
    EXPECT_EQ(Read("vars/host" + std::to_string(i) + ".vars.yml"), kHeader);
  }
  EXPECT_EQ(Read("hosts.yml"), HostsText(entries));
}

TEST_F(ConcurrencyTest, ParallelRoleChangesKeepEveryRole) {
  const int kCount = 12;
  ASSERT_EQ(runTogether(kCount,
                        [&](int i) {
                          SpaceWorker worker = space_worker::NewSpaceWorker(0, space_);
                          return worker.CreateRole("role" + std::to_string(i));
                        }),
            0);
  std::vector<std::string> expected;
  for (int i = 0; i < kCount; ++i) expected.push_back("role" + std::to_string(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sortedRoles(), expected);

  // Removing half of them at once leaves the other half.
  ASSERT_EQ(runTogether(kCount / 2,
                        [&](int i) {
                          SpaceWorker w = space_worker::NewSpaceWorker(0, space_);
                          return w.RemoveRole("role" + std::to_string(2 * i));
                        }),
            0);
  expected.clear();
  for (int i = 1; i < kCount; i += 2) expected.push_back("role" + std::to_string(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sortedRoles(), expected);
}

// Starts op in a child process; returns its process id.
pid_t startChild(const std::function<utils::Error()>& op) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(op() ? 1 : 0);
  return pid;
}

// Whether the child ended with status 0.
bool succeeded(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The skeleton of role x as role create makes it, as Snapshot shows roles/x.
std::string roleXSnapshot() {
  const std::string header = kHeader;
  // clang-format off
  return "/README.MD: file # x\n\n## Переменные\n\n| Name | Description | Default |\n|------|-------------|---------|\n"
         "/defaults: dir\n"
         "/defaults/main.yml: file " + header + "\n"
         "/files: dir\n"
         "/tasks: dir\n"
         "/tasks/install.yml: file " + header + "\n"
         "/tasks/main.yml: file " + header +
         "- include_tasks: install.yml\n  when: >\n    (qv_install is defined and qv_install)\n"
         "    or (qv_install_x is defined and qv_install_x)\n\n"
         "/templates: dir\n"
         "/vars: dir\n"
         "/vars/main.yml: file " + header + "\n";
  // clang-format on
}

// The names in dir, sorted.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (struct dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Create and remove of one role started together end as one of the two
// serial orders leaves them: create then remove, or remove then create.
class RoleRaceTest : public ConcurrencyTest {
 protected:
  void expectASerialOrder(const std::string& round) {
    const std::vector<std::string> roles = entries(Path("roles"));
    const std::string play = Read("playbook.yml");
    const bool createdLast = roles == std::vector<std::string>{"x"} &&
                             Snapshot(Path("roles/x")) == roleXSnapshot() &&
                             play == PlaybookText("  roles:\n    - x\n");
    const bool removedLast = roles.empty() && play == PlaybookText();
    EXPECT_TRUE(createdLast || removedLast) << round << "\nroles/:\n"
                                            << Snapshot(Path("roles")) << "play:\n"
                                            << play;
  }
  utils::Error create() {
    SpaceWorker w = space_worker::NewSpaceWorker(0, space_);
    return w.CreateRole("x");
  }
  utils::Error remove() {
    SpaceWorker w = space_worker::NewSpaceWorker(0, space_);
    return w.RemoveRole("x");
  }
};

// Another run holds the space lock while both start: neither may touch
// roles/ or the play before it has the lock, and each then does all of its
// work before the other begins.
TEST_F(RoleRaceTest, CreateAndRemoveWaitingForTheLockRunOneAfterTheOther) {
  for (bool createFirst : {true, false}) {
    int lockFd = ::open(space_.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
    const std::string roles = Snapshot(Path("roles"));
    const std::string play = Read("playbook.yml");
    // The children must not share the lock that this process holds.
    pid_t first = startChild([&] {
      ::close(lockFd);
      return createFirst ? create() : remove();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pid_t second = startChild([&] {
      ::close(lockFd);
      return createFirst ? remove() : create();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Snapshot(Path("roles")), roles) << "roles/ changed while another run held the lock";
    EXPECT_EQ(Read("playbook.yml"), play);
    ::close(lockFd);
    EXPECT_TRUE(succeeded(first));
    EXPECT_TRUE(succeeded(second));
    expectASerialOrder(createFirst ? "create first" : "remove first");
  }
}

TEST_F(RoleRaceTest, CreateAndRemoveStartedTogetherEndAsOneSerialOrder) {
  for (int round = 0; round < 30; ++round) {
    ASSERT_FALSE(remove());
    ASSERT_EQ(runTogether(2, [&](int i) { return i == 0 ? create() : remove(); }), 0) << round;
    expectASerialOrder("round " + std::to_string(round));
  }
}

// A run killed at any moment of role create leaves the role either whole
// or not there at all; what it left under a temporary name goes with the
// next role operation.
TEST_F(RoleRaceTest, AKilledCreateLeavesNoHalfMadeRole) {
  // How long one creation takes here, to spread the kills over it.
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(succeeded(startChild([&] { return create(); })));
  const auto span = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(remove());

  const int kKills = 40;
  int leftovers = 0;
  for (int i = 0; i < kKills; ++i) {
    pid_t pid = startChild([&] { return create(); });
    std::this_thread::sleep_for(span * i / kKills);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);

    for (const std::string& name : entries(Path("roles"))) {
      if (name == "x") {
        EXPECT_EQ(Snapshot(Path("roles/x")), roleXSnapshot()) << "kill " << i;
      } else if (name.starts_with(".tamrosk-new-role-")) {
        ++leftovers;
      } else {
        ADD_FAILURE() << "kill " << i << ": unexpected entry " << name;
      }
    }

    ASSERT_FALSE(remove()) << i;
    EXPECT_EQ(Snapshot(Path("roles")), "") << i;
    EXPECT_EQ(Read("playbook.yml"), PlaybookText()) << i;
  }
  std::cout << kKills << " kills, " << leftovers << " left a skeleton under a temporary name\n";
}

}  // namespace
}  // namespace space_worker_test
