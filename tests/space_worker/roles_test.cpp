/*
 * Creates, removes and lists roles in a real space on disk, and compares messages, log lines, file
 * contents and directory trees with fixed texts. The fixture's space starts with a playbook that
 * lists no roles; creating a role builds its directory and appends it to the play, removing it
 * undoes both, and listing prints what the play names. A refusal is often checked by taking a
 * Snapshot before the call and comparing it after, so that a changed file shows. Where file
 * permissions decide the result, the call runs in a forked child without superuser rights, and
 * only its error text comes back.
 */
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "space_fixture.h"

namespace space_worker_test {
namespace {

using space_worker::SpaceWorker;

// The name occurs twice, so the file takes 179 bytes plus two for each byte of the name: 179 + 2 *
// 5 = 189 for "nginx". The tests check these sizes apart from the text.
std::string mainTask(const std::string& name) {
  return std::string(kHeader) +
         "- include_tasks: install.yml\n"
         "  when: >\n"
         "    (qv_install is defined and qv_install)\n"
         "    or (qv_install_" +
         name + " is defined and qv_install_" + name + ")\n";
}

// Ends without a line break after an empty table. Leaving out the name it is 94 bytes long, two
// for each Cyrillic letter of the heading, which makes 94 + 5 = 99 for "nginx".
std::string readme(const std::string& name) {
  return "# " + name +
         "\n\n## Переменные\n\n| Name | Description | Default |\n|------|-------------|---------|";
}

// Entries go in as given, so a caller that needs YAML quotes, as for a name with a trailing space,
// passes them along. The indentation fits a key of a play, so the text can follow a play's last
// line.
std::string rolesList(std::initializer_list<std::string> roles) {
  std::string text = "  roles:\n";
  for (const auto& role : roles) text += "    - " + role + "\n";
  return text;
}

// Runs op as an unprivileged user, so that permissions bind also when the
// tests run as the superuser, and returns the message of its error. The
// space is handed to that user first.
std::string runUnprivileged(const std::string& tmp, const std::string& space,
                            const std::function<utils::Error()>& op) {
  // The superuser passes permission checks whatever the mode says, so in that case the space
  // changes owner and the child below gives up its rights. Any other user is bound by the modes
  // already and skips both steps.
  if (::geteuid() == 0) {
    // Without a capture the lambda converts to the plain function pointer nftw wants. lchown and
    // FTW_PHYS act on links themselves, so what a link points to keeps its owner.
    static const auto chownEntry = [](const char* path, const struct stat*, int, struct FTW*) {
      return ::lchown(path, 65534, 65534);
    };
    // 0711 lets the other user pass through the temporary directory to the space without being
    // able to list it. A failure is returned as text, which then fails the caller's comparison and
    // names the cause.
    if (::chmod(tmp.c_str(), 0711) != 0 || ::nftw(space.c_str(), chownEntry, 16, FTW_PHYS) != 0) {
      return "cannot hand the space over";
    }
  }
  int out[2];
  if (::pipe(out) != 0) return "pipe failed";
  // Rights given up with setuid cannot be taken back, so a child does it and the test process
  // keeps its own. The child's memory is a copy, so a pipe has to carry the message.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    // The groups go before the user id: once setuid has run, the process may no longer change
    // them. On failure the child ends before writing, and the caller receives an empty message.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(2);
    }
    int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, STDOUT_FILENO);
    utils::Error err = op();
    // Success is spelled out, so that it differs from the empty text of a child that never got
    // this far. The child leaves through _exit, which runs no destructors or exit handlers and
    // does not flush the buffers copied from the parent.
    std::string msg = err ? err.message() : "no error";
    (void)!::write(out[1], msg.data(), msg.size());
    ::_exit(0);
  }
  ::close(out[1]);
  // read reports the end only when no write end is open any more, so the parent's copy has to be
  // closed before this loop; otherwise it would wait for ever.
  std::string msg;
  char buf[512];
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) msg.append(buf, static_cast<size_t>(n));
  ::close(out[0]);
  // Waits after the pipe is drained: a child blocked on a full pipe would never exit if the wait
  // came first.
  int status = 0;
  ::waitpid(pid, &status, 0);
  return msg;
}

// Sends the three role calls through the fixture's Run, which returns the error and the captured
// output together. The default level 1 shows the closing info line but no debug or trace lines.
class RolesTest : public SpaceTest {
 protected:
  Outcome Create(const std::string& name, utils::LogVerbose verbose = 1) {
    return Run(verbose, [&](SpaceWorker& w) { return w.CreateRole(name); });
  }
  Outcome Remove(const std::string& name, utils::LogVerbose verbose = 1) {
    return Run(verbose, [&](SpaceWorker& w) { return w.RemoveRole(name); });
  }
  Outcome List(utils::LogVerbose verbose = 1) {
    return Run(verbose, [&](SpaceWorker& w) { return w.ListRoles(); });
  }
};

