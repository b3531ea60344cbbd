// Running the tree: resolution, flag parsing, help and version, the error
// path and the help command, checked byte for byte.
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace cli_test {
namespace {

// Runs lists of words through the command tree and compares screens, error messages, parsed flag
// variables and the recorded handler call. The expected screens are built from shared string
// constants. Constants in one source file are initialized from top to bottom, so a piece such as
// kGlobalFlags must stay above those that join it. The tests follow a run in order: finding the
// command, parsing flags, help or version, the argument check, and then the handler. Failures go
// to standard error with a message and usually the usage of the command that was found.
const std::string kGlobalFlags =
    "Global Flags:\n"
    "      --verbose uint8    verbose mode (0-3) (default 1)\n"
    "      --workdir string   рабочая директория (default \".\")\n";

// The root lists --verbose and --workdir among its own flags, so it has no "Global Flags" part;
// for the subcommands the same two flags move there. Command names are padded to 11 columns plus a
// space.
const std::string kRootUsage =
    "Usage:\n"
    "  tamrosk [flags]\n"
    "  tamrosk [command]\n"
    "\n"
    "Available Commands:\n"
    "  completion  Generate the autocompletion script for the specified shell\n"
    "  help        Help about any command\n"
    "  hosts       работа с хостами\n"
    "  install     применить настройки пространства к серверу\n"
    "  role        работа с ролями в пространстве\n"
    "  space       работа с пространствами\n"
    "\n"
    "Flags:\n"
    "  -h, --help             help for tamrosk\n"
    "      --verbose uint8    verbose mode (0-3) (default 1)\n"
    "  -v, --version          version for tamrosk\n"
    "      --workdir string   рабочая директория (default \".\")\n"
    "\n"
    "Use \"tamrosk [command] --help\" for more information about a command.\n";

// Help is the description, an empty line and the usage. Errors print the usage alone, which is why
// the two are kept apart.
const std::string kRootHelp = "Ansible Playbook Vantrel Control\n\n" + kRootUsage;

// Ends right after the last global flag. The error path adds one more line feed, which its tests
// append themselves, while help screens do not have it.
const std::string kSpaceCreateUsage =
    "Usage:\n"
    "  tamrosk space create <name> [flags]\n"
    "\n"
    "Aliases:\n"
    "  create, new\n"
    "\n"
    "Flags:\n"
    "  -h, --help          help for create\n"
    "      --host string   SSH адрес (default \"127.0.0.1\")\n"
    "      --name string   псевдоним сервера (default \"default\")\n"
    "      --port uint16   SSH порт (default 22)\n"
    "      --user string   SSH пользователь (default \"root\")\n"
    "\n" +
    kGlobalFlags;

// Holds the whole help screen; a test that needs the usage alone cuts it at "Usage:". The name
// column keeps its width of 11 even though "create" is the longest name here.
const std::string kSpaceHelp =
    "работа с пространствами\n"
    "\n"
    "Usage:\n"
    "  tamrosk space [flags]\n"
    "  tamrosk space [command]\n"
    "\n"
    "Available Commands:\n"
    "  create      создать пространство\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for space\n"
    "\n" +
    kGlobalFlags +
    "\n"
    "Use \"tamrosk space [command] --help\" for more information about a command.\n";

const std::string kRoleListUsage =
    "Usage:\n"
    "  tamrosk role list [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for list\n"
    "\n" +
    kGlobalFlags;

struct ScreenCase {
  std::vector<std::string> words;
  std::string out;
};

// Asking for help or the version is no failure: nothing goes to standard error and no handler
// runs.
TEST_F(CliTest, HelpAndVersionGoToStandardOutputWithStatusZero) {
  const std::string version = "tamrosk version 4.0\n";
  // Help wins over version when both are given, also in the group "-hv". Help comes before the
  // argument check, so "space new -h a b" prints its screen although create refuses two words. The
  // alias "new" leads to the same screen as "create". The help command skips flags with their
  // values while it looks for its topic, so "--verbose 0" does not get in the way of "space".
  const ScreenCase cases[] = {
      {{}, kRootHelp},
      {{"--verbose", "2"}, kRootHelp},
      {{"--help"}, kRootHelp},
      {{"-h"}, kRootHelp},
      {{"help"}, kRootHelp},
      {{"-h", "-v"}, kRootHelp},
      {{"-hv"}, kRootHelp},
      {{"-h", "space"}, kRootHelp},  // "-h" hides "space" while resolving
      {{"--", "space"}, kRootHelp},  // after "--" nothing names a command
      {{"--version"}, version},
      {{"-v"}, version},
      {{"--verbose", "3", "-v"}, version},
      {{"space"}, kSpaceHelp},
      {{"space", "-h"}, kSpaceHelp},
      {{"help", "space"}, kSpaceHelp},
      {{"help", "--verbose", "0", "space"}, kSpaceHelp},
      {{"space", "create", "--help"}, "создать пространство\n\n" + kSpaceCreateUsage},
      {{"space", "new", "-h", "a", "b"}, "создать пространство\n\n" + kSpaceCreateUsage},
      {{"help", "space", "create"}, "создать пространство\n\n" + kSpaceCreateUsage},
      {{"role", "list", "--help=true"}, "список ролей\n\n" + kRoleListUsage},
  };
  for (const auto& c : cases) {
    RunOutput r = Run(c.words);
    EXPECT_EQ(r.out, c.out) << ::testing::PrintToString(c.words);
    EXPECT_EQ(r.err, "") << ::testing::PrintToString(c.words);
    EXPECT_FALSE(r.failed) << ::testing::PrintToString(c.words);
    EXPECT_EQ(Recorded().ran, "") << ::testing::PrintToString(c.words);
  }
}

// A suggestion needs a small edit distance or the typed word as a prefix, with letter case
// ignored. The help command stays out even for the near misses "hel" and "helpp".
TEST_F(CliTest, UnknownCommandSuggestsByDistanceAndPrefixButNeverHelp) {
  struct Case {
    std::string word;
    std::string suggestions;
  };
  // "spce" is one edit from "space", while "s" is four away and matches as a prefix. Words typed
  // on the Russian layout are mapped key by key: к, щ, д, у sit on r, o, l, e and give "role". The
  // look-alike "rоlе" has two Cyrillic letters, so it is two edits from "role"; counted in bytes
  // it would be more, as each such letter takes two bytes.
  const Case cases[] = {
      {"spce", "\tspace\n"},
      {"s", "\tspace\n"},
      {"ROLE", "\trole\n"},
      {"hots", "\thosts\n"},
      {"compleiton", "\tcompletion\n"},
      {"o", ""},
      {"hel", ""},
      {"helpp", ""},
      {"xyz", ""},
      // Typed with the Russian layout on, in either case.
      {"кщду", "\trole\n"},
      {"рщыеы", "\thosts\n"},
      {"ызфсу", "\tspace\n"},
      {"КЩДУ", "\trole\n"},
      {"Штыефдд", "\tinstall\n"},
      {"шты", "\tinstall\n"},
      {"ы", "\tspace\n"},
      // Cyrillic look-alikes count one character each, capitals included.
      {"rоlе", "\trole\n"},
      {"ROLЕ", "\trole\n"},
      {"НОSTS", "\thosts\n"},
      {"spacé", "\tspace\n"},
      {"ррр", ""},
  };
  for (const auto& c : cases) {
    // The flag with its value in front must be skipped to find the command word, and "list" after
    // it must not change the message.
    RunOutput r = Run({"--verbose", "2", c.word, "list"});
    std::string message = "unknown command \"" + c.word + "\" for \"tamrosk\"";
    // The list of suggestions is part of the returned message, not just of the printed text.
    if (!c.suggestions.empty()) message += "\n\nDid you mean this?\n" + c.suggestions;
    EXPECT_TRUE(r.failed) << c.word;
    EXPECT_EQ(r.message, message) << c.word;
    // An unknown command prints a hint to run --help instead of the full usage. With suggestions
    // the message already ends in a line feed, so an empty line comes before the hint.
    EXPECT_EQ(r.err, "Error: " + message + "\nRun 'tamrosk --help' for usage.\n") << c.word;
    EXPECT_EQ(r.out, "") << c.word;
  }
}

TEST_F(CliTest, SuggestionsFollowRegistrationOrder) {
  RunOutput r = Run({"e"});  // within distance 2 of no name, prefix of none
  EXPECT_EQ(r.message, "unknown command \"e\" for \"tamrosk\"");
  // "rol" is both a prefix of "role" and one edit away from it, yet the name is listed once.
  r = Run({"rol"});
  EXPECT_EQ(r.message, "unknown command \"rol\" for \"tamrosk\"\n\nDid you mean this?\n\trole\n");
  // The list puts "role" before "hosts", so it is not sorted by name like the help screens.
  r = Run({"hose"});  // distance 2 from "role" and "hosts"
  EXPECT_EQ(r.message, "unknown command \"hose\" for \"tamrosk\"\n\nDid you mean this?\n\trole\n\thosts\n");
}

// The command is found before the flags are parsed, so a bad root flag in front of "role list"
// still shows the usage of "role list".
TEST_F(CliTest, FlagErrorsPrintMessageAndUsageOfTheResolvedCommand) {
  struct Case {
    std::vector<std::string> words;
    std::string message;
    std::string usage;
  };
  const std::string install =
      "invalid argument \"yes\" for \"--generate-only\" flag: ParseBool: parsing \"yes\": invalid "
      "syntax";
  // The limits follow the flag types: 256 is one above the uint8 maximum of 255, and 70000 is
  // above the uint16 maximum of 65535. In a group the message quotes the rest from the failing
  // letter, so "-hxy" reports "-xy" after h was accepted. "%d" must come out unchanged, while
  // bytes that cannot be printed are escaped inside the quotes. "-v" fails under space because
  // --version belongs to the root.
  const Case cases[] = {
      {{"--verbose", "256", "role", "list"},
       "invalid argument \"256\" for \"--verbose\" flag: ParseUint: parsing \"256\": value out of "
       "range",
       kRoleListUsage},
      {{"role", "list", "--verbose", "-1"},
       "invalid argument \"-1\" for \"--verbose\" flag: ParseUint: parsing \"-1\": invalid syntax",
       kRoleListUsage},
      {{"role", "list", "--verbose=%d"},
       "invalid argument \"%d\" for \"--verbose\" flag: ParseUint: parsing \"%d\": invalid syntax",
       kRoleListUsage},
      {{"role", "list", "--verbose=\xff\n"},
       "invalid argument \"\\xff\\n\" for \"--verbose\" flag: ParseUint: parsing \"\\xff\\n\": "
       "invalid "
       "syntax",
       kRoleListUsage},
      {{"role", "list", "-h=maybe"},
       "invalid argument \"maybe\" for \"-h, --help\" flag: ParseBool: parsing \"maybe\": invalid "
       "syntax",
       kRoleListUsage},
      {{"role", "list", "--workdir"}, "flag needs an argument: --workdir", kRoleListUsage},
      {{"role", "list", "--nosuch=3"}, "unknown flag: --nosuch", kRoleListUsage},
      {{"role", "list", "-x"}, "unknown shorthand flag: 'x' in -x", kRoleListUsage},
      {{"role", "list", "-hxy"}, "unknown shorthand flag: 'x' in -xy", kRoleListUsage},
      {{"role", "list", "-\xe9"}, "unknown shorthand flag: 'é' in -\xe9", kRoleListUsage},
      // A letter is the whole UTF-8 character, and "-é" hides the next word
      // from resolution like any one-letter flag.
      {{"role", "list", "-é"}, "unknown shorthand flag: 'é' in -é", kRoleListUsage},
      {{"role", "list", "-hжx"}, "unknown shorthand flag: 'ж' in -жx", kRoleListUsage},
      {{"-é", "space"}, "unknown shorthand flag: 'é' in -é", kRootUsage},
      {{"role", "list", "-\u0085"}, "unknown shorthand flag: '\\u0085' in -\u0085", kRoleListUsage},
      {{"role", "list", "---x"}, "bad flag syntax: ---x", kRoleListUsage},
      {{"role", "list", "--=x"}, "bad flag syntax: --=x", kRoleListUsage},
      {{"space", "-v"}, "unknown shorthand flag: 'v' in -v", kSpaceHelp.substr(kSpaceHelp.find("Usage:"))},
      {{"space", "create", "x", "--port", "70000"},
       "invalid argument \"70000\" for \"--port\" flag: ParseUint: parsing \"70000\": value out of "
       "range",
       kSpaceCreateUsage},
  };
  for (const auto& c : cases) {
    RunOutput r = Run(c.words);
    EXPECT_TRUE(r.failed) << ::testing::PrintToString(c.words);
    EXPECT_EQ(r.message, c.message) << ::testing::PrintToString(c.words);
    // Order matters here: the message, then the usage, then one empty line.
    EXPECT_EQ(r.err, "Error: " + c.message + "\n" + c.usage + "\n") << ::testing::PrintToString(c.words);
    EXPECT_EQ(r.out, "") << ::testing::PrintToString(c.words);
    EXPECT_EQ(Recorded().ran, "") << ::testing::PrintToString(c.words);
  }
}

TEST_F(CliTest, OneLetterFlagsOfInstall) {
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  // In "-tl" the boolean t is consumed first, so the message names just "-l". A boolean takes a
  // value through "=", and then it must be a valid one: "no" is refused.
  const Case cases[] = {
      {{"install", "-l"}, "flag needs an argument: 'l' in -l"},
      {{"install", "-tl"}, "flag needs an argument: 'l' in -l"},
      {{"install", "--generate-only=yes"},
       "invalid argument \"yes\" for \"--generate-only\" flag: ParseBool: parsing \"yes\": invalid "
       "syntax"},
      {{"install", "-t=no"},
       "invalid argument \"no\" for \"-t, --tag\" flag: ParseBool: parsing \"no\": invalid syntax"},
  };
  for (const auto& c : cases) {
    RunOutput r = Run(c.words);
    EXPECT_EQ(r.message, c.message) << ::testing::PrintToString(c.words);
  }
}

// Each run starts from a fresh tree, so values set by an earlier run do not carry over to the
// variables checked next.
TEST_F(CliTest, FlagValuesAndPositionalWords) {
  RunOutput r = Run({"space", "create", "--port", "2222", "demo"});
  EXPECT_EQ(Recorded().ran, "tamrosk space create");
  EXPECT_EQ(Recorded().args, cli::Args{"demo"});
  EXPECT_EQ(port_, 2222);

  // Numbers may be hexadecimal: 0x8AE is 8*256 + 10*16 + 14 = 2222. "--host=" sets an empty value
  // and does not fall back to the default address. Flags may also follow the positional word.
  Run({"space", "new", "demo", "--port=0x8AE", "--name", "-web", "--host=", "--user", "u", "--user",
       "deploy"});
  EXPECT_EQ(Recorded().args, cli::Args{"demo"});
  EXPECT_EQ(port_, 2222);
  EXPECT_EQ(name_, "-web");  // a value is taken even when it starts with "-"
  EXPECT_EQ(host_, "");
  EXPECT_EQ(user_, "deploy");  // the last value wins

  // The "--" itself is not counted as an argument, so the check for exactly one word passes with
  // "-x".
  Run({"role", "create", "--", "-x"});
  EXPECT_EQ(Recorded().ran, "tamrosk role create");
  EXPECT_EQ(Recorded().args, cli::Args{"-x"});

  // Empty words and a lone dash are kept as positional words.
  Run({"--workdir", "space", "role", "list", "a", "-", "", "--", "--verbose", "9"});
  EXPECT_EQ(Recorded().ran, "tamrosk role list");  // --workdir hid "space"
  EXPECT_EQ(Recorded().args, (cli::Args{"a", "-", "", "--verbose", "9"}));
  EXPECT_EQ(workdir_, "space");
  // "--verbose 9" came after "--" and was passed on as text, so the default stays.
  EXPECT_EQ(verbose_, 1);

  // A root flag is accepted on both sides of the command name; the later value wins, and 0o3 is
  // octal 3.
  Run({"--verbose", "2", "role", "list", "--verbose=0o3"});
  EXPECT_EQ(verbose_, 3);

  // In "-tlweb" the boolean t takes nothing, and l takes the rest of the word as its value.
  Run({"install", "-tlweb", "--generate-only", "nginx"});
  EXPECT_EQ(Recorded().args, cli::Args{"nginx"});  // a boolean never takes the next word
  EXPECT_TRUE(tag_);
  EXPECT_TRUE(generateOnly_);
  EXPECT_EQ(limit_, "web");

  // The first "-l" takes "-t" as its value, so the tag is not switched on there. "-l=x=y" then
  // replaces that value; just the first "=" separates, which leaves "x=y". "F" is accepted as
  // false.
  Run({"install", "-l", "-t", "-l=x=y", "--generate-only=false", "--tag=F"});
  EXPECT_EQ(limit_, "x=y");
  EXPECT_FALSE(tag_);
  EXPECT_FALSE(generateOnly_);

  Run({"install", "--limit", "--tag"});
  // A string flag that needs a value takes the next word even when that word names another flag of
  // the same command.
  EXPECT_EQ(limit_, "--tag");
  EXPECT_FALSE(tag_);
}

TEST_F(CliTest, ArgumentCheckAndHandlerErrorsTakeTheErrorPath) {
  // Two words are one too many; the refusal comes before the handler, so the record stays empty.
  RunOutput r = Run({"space", "create", "a", "b"});
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.message, "должен быть указан один аргумент");
  EXPECT_EQ(r.err, "Error: должен быть указан один аргумент\n" + kSpaceCreateUsage + "\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Recorded().ran, "");

  // With no word at all, "role create" fails its own check, whose message gives both the expected
  // and the received count.
  r = Run({"role", "create"});
  EXPECT_EQ(r.message, "accepts 1 arg(s), received 0");

  // A message that ends with a line feed is followed by an empty line.
  r = Run({"role", "remove", "x"});
  // The handler's message is returned unchanged, with its closing line feed.
  EXPECT_EQ(r.message, "handler failed\n");
  EXPECT_EQ(r.err,
            "Error: handler failed\n\n"
            "Usage:\n"
            "  tamrosk role remove <name> [flags]\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for remove\n"
            "\n" +
                kGlobalFlags + "\n");

  // Without a name the argument check fails first, so the handler's own error does not appear.
  r = Run({"role", "remove"});
  EXPECT_EQ(r.message, "requires at least 1 arg(s), only received 0");
}

// Asking about a topic that does not exist is no failure, but the answer goes to standard error.
TEST_F(CliTest, UnknownHelpTopicShowsRootUsageWithoutAutomaticFlags) {
  RunOutput r = Run({"help", "nosuch"});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.out, "");
  // Written out rather than taken from kRootUsage, because the lines for "-h, --help" and "-v,
  // --version" are absent on this path.
  EXPECT_EQ(r.err,
            "Unknown help topic [`nosuch`]\n"
            "Usage:\n"
            "  tamrosk [flags]\n"
            "  tamrosk [command]\n"
            "\n"
            "Available Commands:\n"
            "  completion  Generate the autocompletion script for the specified shell\n"
            "  help        Help about any command\n"
            "  hosts       работа с хостами\n"
            "  install     применить настройки пространства к серверу\n"
            "  role        работа с ролями в пространстве\n"
            "  space       работа с пространствами\n"
            "\n"
            "Flags:\n"
            "      --verbose uint8    verbose mode (0-3) (default 1)\n"
            "      --workdir string   рабочая директория (default \".\")\n"
            "\n"
            "Use \"tamrosk [command] --help\" for more information about a command.\n");

  // Control characters (C0 with the tab, DEL, C1) never stand raw between
  // backquotes; U+FEFF is no control character.
  r = Run({"help", "a`b", "x y", "tab\there", "\x01", "\x7f", "\u0085", "\ufeff", "\xff"});
  // Words are put in backquotes when they can stand there unchanged. One with a backquote, a
  // control character or invalid UTF-8 gets double quotes with escapes instead, so a tab becomes
  // \t and the byte 0xff becomes \xff. Just the first line is compared, as the usage follows.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
            "Unknown help topic [\"a`b\" `x y` \"tab\\there\" \"\\x01\" \"\\x7f\" \"\\u0085\" `\ufeff` "
            "\"\\xff\"]");
}

// The help command can describe itself, and the program name is filled into its long description.
TEST_F(CliTest, HelpCommandScreen) {
  RunOutput r = Run({"help", "help"});
  EXPECT_EQ(r.out,
            "Help provides help for any command in the application.\n"
            "Simply type tamrosk help [path to command] for full details.\n"
            "\n"
            "Usage:\n"
            "  tamrosk help [command] [flags]\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for help\n"
            "\n" +
                kGlobalFlags);
}

}  // namespace
}  // namespace cli_test
