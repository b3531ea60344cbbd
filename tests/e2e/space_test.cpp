// `space create` through the built program.
#include <gtest/gtest.h>

#include <string>

#include "support/run.h"
#include "support/space_texts.h"
#include "support/temp_dir.h"

namespace {

using testing_support::Exists;
using testing_support::Mode;
using testing_support::ReadFile;
using testing_support::RunTamrosk;
using testing_support::TempDir;

// Binding a reference copies nothing, and the referenced text is a std::string, so it can stand on
// the left of + with the literals below.
const std::string& kHeader = testing_support::kYamlHeaderText;

// One run is checked on every side a user sees: stdout, stderr, exit status, directory modes, file
// modes and contents. A repeat of the same command then has to fail without touching the result.
TEST(SpaceCreate, MakesTheWholeLayout) {
  TempDir dir;
  // No --workdir is given, so the relative name "demo" resolves through the default "." to the
  // directory the program is started in, here the temporary one.
  auto r = RunTamrosk({"space", "create", "demo"}, testing_support::InDir(dir.path()));
  EXPECT_EQ(r.out, "[info] Пространство \"demo\" создано.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);

  const std::string sp = dir / "demo";
  // The empty first entry stands for the space directory itself, since sp + "" is sp.
  for (const char* d : {"", "/roles", "/library", "/vars"}) {
    EXPECT_EQ(Mode(sp + d), 0755u) << d;
  }
  EXPECT_EQ(ReadFile(sp + "/hosts.yml"), testing_support::kNewSpaceHosts);
  EXPECT_EQ(ReadFile(sp + "/playbook.yml"), testing_support::kNewSpacePlaybook);
  // The host name is stored bare: a newline after "default" would fail this comparison.
  EXPECT_EQ(ReadFile(sp + "/default.host.txt"), "default");
  EXPECT_EQ(ReadFile(sp + "/.gitignore"), "# Jet Brains IDEA\n/.idea/\n\n# Other\n*.bak");
  // Only the length is compared here. The bytes are spelled out in ResourcesHaveTheirFixedBytes of
  // space_creator_test.cpp, so an edit of this resource has to change the number in both tests.
  EXPECT_EQ(ReadFile(sp + "/.editorconfig").size(), 198u);
  // The first host's variables file holds the YAML header and no variables.
  EXPECT_EQ(ReadFile(sp + "/vars/default.vars.yml"), kHeader);
  for (const char* f : {"hosts.yml", "playbook.yml", "default.host.txt", ".gitignore", ".editorconfig",
                        "library/qv.datetime.sh", "library/qv.restore.sh", "library/qv.sethostname.sh",
                        "vars/default.vars.yml"}) {
    EXPECT_EQ(Mode(sp + "/" + f), 0644u) << f;
  }
  for (const char* m : {"qv.datetime.sh", "qv.restore.sh", "qv.sethostname.sh"}) {
    // The module scripts are pinned by their first two lines and their last byte, so their bodies
    // can change without touching this test.
    std::string text = ReadFile(sp + "/library/" + m);
    EXPECT_TRUE(text.starts_with("#!/bin/bash\n# vi: set tabstop=4 shiftwidth=4 noexpandtab :\n")) << m;
    EXPECT_EQ(text.back(), '\n') << m;
  }

  // A second run finds the directory and changes nothing.
  std::string before = ReadFile(sp + "/hosts.yml");
  r = RunTamrosk({"space", "create", "demo"}, testing_support::InDir(dir.path()));
  const std::string msg = "Папка \"demo\" уже существует\n";
  // The message carries its own newline and printing adds another, hence the blank line after it.
  // Messages without one, as for a refused server name below, come out with a single newline.
  EXPECT_EQ(r.out, msg + "\n");
  // The same message goes to stderr too, behind "Error: " and followed by the full help. The help
  // is compared byte for byte, so a new flag, a changed default or a reworded description has to
  // be repeated here.
  EXPECT_EQ(r.err, "Error: " + msg +
                       "\n"
                       "Usage:\n  tamrosk space create <name> [flags]\n\n"
                       "Aliases:\n  create, new\n\n"
                       "Flags:\n"
                       "  -h, --help          help for create\n"
                       "      --host string   SSH адрес (default \"127.0.0.1\")\n"
                       "      --name string   псевдоним сервера (default \"default\")\n"
                       "      --port uint16   SSH порт (default 22)\n"
                       "      --user string   SSH пользователь (default \"root\")\n\n"
                       "Global Flags:\n"
                       "      --verbose uint8    verbose mode (0-3) (default 1)\n"
                       "      --workdir string   рабочая директория (default \".\")\n\n");
  EXPECT_EQ(r.status, 1);
  // Compared with the copy taken before the second run, this shows that the refusal came before
  // the inventory could be written again.
  EXPECT_EQ(ReadFile(sp + "/hosts.yml"), before);
}

TEST(SpaceCreate, FlagsReachTheInventory) {
  TempDir dir;
  // Covers the alias "new", a global flag placed before the subcommand, the --verbose=0 form and a
  // hexadecimal port: 0x8AE is 8*256 + 10*16 + 14 = 2222, which the inventory must show in
  // decimal.
  auto r = RunTamrosk({"--workdir", dir.path(), "space", "new", "demo", "--name", "web", "--host", "10.0.0.5",
                       "--port", "0x8AE", "--user", "deploy", "--verbose=0"});
  // Verbosity 0 silences even the [info] line of a successful run.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ReadFile(dir / "demo/hosts.yml"), kHeader +
                                                  "ungrouped:\n"
                                                  "  hosts:\n"
                                                  "    web:\n"
                                                  "      ansible_host: 10.0.0.5\n"
                                                  "      ansible_port: 2222\n"
                                                  "      ansible_user: deploy\n"
                                                  "      ansible_python_interpreter: /usr/bin/python3\n");
  EXPECT_EQ(ReadFile(dir / "demo/default.host.txt"), "web");
  // The variables file is named after --name, because the playbook loads vars/<host>.vars.yml for
  // each host.
  EXPECT_TRUE(Exists(dir / "demo/vars/web.vars.yml"));
}

// --name is the first host's name: refused under the rules of hosts add, the
// message through the error path, and no directory of the space made.
TEST(SpaceCreate, ServerNameUnderTheRulesOfHostsAdd) {
  TempDir dir;
  auto r = RunTamrosk({"space", "create", "demo", "--name", "web[1:3]"}, testing_support::InDir(dir.path()));
  const std::string msg =
      "Недопустимое имя хоста \"web[1:3]\": имя не может содержать \"[\" и \"]\", Ansible читает их в "
      "инвентаре как диапазон хостов";
  EXPECT_EQ(r.out, msg + "\n");
  // Just the start of the help is compared; its full text is already pinned in
  // MakesTheWholeLayout.
  EXPECT_TRUE(r.err.starts_with("Error: " + msg + "\nUsage:\n  tamrosk space create <name> [flags]\n"));
  EXPECT_EQ(r.status, 1);
  // The name is refused before the first mkdir. The next run relies on that as well, as it uses
  // "demo" again and expects a complaint about the name, not about an existing directory.
  EXPECT_FALSE(Exists(dir / "demo"));
  // An empty value given explicitly counts as a value: it is refused and not replaced by the
  // flag's default "default".
  r = RunTamrosk({"space", "create", "demo", "--name", ""}, testing_support::InDir(dir.path()));
  EXPECT_EQ(r.out, "Имя хоста не может быть пустым\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(Exists(dir / "demo"));
}

// Each run creates a space under a new name, since a repeated "demo" would be refused as existing
// and print other lines.
TEST(SpaceCreate, LogLinesByVerbosity) {
  TempDir dir;
  auto r = RunTamrosk({"space", "create", "demo", "--verbose", "2"}, testing_support::InDir(dir.path()));
  // The work directory is printed as a full path although the flag was left at ".", so the default
  // is resolved before it is logged.
  const std::string debug = "[debug] workDir: " + dir.path() +
                            "\n[debug] space name: demo\n"
                            "[debug] server props: &{Name:default Host:127.0.0.1 Port:22 User:root}\n";
  const std::string info = "[info] Пространство \"demo\" создано.\n";
  EXPECT_EQ(r.out, debug + info);
  // 255 is the largest value a uint8 flag takes. It is accepted although the help speaks of 0-3,
  // and gives the debug, trace and info lines together.
  r = RunTamrosk({"space", "create", "demo2", "--verbose", "255"}, testing_support::InDir(dir.path()));
  EXPECT_EQ(r.out, "[debug] workDir: " + dir.path() +
                       "\n[debug] space name: demo2\n"
                       "[debug] server props: &{Name:default Host:127.0.0.1 Port:22 User:root}\n"
                       "[trace] try create folder 'demo2'\n"
                       "[trace] try create folder 'demo2/roles'\n"
                       "[trace] try create folder 'demo2/library'\n"
                       "[trace] try create folder 'demo2/vars'\n"
                       "[trace] generate hosts.yaml\n"
                       "[trace] generate playbook.yml\n"
                       "[trace] generate default.host.txt\n"
                       "[trace] export .gitignore\n"
                       "[trace] export .editorconfig\n"
                       "[trace] export library/qv.datetime.sh\n"
                       "[trace] export library/qv.restore.sh\n"
                       "[trace] export library/qv.sethostname.sh\n"
                       "[trace] create vars/default.vars.yml\n"
                       "[info] Пространство \"demo2\" создано.\n");
  r = RunTamrosk({"space", "create", "demo3", "--verbose", "0"}, testing_support::InDir(dir.path()));
  EXPECT_EQ(r.out, "");
}

// Joined to the work directory, an empty name gives that directory, which exists, so the ordinary
// refusal answers and no separate check for emptiness shows.
TEST(SpaceCreate, EmptyNameIsTheWorkDirectoryItself) {
  TempDir dir;
  auto r = RunTamrosk({"space", "create", ""}, testing_support::InDir(dir.path()));
  EXPECT_EQ(r.out, "Папка \"\" уже существует\n\n");
  EXPECT_EQ(r.status, 1);
}

// Parents are not created, so making x/y fails. That first failure is passed over, and the error
// that comes back is the one for the next folder, x/y/roles.
TEST(SpaceCreate, MissingParentReportsTheRolesFolder) {
  TempDir dir;
  auto r = RunTamrosk({"space", "create", "x/y"}, testing_support::InDir(dir.path()));
  EXPECT_EQ(r.out, "mkdir " + dir.path() + "/x/y/roles: no such file or directory\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(Exists(dir / "x"));
}

}  // namespace