TEST_F(RolesTest, CreateRoleMakesTheSkeletonAndAppendsToThePlay) {
  Outcome res = Create("nginx");
  ASSERT_FALSE(res.err) << res.err.message();
  EXPECT_EQ(res.out, "[info] Роль nginx создана\n");

  // clang-format off
  EXPECT_EQ(Snapshot(Path("roles")),
            "/nginx: dir\n"
            "/nginx/README.MD: file " + readme("nginx") + "\n"
            "/nginx/defaults: dir\n"
            "/nginx/defaults/main.yml: file " + kHeader + "\n"
            "/nginx/files: dir\n"
            "/nginx/tasks: dir\n"
            "/nginx/tasks/install.yml: file " + kHeader + "\n"
            "/nginx/tasks/main.yml: file " + mainTask("nginx") + "\n"
            "/nginx/templates: dir\n"
            "/nginx/vars: dir\n"
            "/nginx/vars/main.yml: file " + kHeader + "\n");
  // clang-format on
  EXPECT_EQ(Read("roles/nginx/tasks/main.yml").size(), 189u);
  EXPECT_EQ(Read("roles/nginx/README.MD").size(), 99u);
  EXPECT_EQ(testing_support::Mode(Path("roles/nginx")), 0755u);
  EXPECT_EQ(testing_support::Mode(Path("roles/nginx/templates")), 0755u);
  EXPECT_EQ(testing_support::Mode(Path("roles/nginx/tasks/main.yml")), 0644u);
  EXPECT_EQ(testing_support::Mode(Path("roles/nginx/README.MD")), 0644u);
  EXPECT_EQ(Read("playbook.yml"), PlaybookText(rolesList({"nginx"})));
}

// Level 3 includes the lines of levels 1 and 2, so this pins the full order of the log:
// directories, then files, then the play. At level 0 a successful call prints nothing, as the last
// check shows.
TEST_F(RolesTest, CreateRoleLogsEveryStepAtTraceLevel) {
  Outcome res = Create("nginx", 3);
  ASSERT_FALSE(res.err) << res.err.message();
  // clang-format off
  EXPECT_EQ(res.out, "[debug] workDir: " + space_ + "\n"
                     "[debug] role name: nginx\n"
                     "[debug] rolePath: " + space_ + "/roles/nginx\n"
                     "[trace] try create 'nginx' dir\n"
                     "[trace] try create nginx/defaults dir\n"
                     "[trace] try create nginx/files dir\n"
                     "[trace] try create nginx/tasks dir\n"
                     "[trace] try create nginx/templates dir\n"
                     "[trace] try create nginx/vars dir\n"
                     "[trace] try create nginx/defaults/main.yml\n"
                     "[trace] try create nginx/vars/main.yml\n"
                     "[trace] generate main task\n"
                     "[trace] create install task\n"
                     "[trace] generate readme\n"
                     "[trace] read playbook.yml\n"
                     "[trace] append role to playbook.yml\n"
                     "[trace] write playbook.yml\n"
                     "[info] Роль nginx создана\n");
  // clang-format on
  EXPECT_EQ(Create("quiet", 0).out, "");
}

TEST_F(RolesTest, CreateRoleTakesNamesThatCanStandInAVariableName) {
  // Letters of any script, digits (a leading one too) and "_".
  const std::string names[] = {"роль", "1st", "_", "my_role2", "Ωmega", "ROLE"};
  for (const auto& name : names) {
    Outcome res = Create(name, 0);
    ASSERT_FALSE(res.err) << name << ": " << res.err.message();
    EXPECT_EQ(Read("roles/" + name + "/tasks/main.yml"), mainTask(name)) << name;
    // Lengths are in bytes: "роль" takes eight, so its main.yml has 179 + 16 = 195 bytes and its
    // README 94 + 8 = 102.
    EXPECT_EQ(Read("roles/" + name + "/tasks/main.yml").size(), 179 + 2 * name.size()) << name;
    EXPECT_EQ(Read("roles/" + name + "/README.MD").size(), 94 + name.size()) << name;
  }
  ASSERT_EQ(List().out, "Доступные роли:\n - роль\n - 1st\n - _\n - my_role2\n - Ωmega\n - ROLE\n");
}

// A name that cannot stand in qv_install_<name> makes a role that could
// never be installed on its own: refused before anything is touched, with
// the name that would do in its place.
TEST_F(RolesTest, CreateRoleRefusesNamesThatCannotStandInAVariableName) {
  const std::string kWhy =
      ": имя становится частью переменной qv_install_<имя>, в которой допустимы только буквы, цифры и "
      "\"_\"; подойдёт ";
  // The proposal puts one "_" in place of each character that is not allowed, without merging
  // neighbours: "x{{y}}" becomes "x__y__". The four-byte emoji is one character and gives one "_",
  // as does the byte 0xff, which is not valid UTF-8. The literal with 0xff is split because a
  // following "b" would be read as another hex digit.
  const struct {
    std::string name;
    std::string quoted;
    std::string proposal;
  } cases[] = {
      {"nginx-proxy", "\"nginx-proxy\"", "\"nginx_proxy\""},
      {"web.v2", "\"web.v2\"", "\"web_v2\""},
      {"a b", "\"a b\"", "\"a_b\""},
      {"evil x=1 qv_install=true", "\"evil x=1 qv_install=true\"", "\"evil_x_1_qv_install_true\""},
      {"it's", "\"it's\"", "\"it_s\""},
      {"say\"hi\"", "\"say\\\"hi\\\"\"", "\"say_hi_\""},
      {"x{{y}}", "\"x{{y}}\"", "\"x__y__\""},
      {"роль-веб", "\"роль-веб\"", "\"роль_веб\""},
      {"rocket\U0001F680", "\"rocket\U0001F680\"", "\"rocket_\""},
      {"-", "\"-\"", "\"_\""},
      {"a\xff"
       "b",
       "\"a\\xffb\"", "\"a_b\""},
  };
  const std::string before = Snapshot(tmp_.path());
  for (const auto& c : cases) {
    // Even at level 3 nothing is printed, so the name is checked before the workDir line is
    // logged.
    Outcome res = Create(c.name, 3);
    ASSERT_TRUE(res.err) << c.name;
    EXPECT_EQ(res.err.message(), "Недопустимое имя роли " + c.quoted + kWhy + c.proposal) << c.name;
    EXPECT_EQ(res.out, "") << c.name;
  }
  EXPECT_EQ(Snapshot(tmp_.path()), before);
}

