#include "utils/remove_tree.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/temp_dir.h"

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

void makeDir(const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path; }
void makeLink(const std::string& target, const std::string& path) {
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
}

// roles/ with one role "web" inside, and an "outside" directory beside
// roles/ that links inside the role point to.
class RemoveAllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    makeDir(tmp_ / "roles");
    makeDir(tmp_ / "roles/web");
    makeDir(tmp_ / "roles/web/tasks");
    makeDir(tmp_ / "roles/web/tasks/deep");
    WriteFile(tmp_ / "roles/web/tasks/main.yml", "x");
    WriteFile(tmp_ / "roles/web/tasks/deep/f", "y");
    makeDir(tmp_ / "roles/web/empty");
    makeDir(tmp_ / "outside");
    WriteFile(tmp_ / "outside/keep", "keep");
    WriteFile(tmp_ / "roles/other", "other");
  }

  TempDir tmp_;
};

TEST_F(RemoveAllTest, RemovesTheWholeTree) {
  EXPECT_FALSE(utils::RemoveAll(tmp_ / "roles/web", tmp_ / "roles"));
  EXPECT_FALSE(Exists(tmp_ / "roles/web"));
  EXPECT_EQ(ReadFile(tmp_ / "roles/other"), "other");
}

TEST_F(RemoveAllTest, RemovesLinksInsideTheTreeWithoutFollowingThem) {
  makeLink(tmp_ / "outside", tmp_ / "roles/web/tasks/to-dir");
  makeLink("../../../outside/keep", tmp_ / "roles/web/tasks/deep/to-file");
  makeLink(tmp_ / "nowhere", tmp_ / "roles/web/dangling");

  EXPECT_FALSE(utils::RemoveAll(tmp_ / "roles/web", tmp_ / "roles"));
  EXPECT_FALSE(Exists(tmp_ / "roles/web"));
  EXPECT_EQ(ReadFile(tmp_ / "outside/keep"), "keep");
}

TEST_F(RemoveAllTest, RemovesATargetThatIsALinkAsTheLinkAlone) {
  makeLink(tmp_ / "outside", tmp_ / "roles/linked");
  EXPECT_FALSE(utils::RemoveAll(tmp_ / "roles/linked", tmp_ / "roles"));
  EXPECT_FALSE(Exists(tmp_ / "roles/linked"));
  EXPECT_EQ(ReadFile(tmp_ / "outside/keep"), "keep");
}

TEST_F(RemoveAllTest, RemovesAFileTarget) {
  EXPECT_FALSE(utils::RemoveAll(tmp_ / "roles/other", tmp_ / "roles"));
  EXPECT_FALSE(Exists(tmp_ / "roles/other"));
}

TEST_F(RemoveAllTest, AcceptsPathsThatCleanToADirectChild) {
  EXPECT_FALSE(utils::RemoveAll(tmp_ / "roles/./web/", tmp_ / "roles/"));
  EXPECT_FALSE(Exists(tmp_ / "roles/web"));
}

TEST_F(RemoveAllTest, AMissingTargetOrParentIsNoFailure) {
  EXPECT_FALSE(utils::RemoveAll(tmp_ / "roles/absent", tmp_ / "roles"));
  EXPECT_FALSE(utils::RemoveAll(tmp_ / "absent/web", tmp_ / "absent"));
  EXPECT_FALSE(utils::RemoveAll(tmp_ / "roles/other/web", tmp_ / "roles/other"));
}

TEST_F(RemoveAllTest, RefusesAnythingButADirectChildOfTheParent) {
  const struct {
    std::string path;
    std::string parent;
  } cases[] = {
      {tmp_ / "roles/..", tmp_ / "roles"},
      {tmp_ / "roles/../outside", tmp_ / "roles"},
      {tmp_ / "roles/web/tasks", tmp_ / "roles"},
      {tmp_ / "roles", tmp_ / "roles"},
      {tmp_ / "roles/.", tmp_ / "roles"},
      {tmp_ / "outside", tmp_ / "roles"},
      {tmp_.path(), tmp_ / "roles"},
      {"roles/web", tmp_ / "roles"},
      {std::string(tmp_ / "roles/web") + '\0' + "/x", tmp_ / "roles"},
  };
  for (const auto& c : cases) {
    utils::Error err = utils::RemoveAll(c.path, c.parent);
    ASSERT_TRUE(err) << c.path;
    EXPECT_EQ(err.message(), "remove " + c.path + ": refused, the path is not a direct child of " + c.parent);
  }
  EXPECT_EQ(ReadFile(tmp_ / "roles/web/tasks/deep/f"), "y");
  EXPECT_EQ(ReadFile(tmp_ / "outside/keep"), "keep");
  EXPECT_EQ(ReadFile(tmp_ / "roles/other"), "other");
}

