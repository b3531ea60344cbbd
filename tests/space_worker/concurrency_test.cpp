// Runs of the tool that change the same document at the same time must not
// lose each other's change. Each child process here is one run; they start
// together from a barrier.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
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

}  // namespace
}  // namespace space_worker_test