// An occupied name is a warning and not an error: the call succeeds, and the warning appears even
// at level 0. The role is not added to the play either, although its directory stands there
// unlisted.
TEST_F(RolesTest, CreateRoleOverAnExistingDirectoryWarnsAndChangesNothing) {
  ASSERT_EQ(::mkdir(Path("roles/nginx").c_str(), 0755), 0);
  const std::string before = Snapshot(space_);
  Outcome res = Create("nginx", 0);
  EXPECT_FALSE(res.err) << res.err.message();
  EXPECT_EQ(res.out, "[warning] Папка \"nginx\" уже существует\n");
  EXPECT_EQ(Snapshot(space_), before);

  // A file of that name counts as existing too.
  Write("roles/file", "x");
  // clang-format off
  EXPECT_EQ(Create("file", 3).out, "[debug] workDir: " + space_ + "\n"
                                   "[debug] role name: file\n"
                                   "[debug] rolePath: " + space_ + "/roles/file\n"
                                   "[trace] try create 'file' dir\n"
                                   "[warning] Папка \"file\" уже существует\n");
  // clang-format on
  EXPECT_EQ(Read("playbook.yml"), PlaybookText());
}

TEST_F(RolesTest, CreateRoleOutsideASpaceFailsAndCreatesNothing) {
  testing_support::TempDir empty;
  SpaceWorker worker = space_worker::NewSpaceWorker(1, empty.path());
  Outcome res = CaptureStdout([&] { return worker.CreateRole("nginx"); });
  ASSERT_TRUE(res.err);
  EXPECT_EQ(res.err.message(), "open " + empty.path() + "/playbook.yml: no such file or directory");
  EXPECT_EQ(res.out, "");
  EXPECT_EQ(Snapshot(empty.path()), "");

  // A play without roles/: the role's first subdirectory cannot be made,
  // and the message names it where the operator would look for it.
  ASSERT_EQ(::rmdir(Path("roles").c_str()), 0);
  // From here on the fixture's space is used, which has its play but no longer a roles/ directory.
  res = Create("nginx");
  ASSERT_TRUE(res.err);
  EXPECT_EQ(res.err.message(), "mkdir " + Path("roles/nginx/defaults") + ": no such file or directory");
  EXPECT_FALSE(Exists("roles"));
  EXPECT_EQ(Read("playbook.yml"), PlaybookText());
}

// The play is read and decoded before roles/ is touched: a play that
// cannot be used leaves every role directory as it was.
TEST_F(RolesTest, CreateAndRemoveReadThePlayBeforeTouchingRoles) {
  ASSERT_FALSE(Create("web").err);
  const struct {
    const char* what;
    std::string text;  // empty: no playbook.yml
    std::string message;
  } cases[] = {
      {"missing", "", "open " + Path("playbook.yml") + ": no such file or directory"},
      {"not YAML", "- hosts: all\n  roles: [web\n", "yaml: line 3: did not find expected ',' or ']'"},
      {"wrong type", PlaybookText("  roles: web\n"),
       "yaml: unmarshal errors:\n  line 8: cannot unmarshal !!str `web` into []string"},
  };
  for (const auto& c : cases) {
    if (c.text.empty()) {
      ASSERT_EQ(::unlink(Path("playbook.yml").c_str()), 0);
    } else {
      Write("playbook.yml", c.text);
    }
    // Taken after the case has changed the play, so it is this altered space that both calls must
    // leave as it is.
    const std::string before = Snapshot(space_);
    for (bool create : {true, false}) {
      Outcome res =
          Run(2, [&](SpaceWorker& w) { return create ? w.CreateRole("nginx") : w.RemoveRole("web"); });
      ASSERT_TRUE(res.err) << c.what;
      EXPECT_EQ(res.err.message(), c.message) << c.what;
      EXPECT_EQ(res.out, "[debug] workDir: " + space_ + "\n[debug] role name: " + (create ? "nginx" : "web") +
                             "\n[debug] rolePath: " + Path(create ? "roles/nginx" : "roles/web") + "\n")
          << c.what;
      EXPECT_EQ(Snapshot(space_), before) << c.what;
    }
  }
}