// Runs fn in a child process that holds no privileges: permissions do not
// bind the superuser, so under root the child first gives the tree to an
// unprivileged user and becomes that user. Returns what fn returns, or a
// text that says why the child could not run it.
std::string inUnprivilegedChild(const std::string& tree, const std::function<std::string()>& fn) {
  constexpr uid_t kNobody = 65534;
  if (::geteuid() == 0) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree)) {
      if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0) return "lchown failed";
    }
    if (::chown(tree.c_str(), kNobody, kNobody) != 0) return "chown failed";
  }
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(fds[0]);
    std::string out;
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      out = "could not drop privileges";
    } else {
      out = fn();
    }
    const bool written = ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return out;
}

TEST_F(RemoveAllTest, StopsAtAnEntryItCannotRemove) {
  ASSERT_EQ(::chmod((tmp_ / "roles/web/tasks/deep").c_str(), 0555), 0);
  const std::string message = inUnprivilegedChild(tmp_.path(), [&] {
    utils::Error err = utils::RemoveAll(tmp_ / "roles/web", tmp_ / "roles");
    return err ? err.message() : std::string("no error");
  });
  EXPECT_EQ(message, "remove " + (tmp_ / "roles/web/tasks/deep/f") + ": permission denied");
  EXPECT_TRUE(Exists(tmp_ / "roles/web/tasks/deep/f"));
  EXPECT_TRUE(Exists(tmp_ / "roles/web/tasks/deep"));
}

// A directory of the tree moved elsewhere while the removal works below it:
// the removal may empty what it holds open, but climbing back up out of the
// moved directory must not lead it into the directory it was moved to.
TEST_F(RemoveAllTest, ADirectoryMovedAwayDuringTheRemovalDoesNotLeadOutOfTheTree) {
  // roles/deep/chain/d/d/... deep enough that climbing back takes a while,
  // with a file at the bottom whose removal shows that the climb began. The
  // move races the climb; a busy machine may let the climb win, and then
  // the race is run again.
  const int kDepth = 1000;
  bool moved = false;
  utils::Error err;
  for (int attempt = 0; attempt < 5 && !moved; ++attempt) {
    makeDir(tmp_ / "roles/deep");
    makeDir(tmp_ / "roles/deep/chain");
    int fd = ::open((tmp_ / "roles/deep/chain").c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < kDepth; ++i) {
      ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
      int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = next;
    }
    int leaf = ::openat(fd, "leaf", O_WRONLY | O_CREAT, 0644);
    ::close(leaf);
    const int bottom = fd;

    std::atomic<bool> renamed{false};
    std::atomic<bool> done{false};
    std::thread mover([&] {
      while (!done && ::faccessat(bottom, "leaf", F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
      }
      renamed = ::rename((tmp_ / "roles/deep/chain/d").c_str(), (tmp_ / "outside/moved").c_str()) == 0;
    });
    err = utils::RemoveAll(tmp_ / "roles/deep", tmp_ / "roles");
    done = true;
    mover.join();
    ::close(bottom);
    moved = renamed;
    if (!moved) {
      ASSERT_FALSE(err) << err.message();
      ASSERT_FALSE(Exists(tmp_ / "roles/deep"));
    }
  }

  ASSERT_TRUE(moved) << "the removal was over before the directory could be moved, five times";
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "remove " + (tmp_ / "roles/deep/chain/d") +
                               ": moved out of the tree while the tree was being removed");
  EXPECT_EQ(ReadFile(tmp_ / "outside/keep"), "keep");
  EXPECT_TRUE(Exists(tmp_ / "outside/moved"));
  EXPECT_FALSE(Exists(tmp_ / "outside/moved/d"));
}

}  // namespace
