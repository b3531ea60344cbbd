// The root command, help, version and the error path, through the built
// program: exact bytes on both streams and the exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "support/space_texts.h"
#include "support/temp_dir.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunTamrosk;
using testing_support::TempDir;
using testing_support::WriteFile;

// Kept apart from the flags because the root usage and the unknown help topic text both embed it.
// It ends with an empty line, so the flag section can follow directly.
const std::string kRootCommands =
    "Available Commands:\n"
    "  completion  Generate the autocompletion script for the specified shell\n"
    "  help        Help about any command\n"
    "  hosts       работа с хостами\n"
    "  install     применить настройки пространства к серверу\n"
    "  role        работа с ролями в пространстве\n"
    "  space       работа с пространствами\n\n";

// Ends with a single line feed: usages of commands without subcommands stop here, while the help
// of a group adds a line feed of its own before its closing "Use ..." line.
const std::string kGlobalFlags =
    "Global Flags:\n"
    "      --verbose uint8    verbose mode (0-3) (default 1)\n"
    "      --workdir string   рабочая директория (default \".\")\n";

// Must stay below kRootCommands: strings at namespace scope are initialised in the order they are
// defined in a file, so moving it up would read a string not yet constructed.
const std::string kRootUsage = "Usage:\n  tamrosk [flags]\n  tamrosk [command]\n\n" + kRootCommands +
                               "Flags:\n"
                               "  -h, --help             help for tamrosk\n"
                               "      --verbose uint8    verbose mode (0-3) (default 1)\n"
                               "  -v, --version          version for tamrosk\n"
                               "      --workdir string   рабочая директория (default \".\")\n\n"
                               "Use \"tamrosk [command] --help\" for more information about a command.\n";

// Help is the description, an empty line and the usage. The error path prints a usage without the
// description, which is why the two are separate constants.
const std::string kRootHelp = "Ansible Playbook Vantrel Control\n\n" + kRootUsage;

// Neighbouring literals are joined before + applies, so the whole block up to kGlobalFlags is one
// operand. A + between two bare literals would not compile.
const std::string kSpaceHelp =
    "работа с пространствами\n\n"
    "Usage:\n  tamrosk space [flags]\n  tamrosk space [command]\n\n"
    "Available Commands:\n  create      создать пространство\n\n"
    "Flags:\n  -h, --help   help for space\n\n" +
    kGlobalFlags + "\nUse \"tamrosk space [command] --help\" for more information about a command.\n";

// Holds no description line. The help cases put "создать пространство" in front of it, and
// failure() uses it as it stands.
const std::string kSpaceCreateUsage =
    "Usage:\n  tamrosk space create <name> [flags]\n\n"
    "Aliases:\n  create, new\n\n"
    "Flags:\n"
    "  -h, --help          help for create\n"
    "      --host string   SSH адрес (default \"127.0.0.1\")\n"
    "      --name string   псевдоним сервера (default \"default\")\n"
    "      --port uint16   SSH порт (default 22)\n"
    "      --user string   SSH пользователь (default \"root\")\n\n" +
    kGlobalFlags;

// Most flag errors below run against this command, so its usage is the text they expect after the
// message.
const std::string kRoleListUsage =
    "Usage:\n  tamrosk role list [flags]\n\n"
    "Aliases:\n  list, ls\n\n"
    "Flags:\n  -h, --help   help for list\n"
    "      --json   вывести список в формате JSON (массив имён одной строкой)\n\n" +
    kGlobalFlags;

// The usage line names the command "remove" whichever alias was typed: the "rm" case in
// ArgumentChecks expects this same text.
const std::string kRoleRemoveUsage =
    "Usage:\n  tamrosk role remove [flags]\n\n"
    "Aliases:\n  remove, delete, rm, del\n\n"
    "Flags:\n  -h, --help   help for remove\n\n" +
    kGlobalFlags;