// What a run killed while it built a role left (its skeleton under a
// temporary name) goes with the next role operation, whichever it is.
TEST_F(RolesTest, TheNextRoleOperationRemovesAKilledRunsSkeleton) {
  // The order matters: the first pass creates "app", and the second finds it there to remove.
  for (bool create : {true, false}) {
    const std::string left = Path("roles/.tamrosk-new-role-4242-0");
    ASSERT_EQ(::mkdir(left.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((left + "/tasks").c_str(), 0755), 0);
    // A file inside a subdirectory, so the cleanup has to take a whole tree and not only an empty
    // directory.
    Write("roles/.tamrosk-new-role-4242-0/tasks/main.yml", "half");
    Outcome res = Run(2, [&](SpaceWorker& w) { return create ? w.CreateRole("app") : w.RemoveRole("app"); });
    ASSERT_FALSE(res.err) << res.err.message();
    // clang-format off
    EXPECT_EQ(res.out, "[debug] workDir: " + space_ + "\n"
                       "[debug] role name: app\n"
                       "[debug] rolePath: " + Path("roles/app") + "\n"
                       "[debug] remove unfinished role " + left + "\n"
                       "[info] Роль app " + (create ? "создана" : "удалена") + "\n");
    // clang-format on
    EXPECT_FALSE(Exists("roles/.tamrosk-new-role-4242-0"));
    EXPECT_EQ(Exists("roles/app"), create);
  }
}

// Roles/ that the operator may not write to: the role cannot be made, and
// nothing of it stays behind.
TEST_F(RolesTest, CreateRoleThatCannotMakeTheDirectoryLeavesNothing) {
  // 0555 keeps even the owner from adding entries, so handing the space to the other user does not
  // lift it.
  ASSERT_EQ(::chmod(Path("roles").c_str(), 0555), 0);
  std::string msg = runUnprivileged(tmp_.path(), space_, [&] {
    SpaceWorker worker = space_worker::NewSpaceWorker(1, space_);
    return worker.CreateRole("web");
  });
  EXPECT_EQ(msg, "mkdir " + Path("roles/web/defaults") + ": permission denied");
  // Empty also means that no skeleton under a temporary name was left.
  EXPECT_EQ(Snapshot(Path("roles")), "");
  EXPECT_EQ(Read("playbook.yml"), PlaybookText());
}

TEST_F(RolesTest, RemovingEveryAddedRoleGivesBackTheFirstPlaybook) {
  ASSERT_FALSE(Create("nginx").err);
  ASSERT_FALSE(Create("app").err);
  EXPECT_EQ(Read("playbook.yml"), PlaybookText(rolesList({"nginx", "app"})));

  // The trace gives the order that removal relies on: other uses are ruled out and the change to
  // the play is worked out before the directory goes, and the play is written last. A failure on
  // the way thus leaves the role listed.
  Outcome res = Remove("nginx", 3);
  ASSERT_FALSE(res.err) << res.err.message();
  // clang-format off
  EXPECT_EQ(res.out, "[debug] workDir: " + space_ + "\n"
                     "[debug] role name: nginx\n"
                     "[debug] rolePath: " + space_ + "/roles/nginx\n"
                     "[trace] read playbook.yml\n"
                     "[trace] look for other uses of 'nginx'\n"
                     "[trace] remove role from playbook.yml\n"
                     "[trace] try remove 'nginx' dir\n"
                     "[trace] write playbook.yml\n"
                     "[info] Роль nginx удалена\n");
  // clang-format on
  EXPECT_FALSE(Exists("roles/nginx"));
  EXPECT_TRUE(Exists("roles/app/tasks/main.yml"));
  EXPECT_EQ(Read("playbook.yml"), PlaybookText(rolesList({"app"})));

  ASSERT_FALSE(Remove("app").err);
  // The roles key goes with its last entry, which makes the file equal to the first one byte for
  // byte.
  EXPECT_EQ(Read("playbook.yml"), PlaybookText());
  EXPECT_EQ(Read("playbook.yml").size(), 192u);
  EXPECT_EQ(Snapshot(Path("roles")), "");
}

// A role listed twice whose directory goes loses every entry: one left
// behind would name a role Ansible no longer finds.
TEST_F(RolesTest, ARoleCreatedTwiceIsListedTwiceAndRemovedWhole) {
  ASSERT_FALSE(Create("nginx").err);
  ASSERT_FALSE(Create("app").err);
  ASSERT_FALSE(Remove("nginx").err);
  Write("playbook.yml", PlaybookText(rolesList({"nginx", "app"})));  // the directory went by hand
  ASSERT_FALSE(Create("nginx").err);
  // Creation goes by the directory: with that gone, the entry is appended although the list
  // already holds the name.
  EXPECT_EQ(Read("playbook.yml"), PlaybookText(rolesList({"nginx", "app", "nginx"})));
  EXPECT_EQ(List(0).out, "Доступные роли:\n - nginx\n - app\n - nginx\n");

  ASSERT_FALSE(Remove("nginx").err);
  EXPECT_EQ(Read("playbook.yml"), PlaybookText(rolesList({"app"})));
  EXPECT_EQ(List().out, "Доступные роли:\n - app\n");
  EXPECT_FALSE(Exists("roles/nginx"));
}

// Every entry that names the role goes, in whichever form it is written;
// the entries of other roles stay as they were written, forms and comments
// included.
TEST_F(RolesTest, RemoveRoleTakesOutEveryEntryThatNamesTheRole) {
  const std::string head = "- hosts: all\n  roles:\n";
  // An entry can name its role as a plain string or under the key role or name, in block or flow
  // style. A mapping goes as a whole, so "tags: a" on its own line disappears with the "- role:
  // pg" above it.
  const struct {
    const char* what;
    std::string roles;  // the items of the first play's role list
    std::string left;   // what remains of them
  } cases[] = {
      {"plain, twice", "    - pg\n    - web\n    - pg\n", "    - web\n"},
      {"mapping forms",
       "    - role: pg\n      tags: a\n    - web\n    - { role: pg, tags: b }\n    - name: pg\n",
       "    - web\n"},
      {"other mappings between",
       "    - { role: web, tags: x }\n    - pg\n    - role: app  # kept\n    - role: pg\n",
       "    - { role: web, tags: x }\n    - role: app  # kept\n"},
      {"flow list with a comment", "    [pg, web, {role: pg, tags: x}, app]   # c\n",
       "    [web, app]   # c\n"},
      {"the mapping of another role after",
       "    - role: pg\n    - role: pg\n      tags: b\n    - name: web\n", "    - name: web\n"},
  };
  for (const auto& c : cases) {
    Write("playbook.yml", head + c.roles);
    ASSERT_EQ(::mkdir(Path("roles/pg").c_str(), 0755), 0);
    Outcome res = Remove("pg");
    ASSERT_FALSE(res.err) << c.what << ": " << res.err.message();
    EXPECT_EQ(res.out, "[info] Роль pg удалена\n") << c.what;
    EXPECT_EQ(Read("playbook.yml"), head + c.left) << c.what;
    EXPECT_FALSE(Exists("roles/pg")) << c.what;
  }
}

// A role that a later play or another role's dependencies still name is
// not removed: Ansible would not find it. The refusal names where it is
// used and comes before anything changes.
TEST_F(RolesTest, RemoveRoleRefusesARoleStillInUse) {
  // The entry in the first play is the one that removal takes out, so it does not count as another
  // use.
  const std::string first = "- hosts: all\n  roles: [web, pg]\n";
  const std::string refused = "Роль \"pg\" нельзя удалить: ";
  const std::string fix = "; сначала уберите её оттуда";
  // A play is called by its name, else by its hosts, else by its number. In the third case the
  // import is not numbered, so the play with neither name nor hosts is number 3 although it stands
  // fourth in the file. Several users are joined into one message in the plural. A meta file that
  // cannot be read or decoded refuses the removal as well, without the closing advice.
  const struct {
    const char* what;
    std::string playbook;
    std::vector<std::pair<std::string, std::string>> files;  // below roles/
    std::string message;
  } cases[] = {
      {"a later play by name",
       first + "- name: DB servers\n  hosts: db\n  roles: [web, pg]\n",
       {},
       refused + "её ещё использует плей \"DB servers\" в playbook.yml" + fix},
      {"a later play by hosts, mapping form",
       first + "- hosts: db\n  roles:\n    - {role: pg, tags: x}\n",
       {},
       refused + "её ещё использует плей для хостов \"db\" в playbook.yml" + fix},
      {"only a later play, by number; imports not counted",
       "- hosts: all\n  roles: [web]\n- import_playbook: other.yml\n- hosts: ''\n  roles: [web]\n"
       "- roles:\n    - name: pg\n",
       {},
       refused + "её ещё использует плей №3 в playbook.yml" + fix},
      {"a dependency by name",
       first,
       {{"app/meta/main.yml", "dependencies: [common, pg]\n"}},
       refused + "её ещё использует роль \"app\" (dependencies в её meta/main.yml)" + fix},
      {"dependencies in mapping form, each meta file",
       first,
       {{"app/meta/main.yaml",
         "galaxy_info: {author: me}\ndependencies:\n  - role: pg\n    vars: {port: 1}\n"},
        {"db/meta/main", "dependencies:\n  - name: pg\n"},
        {"zz/meta/main.json", "{\"dependencies\": [{\"role\": \"pg\"}]}\n"}},
       refused +
           "её ещё используют роль \"app\" (dependencies в её meta/main.yaml), роль \"db\" (dependencies в "
           "её "
           "meta/main), роль \"zz\" (dependencies в её meta/main.json)" +
           fix},
      {"a play and a dependency",
       first + "- name: second\n  hosts: db\n  roles: [pg]\n",
       {{"app/meta/main.yml", "dependencies: [pg]\n"}},
       refused +
           "её ещё используют плей \"second\" в playbook.yml, роль \"app\" (dependencies в её "
           "meta/main.yml)" +
           fix},
      // The role cannot be shown to be unused.
      {"a meta file that does not read",
       first,
       {{"app/meta/main.yml", "dependencies: [pg\n"}},
       refused +
           "не удалось проверить зависимости роли \"app\" в её meta/main.yml: yaml: line 2: did not find "
           "expected ',' or ']'"},
      {"a dependency of no known form",
       first,
       {{"app/meta/main.yml", "dependencies:\n  - {src: x}\n"}},
       refused + "не удалось проверить зависимости роли \"app\" в её meta/main.yml: yaml: unmarshal errors:\n"
                 "  line 2: cannot unmarshal !!map into string"},
  };
  for (const auto& c : cases) {
    // A new space for each case, so that the meta files of one cannot cause the refusal of the
    // next.
    testing_support::TempDir scratch;
    const std::string space = scratch / "space";
    ASSERT_EQ(::mkdir(space.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((space + "/roles").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((space + "/roles/pg").c_str(), 0755), 0);
    testing_support::WriteFile(space + "/roles/pg/keep", "pg");
    testing_support::WriteFile(space + "/playbook.yml", c.playbook);
    for (const auto& [path, text] : c.files) {
      const std::string role = space + "/roles/" + path.substr(0, path.find('/'));
      ::mkdir(role.c_str(), 0755);
      ::mkdir((role + "/meta").c_str(), 0755);
      testing_support::WriteFile(space + "/roles/" + path, text);
    }
    const std::string before = Snapshot(space);
    SpaceWorker worker = space_worker::NewSpaceWorker(1, space);
    Outcome res = CaptureStdout([&] { return worker.RemoveRole("pg"); });
    ASSERT_TRUE(res.err) << c.what;
    EXPECT_EQ(res.err.message(), c.message) << c.what;
    EXPECT_EQ(res.out, "") << c.what;
    EXPECT_EQ(Snapshot(space), before) << c.what;
    EXPECT_EQ(testing_support::ReadFile(space + "/roles/pg/keep"), "pg") << c.what;
  }
}

// What is not another use: the role's own meta, dependencies on other
// roles, later plays of other roles, meta files without dependencies.
TEST_F(RolesTest, RemoveRoleGoesAheadWhenNothingElseUsesTheRole) {
  // The import resembles the role only by its file name: pg.yml is a playbook, not a use of the
  // role.
  Write("playbook.yml",
        "- hosts: all\n  roles: [web, pg]\n- import_playbook: pg.yml\n- name: other\n  hosts: db\n  roles: "
        "[web]\n");
  for (const char* dir :
       {"roles/pg", "roles/pg/meta", "roles/web", "roles/web/meta", "roles/app", "roles/app/meta"})
    ASSERT_EQ(::mkdir(Path(dir).c_str(), 0755), 0);
  // The role's own dependencies go with it, so naming itself there is no reason to refuse.
  Write("roles/pg/meta/main.yml", "dependencies: [pg, web]\n");
  // Names are compared whole and by case: neither pgsql nor Pg is pg.
  Write("roles/web/meta/main.yml", "dependencies: [{role: app}, pgsql, {name: Pg}]\n");
  // A file with nothing but a comment holds no dependencies and is not a decoding error.
  Write("roles/app/meta/main.yml", "# nothing yet\n");
  Outcome res = Remove("pg");
  ASSERT_FALSE(res.err) << res.err.message();
  EXPECT_EQ(Read("playbook.yml"),
            "- hosts: all\n  roles: [web]\n- import_playbook: pg.yml\n- name: other\n  hosts: db\n  roles: "
            "[web]\n");
  EXPECT_FALSE(Exists("roles/pg"));
}

// A play that will not take the change is found out before the directory
// goes: the role stays whole and listed.
TEST_F(RolesTest, RemoveRoleChecksThePlayBeforeTheDirectoryGoes) {
  ASSERT_FALSE(Create("pg").err);
  // The list lives under vars, and roles only points to it through the alias, so taking pg out of
  // it would also change the variable.
  const std::string play = "- hosts: all\n  vars:\n    list: &r [pg]\n  roles: *r\n";
  Write("playbook.yml", play);
  const std::string before = Snapshot(space_);
  // The trace stops at the edit of the play: it is attempted before anything is deleted, and only
  // its success lets the directory go.
  Outcome res = Remove("pg", 3);
  ASSERT_TRUE(res.err);
  EXPECT_EQ(res.err.message(),
            "yaml: line 4: the role list is an alias in playbook.yml and is not changed through it");
  // clang-format off
  EXPECT_EQ(res.out, "[debug] workDir: " + space_ + "\n"
                     "[debug] role name: pg\n"
                     "[debug] rolePath: " + space_ + "/roles/pg\n"
                     "[trace] read playbook.yml\n"
                     "[trace] look for other uses of 'pg'\n"
                     "[trace] remove role from playbook.yml\n");
  // clang-format on
  EXPECT_EQ(Snapshot(space_), before);
  EXPECT_EQ(Read("roles/pg/tasks/main.yml"), mainTask("pg"));
}

TEST_F(RolesTest, RemoveRoleComparesNamesExactly) {
  // A plain YAML scalar loses its trailing space, so the name with one is quoted. Neither a name
  // that differs in case nor one with an extra space is a match.
  Write("playbook.yml", PlaybookText(rolesList({"Nginx", "'nginx '", "nginx"})));
  ASSERT_FALSE(Remove("nginx").err);
  EXPECT_EQ(Read("playbook.yml"), PlaybookText(rolesList({"Nginx", "'nginx '"})));
}

TEST_F(RolesTest, RemoveRoleOfAnUnlistedRoleRemovesItsDirectoryAndLeavesThePlay) {
  ASSERT_EQ(::mkdir(Path("roles/stray").c_str(), 0755), 0);
  Write("roles/stray/f", "x");
  Write("playbook.yml", PlaybookText(rolesList({"app"})));
  // A rewrite that puts a new file in place of the old one can leave the same bytes but another
  // inode number, so the numbers are compared besides the text.
  struct stat before;
  ASSERT_EQ(::stat(Path("playbook.yml").c_str(), &before), 0);

  Outcome res = Remove("stray");
  ASSERT_FALSE(res.err) << res.err.message();
  EXPECT_EQ(res.out, "[info] Роль stray удалена\n");
  EXPECT_FALSE(Exists("roles/stray"));
  EXPECT_EQ(Read("playbook.yml"), PlaybookText(rolesList({"app"})));
  struct stat after;
  ASSERT_EQ(::stat(Path("playbook.yml").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino) << "playbook.yml was written although nothing changed";

  // Neither a directory nor an entry: still the info line.
  EXPECT_EQ(Remove("ghost").out, "[info] Роль ghost удалена\n");
}

TEST_F(RolesTest, RemoveRoleLeavesWhatItsLinksPointTo) {
  ASSERT_FALSE(Create("web").err);
  // Seen from roles/web/files, four steps up lead to the temporary directory that holds the space.
  // A removal that followed this link would reach the whole space.
  ASSERT_EQ(::symlink("../../../..", Path("roles/web/files/up").c_str()), 0);
  ASSERT_EQ(::symlink(Path("vars").c_str(), Path("roles/web/vars/link").c_str()), 0);
  ASSERT_FALSE(Remove("web").err);
  EXPECT_FALSE(Exists("roles/web"));
  EXPECT_EQ(Read("vars/default.vars.yml"), kHeader);
  EXPECT_EQ(Read("hosts.yml"), HostsText(HostEntry("default", "127.0.0.1", "22", "root")));
}

// The play is needed whatever the role: without it the call fails, while inside a space a name
// that is neither listed nor on the disk is removed with the usual info line.
TEST_F(RolesTest, RemoveRoleOutsideASpaceFailsOnThePlaybook) {
  testing_support::TempDir empty;
  SpaceWorker worker = space_worker::NewSpaceWorker(1, empty.path());
  Outcome res = CaptureStdout([&] { return worker.RemoveRole("nginx"); });
  ASSERT_TRUE(res.err);
  EXPECT_EQ(res.err.message(), "open " + empty.path() + "/playbook.yml: no such file or directory");
  EXPECT_EQ(res.out, "");
}

TEST_F(RolesTest, RemoveRoleThatCannotRemoveTheDirectoryLeavesThePlay) {
  ASSERT_FALSE(Create("web").err);
  // Deleting a file takes write permission on its directory, not on the file, so 0555 on tasks/
  // protects both files in it.
  ASSERT_EQ(::chmod(Path("roles/web/tasks").c_str(), 0555), 0);
  std::string msg = runUnprivileged(tmp_.path(), space_, [&] {
    SpaceWorker worker = space_worker::NewSpaceWorker(1, space_);
    return worker.RemoveRole("web");
  });
  // Directory entries come in no fixed order: either file of tasks/ is the
  // first that cannot go.
  EXPECT_TRUE(msg == "remove " + Path("roles/web/tasks/install.yml") + ": permission denied" ||
              msg == "remove " + Path("roles/web/tasks/main.yml") + ": permission denied")
      << msg;
  // The play is written only after the directory is gone, so the role stays listed here.
  EXPECT_EQ(Read("playbook.yml"), PlaybookText(rolesList({"web"})));
  EXPECT_EQ(Read("roles/web/tasks/main.yml"), mainTask("web"));
}

TEST_F(RolesTest, ListRolesPrintsThePlaysListAtEveryLevel) {
  // The heading is printed even for an empty list and at level 0: it is the result of the command
  // and not a log line.
  EXPECT_EQ(List(0).out, "Доступные роли:\n");
  // A directory without an entry does not show up, because the names come from the play and not
  // from roles/. They keep the play's order and its repeats.
  ASSERT_EQ(::mkdir(Path("roles/unlisted").c_str(), 0755), 0);
  Write("playbook.yml", PlaybookText(rolesList({"b", "a", "b"})));
  EXPECT_EQ(List(0).out, "Доступные роли:\n - b\n - a\n - b\n");
  // clang-format off
  EXPECT_EQ(List(3).out, "[debug] workDir: " + space_ + "\n"
                         "[trace] try read playbook.yml\n"
                         "Доступные роли:\n - b\n - a\n - b\n");
  // clang-format on
}

TEST_F(RolesTest, ListRolesReportsAnUnreadablePlaybookAndPrintsNothing) {
  Write("playbook.yml", PlaybookText("  roles: nginx\n"));
  Outcome res = List();
  ASSERT_TRUE(res.err);
  EXPECT_EQ(res.err.message(),
            "yaml: unmarshal errors:\n  line 8: cannot unmarshal !!str `nginx` into []string");
  EXPECT_EQ(res.out, "");
}

// Names that are not one directory below roles/ are refused before anything
// on the disk is looked at or changed; the space sits in a temporary
// directory beside a sentinel, so a name that escaped would show.
TEST_F(RolesTest, RoleNamesThatAreNotOneDirectoryAreRefused) {
  // With a role "x" in place, "x/" and "x/.." would resolve to real directories, the role itself
  // and roles/, if they were not refused.
  ASSERT_FALSE(Create("x").err);
  ASSERT_EQ(::mkdir((tmp_ / "x").c_str(), 0755), 0);
  testing_support::WriteFile(tmp_ / "x/keep", "keep");
  const std::string before = Snapshot(tmp_.path());

  const std::string kDirOnly = ": роль — это одна папка внутри roles/";
  const std::string kSlash = ": имя не может содержать \"/\", роль — это одна папка внутри roles/";
  // The name with a null byte is built with its length, 3; from the bare literal only "x" would be
  // left. A path handed to the system as a C string would end at that byte too and so name the
  // existing role "x".
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"", "Имя роли не может быть пустым"},
      {".", "Недопустимое имя роли \".\"" + kDirOnly},
      {"..", "Недопустимое имя роли \"..\"" + kDirOnly},
      {"../x", "Недопустимое имя роли \"../x\"" + kSlash},
      {"x/..", "Недопустимое имя роли \"x/..\"" + kSlash},
      {"a/b", "Недопустимое имя роли \"a/b\"" + kSlash},
      {"x/", "Недопустимое имя роли \"x/\"" + kSlash},
      {std::string("x\0y", 3), "Недопустимое имя роли \"x\\x00y\": имя содержит нулевой байт"},
  };
  for (const auto& c : cases) {
    for (bool create : {true, false}) {
      Outcome res =
          Run(3, [&](SpaceWorker& w) { return create ? w.CreateRole(c.name) : w.RemoveRole(c.name); });
      ASSERT_TRUE(res.err) << c.name;
      EXPECT_EQ(res.err.message(), c.message) << c.name;
      EXPECT_EQ(res.out, "") << c.name;
    }
  }
  EXPECT_EQ(Snapshot(tmp_.path()), before);
}

TEST_F(RolesTest, NewRoleNamesWithLineBreaksOrControlCharactersAreRefused) {
  const std::string kControl = ": имя не может содержать управляющие символы и переводы строк";
  // Beyond ASCII control characters the list has U+0085 and the line separator U+2028. None of
  // these could stand in a variable name either, but this check answers first, with its own
  // message and no proposal.
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"a\nb", "Недопустимое имя роли \"a\\nb\"" + kControl},
      {"a\rb", "Недопустимое имя роли \"a\\rb\"" + kControl},
      {"a\tb", "Недопустимое имя роли \"a\\tb\"" + kControl},
      {"a\x7f", "Недопустимое имя роли \"a\\x7f\"" + kControl},
      {"a\u0085b", "Недопустимое имя роли \"a\\u0085b\"" + kControl},
      {"a\u2028b", "Недопустимое имя роли \"a\\u2028b\"" + kControl},
  };
  const std::string before = Snapshot(space_);
  for (const auto& c : cases) {
    Outcome res = Create(c.name);
    ASSERT_TRUE(res.err) << c.name;
    EXPECT_EQ(res.err.message(), c.message) << c.name;
  }
  EXPECT_EQ(Snapshot(space_), before);

  // Removal takes such a name: it names one directory all the same.
  ASSERT_EQ(::mkdir(Path("roles/a\tb").c_str(), 0755), 0);
  EXPECT_FALSE(Remove("a\tb").err);
  EXPECT_FALSE(Exists("roles/a\tb"));
}

