// The role, hosts and install commands through the built program, in a
// space made by `space create`.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "support/run.h"
#include "support/space_test.h"
#include "support/space_texts.h"
#include "support/temp_dir.h"

namespace {

using testing_support::Exists;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::RunTamrosk;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string& kHeader = testing_support::kYamlHeaderText;

using SpaceOps = testing_support::SpaceTest;

// Follows two roles from creation to removal and checks the files on disk after the steps that
// change them. The steps build on each other: the later listing and the final empty play rely on
// exactly nginx and app having been added.
TEST_F(SpaceOps, RoleLifecycle) {
  auto r = run({"role", "create", "nginx"});
  EXPECT_EQ(r.out, "[info] Роль nginx создана\n");
  EXPECT_EQ(r.status, 0);
  // These conditions are the other half of what install passes. Without role names it sets
  // qv_install=true and every role made this way runs; "install nginx" sets only
  // qv_install_nginx=true. Since just one of the two may be set, each is tested with "is defined"
  // first.
  EXPECT_EQ(ReadFile(sp_ + "/roles/nginx/tasks/main.yml"),
            kHeader +
                "- include_tasks: install.yml\n"
                "  when: >\n"
                "    (qv_install is defined and qv_install)\n"
                "    or (qv_install_nginx is defined and qv_install_nginx)\n");
  EXPECT_EQ(ReadFile(sp_ + "/roles/nginx/README.MD"),
            "# nginx\n\n## Переменные\n\n| Name | Description | Default |\n|------|-------------|---------|");
  for (const char* f : {"defaults/main.yml", "vars/main.yml", "tasks/install.yml"}) {
    EXPECT_EQ(ReadFile(sp_ + "/roles/nginx/" + f), kHeader) << f;
  }
  EXPECT_TRUE(Exists(sp_ + "/roles/nginx/files"));
  EXPECT_TRUE(Exists(sp_ + "/roles/nginx/templates"));

  r = run({"role", "new", "app"});
  EXPECT_EQ(r.status, 0);
  // The part of the playbook that the role commands must never alter. It is kept apart from the
  // roles list so that the same text can be checked after the additions and after the removals.
  const std::string play = kHeader +
                           "- hosts: all\n"
                           "  gather_facts: true\n"
                           "  pre_tasks:\n"
                           "    - name: Include vars\n"
                           "      include_vars: vars/{{ inventory_hostname }}.vars.yml\n";
  EXPECT_EQ(ReadFile(sp_ + "/playbook.yml"), play + "  roles:\n    - nginx\n    - app\n");

  // Creating a role that exists is a warning and not a failure, and the warning is printed even at
  // verbosity 0. The listing below then shows nginx once, so no second entry was added.
  r = run({"role", "create", "nginx", "--verbose", "0"});
  EXPECT_EQ(r.out, "[warning] Папка \"nginx\" уже существует\n");
  EXPECT_EQ(r.status, 0);

  r = run({"role", "ls", "ignored", "words"});
  EXPECT_EQ(r.out, "Доступные роли:\n - nginx\n - app\n");

  for (const char* alias : {"remove", "rm"}) {
    // Each alias removes a different role, so both have real work to do. The std::string makes
    // this a comparison of text and not of two pointers.
    r = run({"role", alias, alias == std::string("remove") ? "nginx" : "app"});
    EXPECT_EQ(r.status, 0);
  }
  // The emptied list stays in the play as "roles: []"; the key is not dropped.
  EXPECT_EQ(ReadFile(sp_ + "/playbook.yml"), play + "  roles: []\n");
  EXPECT_FALSE(Exists(sp_ + "/roles/nginx"));
  EXPECT_EQ(run({"role", "list"}).out, "Доступные роли:\n");

  // Removing a role that is not there succeeds, unlike hosts remove, which fails for an unknown
  // host.
  r = run({"role", "del", "never-was"});
  EXPECT_EQ(r.out, "[info] Роль never-was удалена\n");
  EXPECT_EQ(r.status, 0);
}

// A role name becomes a directory under roles, so a name that climbs out of it or adds a level
// must be refused by both create and remove.
TEST_F(SpaceOps, RoleNamesThatLeaveRolesAreRefused) {
  std::string before = ReadFile(sp_ + "/playbook.yml");
  for (const char* name : {"..", ".", "../x", "a/b", ""}) {
    for (const char* verb : {"create", "remove"}) {
      auto r = run({"role", verb, name});
      EXPECT_EQ(r.status, 1) << verb << " " << name;
      // For ".." the path roles/.. is the space itself, so a removal that went ahead would take
      // hosts.yml with it. Checking after each command shows which one did it.
      EXPECT_TRUE(Exists(sp_ + "/hosts.yml")) << verb << " " << name;
    }
  }
  // A line feed in the name would break the playbook's list entry in two.
  EXPECT_EQ(run({"role", "create", "a\nb"}).status, 1);
  EXPECT_EQ(ReadFile(sp_ + "/playbook.yml"), before);
  EXPECT_TRUE(Exists(sp_ + "/roles"));
}

// What a run of the program cost: its exit status (128 + signal when
// killed), its peak resident memory and its wall time.
struct Measured {
  // Stays -1 when the fork or the wait fails, which no exit status can equal, so a run that never
  // happened cannot pass for a success.
  int status = -1;
  long maxRssKb = 0;
  double seconds = 0;
};

// Runs the program in dir with its stack limited to 1 MB, as `ulimit -s
// 1024` would, and its output thrown away.
Measured runWithSmallStack(const std::vector<std::string>& args, const std::string& dir) {
  // argv below keeps pointers into this string and into args, so both have to outlive the exec.
  // The const_casts are there because execv takes non-const pointers, though it does not write
  // through them.
  const std::string bin = testing_support::TamroskPath();
  std::vector<char*> argv{const_cast<char*>(bin.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  // The argument list is complete before the fork, so the child has only system calls left to
  // make.
  pid_t pid = ::fork();
  if (pid == 0) {
    // Both the soft and the hard limit are set, so the program cannot raise its stack again.
    // Resource limits survive execv and therefore apply to the program that replaces this child.
    struct rlimit stack = {1024 * 1024, 1024 * 1024};
    int devnull = ::open("/dev/null", O_WRONLY);
    // 126 stands for a failed preparation and 127 for a failed exec. _exit leaves without running
    // the exit handlers or flushing the buffers inherited from the test process.
    if (::chdir(dir.c_str()) != 0 || ::setrlimit(RLIMIT_STACK, &stack) != 0 || devnull < 0) ::_exit(126);
    ::dup2(devnull, STDOUT_FILENO);
    ::dup2(devnull, STDERR_FILENO);
    ::execv(bin.c_str(), argv.data());
    ::_exit(127);
  }
  Measured m;
  int status = 0;
  struct rusage usage = {};
  // wait4 reports the usage of the child it waited for. getrusage with RUSAGE_CHILDREN would give
  // the largest peak of all children so far, and a small run after a big one could not be
  // measured.
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A stack overflow shows up here as a signal: SIGSEGV is 11 on Linux, so the status would be
  // 139.
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  m.maxRssKb = usage.ru_maxrss;
  return m;
}

// roles/<name> as a chain of depth directories named d, with a file at the
// bottom; made relative to open directories, since its path is far longer
// than any path the system takes whole.
void makeChain(const std::string& roles, const std::string& name, int depth) {
  // A failed ASSERT returns from this helper only, and the calling test goes on.
  ASSERT_EQ(::mkdir((roles + "/" + name).c_str(), 0755), 0);
  int fd = ::open((roles + "/" + name).c_str(), O_RDONLY | O_DIRECTORY);
  // Only the current directory is held open: the child is opened first and its parent closed after
  // that, so the depth is not bound by the limit on open files.
  for (int i = 0; i < depth; ++i) {
    ASSERT_EQ(::mkdirat(fd, "d", 0755), 0) << i;
    int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  // With a file in it the deepest directory is not empty, so a removal has to reach the bottom and
  // unlink something there before any level can go.
  int file = ::openat(fd, "bottom", O_WRONLY | O_CREAT, 0644);
  EXPECT_GE(file, 0);
  ::close(file);
  ::close(fd);
}

// A hostile role tree 15,000 levels deep is removed with a 1 MB stack, and
// the memory its removal needs does not grow with the depth beyond a few
// dozen bytes per level.
TEST_F(SpaceOps, RoleRemoveOfAVeryDeepTreeNeedsNeitherStackNorMemoryPerLevel) {
  // At two bytes per level, "/d", the path to the bottom is about 30,000 bytes long, far over the
  // 4,096 that Linux accepts in one call.
  const int kDeep = 15000;
  const int kShallow = 10;
  // The chains are made straight on disk and never enter the play, so removing them must leave the
  // playbook as it is.
  const std::string play = ReadFile(sp_ + "/playbook.yml");
  makeChain(sp_ + "/roles", "shallow", kShallow);
  makeChain(sp_ + "/roles", "deep", kDeep);

  // The shallow run is the baseline: subtracting its peak takes away what the program needs at any
  // depth.
  Measured shallow = runWithSmallStack({"role", "remove", "shallow"}, sp_);
  Measured deep = runWithSmallStack({"role", "remove", "deep"}, sp_);
  ASSERT_EQ(shallow.status, 0);
  ASSERT_EQ(deep.status, 0);
  EXPECT_FALSE(Exists(sp_ + "/roles/deep"));
  EXPECT_FALSE(Exists(sp_ + "/roles/shallow"));
  EXPECT_EQ(ReadFile(sp_ + "/playbook.yml"), play);
  // 1,536 KB spread over the 14,990 extra levels is about 105 bytes for each. Keeping one full
  // path per level would cost far more, since the paths themselves reach 30,000 bytes.
  EXPECT_LT(deep.maxRssKb - shallow.maxRssKb, 1536) << "peak memory grows with the depth";
  // The figures are printed for the reader only; no limit is set on the time, which depends on the
  // machine.
  std::cout << "removal of " << kDeep << " levels: " << deep.maxRssKb << " KB peak, " << deep.seconds
            << " s; of " << kShallow << " levels: " << shallow.maxRssKb << " KB peak\n";
}

// The steps share one inventory, so each listing and the final file show the sum of all the
// commands before them. The star in a listing marks the default host.
TEST_F(SpaceOps, HostsLifecycle) {
  auto r = run({"hosts", "list"});
  EXPECT_EQ(r.out, "Хосты:\n - default [127.0.0.1:22] (root) *\n");

  r = run({"hosts", "add", "web", "10.0.0.5:2222", "deploy"});
  EXPECT_EQ(r.out, "[info] Новый хост добавлен\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(sp_ + "/vars/web.vars.yml"), kHeader);
  // The brackets are taken off the IPv6 address and the port falls back to 22. With two words
  // after the address the listing below shows an empty user, while one word, as for web above, is
  // the user.
  r = run({"hosts", "new", "db", "[fe80::1]", "a", "b"});
  EXPECT_EQ(r.status, 0);
  // Hosts are listed by name and not in the order they were added, and the extra word is ignored.
  EXPECT_EQ(run({"hosts", "ls", "x"}).out,
            "Хосты:\n"
            " - db [fe80::1:22] ()\n"
            " - default [127.0.0.1:22] (root) *\n"
            " - web [10.0.0.5:2222] (deploy)\n");

  r = run({"hosts", "set-default", "web"});
  EXPECT_EQ(r.out, "[info] Хост 'web' установлен по-умолчанию\n");
  EXPECT_EQ(ReadFile(sp_ + "/default.host.txt"), "web");

  WriteFile(sp_ + "/vars/web.vars.yml", kHeader + "x: 1\n");
  // Adding a known name again replaces its entry: port 0x50 is read as hexadecimal and stored as
  // 80, and the user, left out here, goes from deploy back to root. The variables file was edited
  // just before so that overwriting it would show.
  r = run({"hosts", "add", "web", "h:0x50"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(sp_ + "/vars/web.vars.yml"), kHeader + "x: 1\n");  // kept

  r = run({"hosts", "rm", "db"});
  EXPECT_EQ(r.out, "[info] Хост удалён\n");
  EXPECT_FALSE(Exists(sp_ + "/vars/db.vars.yml"));
  EXPECT_EQ(ReadFile(sp_ + "/hosts.yml"), kHeader +
                                              "ungrouped:\n"
                                              "  hosts:\n"
                                              "    default:\n"
                                              "      ansible_host: 127.0.0.1\n"
                                              "      ansible_port: 22\n"
                                              "      ansible_user: root\n"
                                              "      ansible_python_interpreter: /usr/bin/python3\n"
                                              "    web:\n"
                                              "      ansible_host: h\n"
                                              "      ansible_port: 80\n"
                                              "      ansible_user: root\n"
                                              "      ansible_python_interpreter: /usr/bin/python3\n");

  // Nothing to remove is an error for hosts, with status 1.
  r = run({"hosts", "remove", "nosuch"});
  EXPECT_EQ(r.out, "Хоста \"nosuch\" нет в hosts.yml: удалять нечего\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(SpaceOps, BadPortTouchesNothing) {
  std::string before = ReadFile(sp_ + "/hosts.yml");
  // A colon with nothing after it is a bad port and does not fall back to 22. The port has to be
  // parsed before anything is written, or the inventory or a variables file would be left behind.
  auto r = run({"hosts", "add", "web", "h:"});
  EXPECT_EQ(r.out, "ParseUint: parsing \"\": invalid syntax\n");
  EXPECT_EQ(r.status, 1);
  r = run({"hosts", "add", "web"});
  EXPECT_EQ(r.out, "requires at least 2 arg(s), only received 1\n");
  r = run({"hosts", "set-default"});
  EXPECT_EQ(r.out, "accepts 1 arg(s), received 0\n");
  EXPECT_EQ(ReadFile(sp_ + "/hosts.yml"), before);
  EXPECT_FALSE(Exists(sp_ + "/vars/web.vars.yml"));
}

// Each add reads hosts.yml, changes it and writes it back. If two of them overlapped without
// waiting for each other, the later write would drop the other's host although both report
// success.
TEST_F(SpaceOps, ParallelAddsKeepEveryHost) {
  std::vector<pid_t> children;
  for (int i = 0; i < 20; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      auto r = RunTamrosk({"hosts", "add", "h" + std::to_string(i), "10.0.0." + std::to_string(i)},
                          testing_support::InDir(sp_));
      // The child must leave here with _exit; returning would let a copy of the test process run
      // the rest of the test and the fixture's clean-up.
      _exit(r.status);
    }
    children.push_back(pid);
  }
  // Waiting starts only when all 20 are running; waiting inside the first loop would run them one
  // after another and test nothing.
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  std::string hosts = ReadFile(sp_ + "/hosts.yml");
  for (int i = 0; i < 20; ++i) {
    EXPECT_NE(
        hosts.find("    h" + std::to_string(i) + ":\n      ansible_host: 10.0.0." + std::to_string(i) + "\n"),
        std::string::npos)
        << i;
  }
}

TEST_F(SpaceOps, InstallGenerateOnly) {
  run({"role", "create", "web"});
  run({"role", "create", "db"});
  auto r = run({"install", "--generate-only"});
  EXPECT_EQ(r.out,
            "[info] Target Host: default\n"
            "/usr/bin/ansible-playbook -i hosts.yml -l default --extra-vars qv_install=true playbook.yml\n");
  EXPECT_EQ(r.status, 0);
  // The program name need not exist, as nothing is started. The line shows that roles keep their
  // order and repetitions, that a target with a space is quoted for the shell, that 2 becomes -vv,
  // and that verbosity 0 drops the "[info]" line.
  r = run({"install", "web", "db", "web", "--generate-only", "--verbose", "0", "--target", "a b",
           "--ansible-verbose", "2", "--ansible-bin", "nosuch"});
  EXPECT_EQ(
      r.out,
      "nosuch -vv -i hosts.yml -l 'a b' --extra-vars qv_install_web=true --extra-vars qv_install_db=true "
      "--extra-vars qv_install_web=true playbook.yml\n");
  const std::string usageHead = "Usage:\n  tamrosk install [role1, role2, ...] [flags]\n";
  // Names are matched whole: "web," keeps its comma and "we" does not stand for web. With several
  // unknown roles only the first is reported.
  for (const auto& [args, msg] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"install", "web,", "db"}, "роли \"web,\" не существует или она не добавлена в playbook.yml"},
           {{"install", "we"}, "роли \"we\" не существует или она не добавлена в playbook.yml"},
           {{"install", "x", "y"}, "роли \"x\" не существует или она не добавлена в playbook.yml"},
           {{"install", "--ansible-verbose", "300"},
            "invalid argument \"300\" for \"--ansible-verbose\" flag: ParseUint: parsing \"300\": value out "
            "of "
            "range"}}) {
    r = run(args);
    EXPECT_EQ(r.out, msg + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("Error: " + msg + "\n" + usageHead)) << r.err;
  }
}

// A role name that could not be installed on its own is refused by `role
// create`; one written into the play by hand is refused by `install`
// before anything is started, and `role remove` still takes it.
TEST_F(SpaceOps, RoleNamesThatCannotBeInstalled) {
  // Kept for the whole test: the refused create must leave this text alone, and the final removal
  // must bring the file back to it.
  const std::string play = ReadFile(sp_ + "/playbook.yml");
  auto r = run({"role", "create", "nginx-proxy"});
  const std::string createMsg =
      "Недопустимое имя роли \"nginx-proxy\": имя становится частью переменной qv_install_<имя>, в которой "
      "допустимы только буквы, цифры и \"_\"; подойдёт \"nginx_proxy\"";
  EXPECT_EQ(r.out, createMsg + "\n");
  EXPECT_TRUE(r.err.starts_with("Error: " + createMsg + "\nUsage:\n  tamrosk role create")) << r.err;
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(Exists(sp_ + "/roles/nginx-proxy"));
  EXPECT_EQ(ReadFile(sp_ + "/playbook.yml"), play);

  // Put into qv_install_<name>=true unquoted, this would fall apart at the spaces into several
  // assignments, one of them to qv_install, the switch that runs every role.
  const std::string evil = "evil x=1 qv_install=true";
  // The new space's playbook ends with "  roles: []", so that line is cut off and a list with the
  // one name is put in its place.
  WriteFile(sp_ + "/playbook.yml", play.substr(0, play.size() - std::string("  roles: []\n").size()) +
                                       "  roles:\n    - " + evil + "\n");
  WriteFile(sp_ + "/fake.sh", "#!/bin/sh\ntouch started\n");
  ::chmod((sp_ + "/fake.sh").c_str(), 0755);
  const std::string installMsg = "Недопустимое имя роли \"" + evil +
                                 "\": имя передаётся ansible-playbook как --extra-vars "
                                 "qv_install_<имя>=true, и пробельные символы, \"=\", "
                                 "кавычки, \"\\\", \"{{\", \"{%\" и \"{#\" в нём недопустимы";
  // The refusal must not depend on whether anything would be started. Only the run with the flag
  // set to false could start the script, and that is the one the check for the file "started" is
  // about.
  for (const char* generateOnly : {"--generate-only", "--generate-only=false"}) {
    r = run({"install", evil, "--ansible-bin", "./fake.sh", generateOnly});
    EXPECT_EQ(r.out, installMsg + "\n") << generateOnly;
    EXPECT_TRUE(r.err.starts_with("Error: " + installMsg + "\nUsage:\n  tamrosk install")) << r.err;
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_FALSE(Exists(sp_ + "/started"));

  // Removal stays possible for a name that create and install refuse, since otherwise the entry
  // could be taken out only by editing the file.
  r = run({"role", "remove", evil});
  EXPECT_EQ(r.out, "[info] Роль " + evil + " удалена\n");
  EXPECT_EQ(ReadFile(sp_ + "/playbook.yml"), play);
}

TEST_F(SpaceOps, InstallRunsTheChildAndReportsItsStatus) {
  WriteFile(sp_ + "/fake.sh", "#!/bin/sh\necho \"$0 $*\"\necho \"pwd=$PWD\"\nexit 3\n");
  chmod((sp_ + "/fake.sh").c_str(), 0755);
  auto r = run({"install", "--verbose", "0", "--ansible-bin", "./fake.sh", "--target", "t"});
  // The child's output passes through, its directory is the space, and the status message follows.
  // The target t is not in the inventory, and install hands it on without complaint.
  EXPECT_EQ(r.out, "./fake.sh -i hosts.yml -l t --extra-vars qv_install=true playbook.yml\npwd=" + sp_ +
                       "\nexit status 3\n");
  // The child's 3 appears only in the message; the program itself exits with 1, as for its other
  // failures.
  EXPECT_EQ(r.status, 1);
}

}  // namespace