// One run of the program and what it must leave behind. The cases are written as brace lists
// without field names, so the order of the fields matters: swapping out and err would still
// compile and silently exchange the two expectations.
struct CliCase {
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

// The error path: "Error: <msg>", the usage text and an empty line on
// standard error, the message alone on standard output, status 1.
CliCase failure(std::vector<std::string> args, const std::string& msg, const std::string& usage) {
  // The usage already ends with a line feed, so the last "\n" makes the empty line. For "accepts 1
  // arg(s), received 0", standard output is that text and a line feed; standard error is "Error:
  // ", the same text, a line feed, the usage and the empty line.
  return {std::move(args), msg + "\n", "Error: " + msg + "\n" + usage + "\n", 1};
}

// For example, "ssh", "--port" and a reason give: invalid argument "ssh" for "--port" flag:
// reason. The flag is passed as the message spells it, so a flag with a short form comes with both
// names, as in "-h, --help".
std::string valueError(const std::string& value, const std::string& flag, const std::string& reason) {
  return "invalid argument \"" + value + "\" for \"" + flag + "\" flag: " + reason;
}

// The cases share one directory and run in order, so a case that wrote files there would be seen
// by the ones after it. The checks are EXPECTs: one failing case does not keep the rest from
// running.
void runCases(const std::vector<CliCase>& cases, const std::string& cwd) {
  for (const auto& c : cases) {
    std::string line;
    // Brackets keep the word boundaries visible in a failure message: {"-h", "space"} is shown as
    // "[-h] [space] ".
    for (const auto& a : c.args) line += "[" + a + "] ";
    RunOptions options;
    options.cwd = cwd;
    auto r = RunTamrosk(c.args, options);
    EXPECT_EQ(r.out, c.out) << line;
    EXPECT_EQ(r.err, c.err) << line;
    EXPECT_EQ(r.status, c.status) << line;
  }
}

// Every case here ends with status 0 and an empty standard error: help that was asked for is
// normal output, unlike the usage text of a failed command.
TEST(Cli, HelpAndVersion) {
  TempDir dir;
  const std::string version = "tamrosk version 4.0\n";
  // The place of -h decides whose help appears: "-h space" gives the root's, "space -h" the
  // group's. The last case shows that help comes before the argument count, since "x y" without -h
  // would be one argument too many.
  runCases(
      {
          {{}, kRootHelp, "", 0},
          {{"--verbose", "2"}, kRootHelp, "", 0},
          {{"--help"}, kRootHelp, "", 0},
          {{"-h"}, kRootHelp, "", 0},
          {{"help"}, kRootHelp, "", 0},
          {{"-h", "space"}, kRootHelp, "", 0},  // -h hides the next word
          {{"-h", "-v"}, kRootHelp, "", 0},     // --help is tested first
          {{"-hv"}, kRootHelp, "", 0},
          {{"--version"}, version, "", 0},
          {{"-v"}, version, "", 0},
          {{"--version=true"}, version, "", 0},
          {{"space"}, kSpaceHelp, "", 0},
          {{"space", "-h"}, kSpaceHelp, "", 0},
          {{"help", "space"}, kSpaceHelp, "", 0},
          {{"space", "create", "--help"}, "создать пространство\n\n" + kSpaceCreateUsage, "", 0},
          {{"help", "space", "create"}, "создать пространство\n\n" + kSpaceCreateUsage, "", 0},
          {{"space", "new", "-h", "x", "y"}, "создать пространство\n\n" + kSpaceCreateUsage, "", 0},
      },
      dir.path());
}

// An unknown topic is reported on standard error, yet the status stays 0 and standard output stays
// empty, so failure() does not fit these cases.
TEST(Cli, UnknownHelpTopicListsRootUsageWithoutAutomaticFlags) {
  TempDir dir;
  // Spelled out instead of using kRootUsage, because the -h and -v lines are absent from the flag
  // section here.
  const std::string usage = "Usage:\n  tamrosk [flags]\n  tamrosk [command]\n\n" + kRootCommands +
                            "Flags:\n"
                            "      --verbose uint8    verbose mode (0-3) (default 1)\n"
                            "      --workdir string   рабочая директория (default \".\")\n\n"
                            "Use \"tamrosk [command] --help\" for more information about a command.\n";
  // Words are put in backticks, except one that contains a backtick itself, which gets double
  // quotes. All the words of the topic are listed, even when the first one, such as hosts, is a
  // real command.
  runCases(
      {
          {{"help", "nosuch"}, "", "Unknown help topic [`nosuch`]\n" + usage, 0},
          {{"help", "a", "b`c"}, "", "Unknown help topic [`a` \"b`c\"]\n" + usage, 0},
          {{"help", "hosts", "bogus"}, "", "Unknown help topic [`hosts` `bogus`]\n" + usage, 0},
      },
      dir.path());
}

TEST(Cli, UnknownCommand) {
  TempDir dir;
  // Builds a one-word case. The third parameter is for words whose quoted form has escapes and so
  // differs from the word between plain quotes.
  auto unknown = [](const std::string& word, const std::string& suggestions, std::string quoted = "") {
    if (quoted.empty()) quoted = "\"" + word + "\"";
    // A suggestion block ends with its own line feed, so the one added after msg leaves an empty
    // line before the "Run ..." hint. Without suggestions there is no such gap.
    std::string msg = "unknown command " + quoted + " for \"tamrosk\"" + suggestions;
    return CliCase{{word}, msg + "\n", "Error: " + msg + "\nRun 'tamrosk --help' for usage.\n", 1};
  };
  // The suggestions cover a misspelling (spce), a prefix (s) and a difference in case (ROLE). The
  // last two cases check that a byte that is not valid UTF-8 and a tab reach the message as
  // escapes, not raw.
  runCases(
      {
          unknown("spce", "\n\nDid you mean this?\n\tspace\n"),
          unknown("s", "\n\nDid you mean this?\n\tspace\n"),
          unknown("ROLE", "\n\nDid you mean this?\n\trole\n"),
          unknown("hel", ""),  // help is never suggested
          unknown("nothing-like-it", ""),
          unknown("r\xff", "", "\"r\\xff\""),
          unknown("a\tb", "", "\"a\\tb\""),
      },
      dir.path());
}

// A word after a command group that names none of its subcommands fails as
// at the root, with the group's path and suggestions among its own
// subcommands: a script's typo must not pass for success.
TEST(Cli, UnknownSubcommandOfAGroup) {
  TempDir dir;
  // The offending word is passed separately from args because it need not stand at a fixed place:
  // in the last case it follows two flags with their values.
  auto unknown = [](std::vector<std::string> args, const std::string& word, const std::string& path,
                    const std::string& suggestions) {
    std::string msg = "unknown command \"" + word + "\" for \"" + path + "\"" + suggestions;
    return CliCase{std::move(args), msg + "\n", "Error: " + msg + "\nRun '" + path + " --help' for usage.\n",
                   1};
  };
  // Just the heading; each case adds its own tab-indented names, so several suggestions can follow
  // one heading, as for "bsh".
  const std::string mean = "\n\nDid you mean this?\n";
  // "role hosts" expects no suggestion although hosts is a command of the root. The "bsh" case
  // also fixes the order of the suggested names.
  runCases(
      {
          unknown({"hosts", "bogus", "x"}, "bogus", "tamrosk hosts", ""),
          unknown({"hosts", "ad", "x", "10.0.0.1"}, "ad", "tamrosk hosts", mean + "\tadd\n"),
          unknown({"hosts", "lsit"}, "lsit", "tamrosk hosts", mean + "\tlist\n"),
          unknown({"role", "creat", "x"}, "creat", "tamrosk role", mean + "\tcreate\n"),
          unknown({"role", "hosts"}, "hosts", "tamrosk role", ""),
          unknown({"space", "foo"}, "foo", "tamrosk space", ""),
          unknown({"completion", "bsh"}, "bsh", "tamrosk completion", mean + "\tbash\n\tzsh\n\tfish\n"),
          unknown({"--verbose", "2", "hosts", "--workdir", ".", "remve", "x"}, "remve", "tamrosk hosts",
                  mean + "\tremove\n"),
      },
      dir.path());
}

// The usage printed is that of the command on the line, even when the bad flag stands before it,
// as in "--verbose 256 role list".
TEST(Cli, FlagErrors) {
  TempDir dir;
  // Both numeric flags are checked against their width: 256 is one above the largest uint8, and
  // 70000 is above 65535, the largest uint16. A minus sign is a syntax error, not a range error.
  // In "-hx" the unknown x wins over the help that -h asks for, and "space -v" fails because -v
  // belongs to the root.
  runCases(
      {
          failure({"--verbose", "256", "role", "list"},
                  valueError("256", "--verbose", "ParseUint: parsing \"256\": value out of range"),
                  kRoleListUsage),
          failure({"--verbose", "-1", "role", "list"},
                  valueError("-1", "--verbose", "ParseUint: parsing \"-1\": invalid syntax"), kRoleListUsage),
          failure({"role", "list", "--workdir"}, "flag needs an argument: --workdir", kRoleListUsage),
          failure({"role", "list", "--nosuch=3"}, "unknown flag: --nosuch", kRoleListUsage),
          failure({"role", "list", "-x"}, "unknown shorthand flag: 'x' in -x", kRoleListUsage),
          failure({"role", "list", "-hx"}, "unknown shorthand flag: 'x' in -x", kRoleListUsage),
          failure({"role", "list", "---x"}, "bad flag syntax: ---x", kRoleListUsage),
          failure({"role", "list", "--=x"}, "bad flag syntax: --=x", kRoleListUsage),
          failure({"space", "-v"}, "unknown shorthand flag: 'v' in -v",
                  "Usage:\n  tamrosk space [flags]\n  tamrosk space [command]\n\n"
                  "Available Commands:\n  create      создать пространство\n\n"
                  "Flags:\n  -h, --help   help for space\n\n" +
                      kGlobalFlags +
                      "\nUse \"tamrosk space [command] --help\" for more information about a command.\n"),
          failure({"space", "create", "demo", "--port", "70000"},
                  valueError("70000", "--port", "ParseUint: parsing \"70000\": value out of range"),
                  kSpaceCreateUsage),
          failure({"space", "create", "demo", "--port", "ssh"},
                  valueError("ssh", "--port", "ParseUint: parsing \"ssh\": invalid syntax"),
                  kSpaceCreateUsage),
          failure({"role", "list", "--help=maybe"},
                  valueError("maybe", "-h, --help", "ParseBool: parsing \"maybe\": invalid syntax"),
                  kRoleListUsage),
      },
      dir.path());
}

// Both sides of the limit are tried, none and two where one is expected. The two commands word the
// same mistake differently, so the messages cannot be shared.
TEST(Cli, ArgumentChecks) {
  TempDir dir;
  runCases(
      {
          failure({"role", "remove"}, "accepts 1 arg(s), received 0", kRoleRemoveUsage),
          failure({"role", "rm", "a", "b"}, "accepts 1 arg(s), received 2", kRoleRemoveUsage),
          failure({"space", "create"}, "должен быть указан один аргумент", kSpaceCreateUsage),
          failure({"space", "create", "a", "b"}, "должен быть указан один аргумент", kSpaceCreateUsage),
      },
      dir.path());
}

TEST(Cli, VerboseAcceptsEveryUnsignedNotation) {
  // A value the flag accepts lets the command run at that level.
  TempDir dir;
  WriteFile(dir / "hosts.yml", "");
  // A single role keeps the expected listing to one entry, so whatever else appears on standard
  // output comes from the verbosity level.
  WriteFile(dir / "playbook.yml", "- hosts: all\n  roles: [a]\n");
  const std::string list = "Доступные роли:\n - a\n";
  // Expected in front of the listing at level 3 and above, on standard output as well.
  const std::string debug = "[debug] workDir: " + dir.path() + "\n[trace] try read playbook.yml\n";
  // These are 0 and 1 in different notations: hexadecimal, binary and octal prefixes in either
  // case, a leading zero, and underscores between digits or after a prefix. None of them may bring
  // out the debug lines.
  for (const char* value : {"0x1", "0X1", "0b1", "0o1", "0O_1", "01", "1", "0_1", "0"}) {
    auto r = RunTamrosk({"--verbose", value, "role", "list"}, testing_support::InDir(dir.path()));
    EXPECT_EQ(r.status, 0) << value;
    EXPECT_EQ(r.out, list) << value;
  }
  // 0x3 and 0b11 are both 3. Levels above 3 are accepted and print the same as 3, up to 255, the
  // top of uint8. Here the flag follows the command and is joined to its value by "=", the other
  // form from the loop above.
  for (const char* value : {"0x3", "0b11", "3", "4", "255"}) {
    auto r =
        RunTamrosk({"role", "list", "--verbose=" + std::string(value)}, testing_support::InDir(dir.path()));
    EXPECT_EQ(r.status, 0) << value;
    EXPECT_EQ(r.out, debug + list) << value;
  }
}

TEST(Cli, WorkdirIsResolvedAgainstTheCurrentDirectory) {
  TempDir dir;
  const std::string hint = "\n" + testing_support::kNotASpaceHint + "\n";
  // The test creates no x/y, so the command fails and its message reveals the path it resolved.
  // From /tmp/d the value "../x/./y/" must become /tmp/x/y, with the dots and the final slash
  // gone.
  auto r = RunTamrosk({"role", "list", "--workdir", "../x/./y/"}, testing_support::InDir(dir.path()));
  // Cuts the last component, /tmp/d to /tmp. This relies on dir.path() having no slash at its end.
  std::string parent = dir.path().substr(0, dir.path().rfind('/'));
  EXPECT_EQ(r.out, "open " + parent + "/x/y/playbook.yml: no such file or directory" + hint);
  // An empty value means the current directory, not an error and not a path starting at the root.
  r = RunTamrosk({"role", "list", "--workdir="}, testing_support::InDir(dir.path()));
  EXPECT_EQ(r.out, "open " + dir.path() + "/playbook.yml: no such file or directory" + hint);
}

}  // namespace