TEST_F(RolesTest, PlayContentOutsideTheModelSurvivesRoleChanges) {
  // The play carries keys such as become and pre_tasks, which the role operations do not change
  // and have to write back byte for byte.
  const std::string play = std::string(kHeader) +
                           "- hosts: all\n"
                           "  become: true\n"
                           "  gather_facts: true\n"
                           "  pre_tasks:\n"
                           "    - name: Include vars\n"
                           "      include_vars: vars/{{ inventory_hostname }}.vars.yml\n";
  // The empty flow list becomes a block list when the first role is added, as the comparison with
  // rolesList shows.
  Write("playbook.yml", play + "  roles: []\n");
  ASSERT_FALSE(Create("nginx").err);
  EXPECT_EQ(Read("playbook.yml"), play + rolesList({"nginx"}));
  // The play holds more than the model: its emptied role list goes, and
  // adding a role to a play without one and removing it gives the file back.
  ASSERT_FALSE(Remove("nginx").err);
  // This is not the text written at the start: the roles key is gone entirely. Creating the role
  // again therefore has to add the key, and gives the same file as before.
  EXPECT_EQ(Read("playbook.yml"), play);
  ASSERT_FALSE(Create("nginx").err);
  EXPECT_EQ(Read("playbook.yml"), play + rolesList({"nginx"}));
}

}  // namespace
}  // namespace space_worker_test
