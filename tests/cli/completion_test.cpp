// Completion requests (__complete) and the completion command.
#include "cli/completion.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/temp_dir.h"

namespace cli_test {
namespace {

// Sends completion requests through the command tree in-process and compares both output streams
// literally. Run builds a fresh tree for one list of words, and Recorded tells what the tree's
// provider was given. An answer is a run of candidate lines, each a name with an optional tab and
// description, closed by a colon and a numeric directive on standard output; the directive's name
// follows on standard error. Diagnostics also reach standard error and, when an environment
// variable names one, a log file. Two tests step outside the shared tree: one builds its own small
// tree and one calls the script template function directly.
const std::string kRootCandidates =
    "completion\tGenerate the autocompletion script for the specified shell\n"
    "help\tHelp about any command\n"
    "hosts\tработа с хостами\n"
    "install\tприменить настройки пространства к серверу\n"
    "role\tработа с ролями в пространстве\n"
    "space\tработа с пространствами\n";

// What the tree's provider yields for a request with descriptions. The tab and the text after it
// appear where a candidate has a description, so alpha and gamma stand bare; under
// __completeNoDesc the same four candidates lose everything from the tab on.
const std::string kProviderCandidates = "alpha\nbeta\tsecond role\ngamma\ndelta\tline one\n";

// The caller passes the directive's full name, so ended("DirectiveNoFileComp") gives "Completion
// ended with directive: DirectiveNoFileComp" and a line feed.
std::string ended(const std::string& names) { return "Completion ended with directive: " + names + "\n"; }

class CompletionTest : public CliTest {
 protected:
  // The base SetUp has to be called by hand, because this override replaces it and the base one
  // resets the shared record.
  void SetUp() override {
    CliTest::SetUp();
    // A log path inherited from the surrounding shell would make the error cases append to that
    // file.
    unsetenv("BASH_COMP_DEBUG_FILE");
  }
};

// One request and the two streams it must produce.
struct Case {
  std::vector<std::string> words;
  std::string out;
  // The table of plain answers stores the whole standard error text here. The error table stores
  // just the diagnostic, because its loop adds the closing directive line itself.
  std::string err;
};

// These answers come from the tree itself: command names, flag names, and the marks for
// directories and file extensions.
TEST_F(CompletionTest, AnswersLikeTheShellScriptsExpect) {
  const std::string noFile = ended("DirectiveNoFileComp");
  const std::string def = ended("DirectiveDefault");
  // The final word is the one being completed; earlier words set the context. With "-tl" and then
  // "", t is boolean while l wants a string, so the empty word is the value of -l and gets
  // directive 0. With "--port 1 --name=x -", the two flags already given drop out of the offer,
  // and the single dash also admits "-h", which "--" does not. For "--playbook=p" the answer lists
  // the extensions, not names starting with p. An earlier help or version flag leaves nothing to
  // offer.
  const Case cases[] = {
      {{"__complete", ""}, kRootCandidates + ":4\n", noFile},
      {{"__complete", "ro"}, "role\tработа с ролями в пространстве\n:4\n", noFile},
      {{"__complete", "__"}, ":4\n", noFile},  // the request command is never offered
      {{"__completeNoDesc", ""}, "completion\nhelp\nhosts\ninstall\nrole\nspace\n:4\n", noFile},
      {{"__complete", "space", ""}, "create\tсоздать пространство\n:4\n", noFile},
      {{"__complete", "space", "create", ""}, ":0\n", def},
      {{"__complete", "--workdir", ""}, ":16\n", ended("DirectiveFilterDirs")},
      {{"__complete", "role", "remove", "--workdir="}, ":16\n", ended("DirectiveFilterDirs")},
      {{"__complete", "install", "--ansible-bin", ""}, ":0\n", def},
      {{"__complete", "install", "--playbook=p"}, "yml\nyaml\n:8\n", ended("DirectiveFilterFileExt")},
      {{"__complete", "install", "-tl", ""}, ":0\n", def},
      {{"__complete", "install", "-tl=x"}, ":0\n", def},
      {{"__complete", "--help", ""}, ":4\n", noFile},
      {{"__complete", "-v", ""}, ":4\n", noFile},
      {{"__complete", "space", "-h", "create", ""}, ":4\n", noFile},
      {{"__complete", "help", ""}, kRootCandidates + ":4\n", noFile},
      {{"__complete", "help", "space", ""}, "create\tсоздать пространство\n:4\n", noFile},
      {{"__complete", "help", "nosuch", ""}, ":4\n", noFile},
      {{"__complete", "completion", ""},
       "bash\tGenerate the autocompletion script for bash\n"
       "fish\tGenerate the autocompletion script for fish\n"
       "powershell\tGenerate the autocompletion script for powershell\n"
       "zsh\tGenerate the autocompletion script for zsh\n:4\n",
       noFile},
      {{"__complete", "completion", "bash", ""}, ":4\n", noFile},
      {{"__complete", "space", "create", "--"},
       "--verbose\tverbose mode (0-3)\n"
       "--workdir\tрабочая директория\n"
       "--help\thelp for create\n"
       "--host\tSSH адрес\n"
       "--name\tпсевдоним сервера\n"
       "--port\tSSH порт\n"
       "--user\tSSH пользователь\n:4\n",
       noFile},
      {{"__complete", "space", "create", "--port", "1", "--name=x", "-"},
       "--verbose\tverbose mode (0-3)\n"
       "--workdir\tрабочая директория\n"
       "--help\thelp for create\n"
       "-h\thelp for create\n"
       "--host\tSSH адрес\n"
       "--user\tSSH пользователь\n:4\n",
       noFile},
      {{"__complete", "--v"}, "--verbose\tverbose mode (0-3)\n--version\tversion for tamrosk\n:4\n", noFile},
      {{"__complete", "install", "-t"}, "-t\tметка\n:4\n", noFile},
      {{"__complete", "install", "-x"}, ":4\n", noFile},
  };
  for (const auto& c : cases) {
    RunOutput r = Run(c.words);
    // The words are printed with a failure because the loop shares one source position among its
    // rows, which would otherwise look alike in the report.
    EXPECT_EQ(r.out, c.out) << ::testing::PrintToString(c.words);
    EXPECT_EQ(r.err, c.err) << ::testing::PrintToString(c.words);
    EXPECT_FALSE(r.failed) << ::testing::PrintToString(c.words);
    // The install and "role remove" rows complete a flag or its value, so the provider those
    // commands have must stay untouched.
    EXPECT_EQ(Recorded().providerCalls, 0) << ::testing::PrintToString(c.words);
  }
}

// A request that goes wrong still returns success and a well-formed answer of ":0", so the calling
// shell script has a directive to read; the reason goes to standard error.
TEST_F(CompletionTest, ErrorsGoToStandardErrorWithDirectiveZero) {
  // The wording depends on where the bad flag stands. Named by the word being completed, it is
  // reported as unsupported by the subcommand; in a group the last letter before "=" counts, so
  // "-hq=1" reports 'q'. Standing earlier, it fails in parsing, and the brackets quote the words
  // left after the command names are taken out: "--verbose x role list" leaves [--verbose x]. When
  // no command is found, the brackets hold the whole line without the partial word, as in
  // [--verbose 1 nosuch x].
  const Case cases[] = {
      {{"__complete", "nosuch", ""},
       ":0\n",
       "[Debug] [Error] Unable to find a command for arguments: [nosuch]\n"},
      {{"__complete", "--verbose", "1", "nosuch", "x", ""},
       ":0\n",
       "[Debug] [Error] Unable to find a command for arguments: [--verbose 1 nosuch x]\n"},
      {{"__complete", "role", "remove", "--nosuch="},
       ":0\n",
       "[Debug] [Error] Subcommand 'remove' does not support flag 'nosuch'\n"},
      {{"__complete", "role", "remove", "-q", ""},
       ":0\n",
       "[Debug] [Error] Error while parsing flags from args [-q]: unknown shorthand flag: 'q' in -q\n"},
      {{"__complete", "role", "remove", "-hq=1"},
       ":0\n",
       "[Debug] [Error] Subcommand 'remove' does not support flag 'q'\n"},
      {{"__complete", "role", "--nosuch", ""},
       ":0\n",
       "[Debug] [Error] Error while parsing flags from args [--nosuch]: unknown flag: --nosuch\n"},
      // "--=" and "-=" name no flag: answered like a flag the command lacks,
      // and the flag word before them is then a flag without its value.
      {{"__complete", "--="}, ":0\n", "[Debug] [Error] Subcommand 'tamrosk' does not support flag ''\n"},
      {{"__complete", "install", "-="},
       ":0\n",
       "[Debug] [Error] Subcommand 'install' does not support flag ''\n"},
      {{"__complete", "--workdir", "--="},
       ":0\n",
       "[Debug] [Error] Error while parsing flags from args [--workdir]: flag needs an argument: "
       "--workdir\n"},
      {{"__complete", "--workdir", "-="},
       ":0\n",
       "[Debug] [Error] Error while parsing flags from args [--workdir]: flag needs an argument: "
       "--workdir\n"},
      // A one-letter flag is a whole UTF-8 character.
      {{"__complete", "role", "remove", "-é", ""},
       ":0\n",
       "[Debug] [Error] Error while parsing flags from args [-é]: unknown shorthand flag: 'é' in -é\n"},
      {{"__complete", "role", "remove", "-hé=x"},
       ":0\n",
       "[Debug] [Error] Subcommand 'remove' does not support flag 'é'\n"},
      {{"__complete", "--verbose", "x", "role", "list", ""},
       ":0\n",
       "[Debug] [Error] Error while parsing flags from args [--verbose x]: invalid argument \"x\" for "
       "\"--verbose\" flag: ParseUint: parsing \"x\": invalid syntax\n"},
  };
  for (const auto& c : cases) {
    RunOutput r = Run(c.words);
    EXPECT_EQ(r.out, c.out) << ::testing::PrintToString(c.words);
    // The diagnostic comes first and the directive line closes the stream, in the same order as in
    // a real run.
    EXPECT_EQ(r.err, c.err + ended("DirectiveDefault")) << ::testing::PrintToString(c.words);
    EXPECT_FALSE(r.failed) << ::testing::PrintToString(c.words);
  }
}

// The words before the partial one are parsed as in a normal run, then the provider is called with
// the remaining positional words and the partial word kept apart.
TEST_F(CompletionTest, ProviderSeesFlagValuesPositionalWordsAndPartialWord) {
  RunOutput r = Run({"__complete", "role", "remove", "--workdir", "/other", "ngi"});
  // No candidate starts with "ngi", yet the four are printed in full: the answer is not narrowed
  // to the partial word here.
  EXPECT_EQ(r.out, kProviderCandidates + ":0\n");
  EXPECT_EQ(r.err, ended("DirectiveDefault"));
  EXPECT_EQ(Recorded().providerCalls, 1);
  // The provider sees the value from the request rather than the default ".", so flags must be
  // parsed before it is called.
  EXPECT_EQ(Recorded().providerWorkdir, "/other");
  // "--workdir" took "/other" as its value and "ngi" is the partial word, which leaves no
  // positional words.
  EXPECT_EQ(Recorded().providerArgs, cli::Args{});
  EXPECT_EQ(Recorded().providerPartial, "ngi");

  // Here "--workdir=w" stands before the command name, "-t" is parsed as a flag, and "--" ends
  // flag parsing. The marker itself is dropped, so "-b" joins "a" as a positional word and the
  // empty last word becomes the partial one.
  r = Run({"__completeNoDesc", "--workdir=w", "install", "a", "-t", "--", "-b", ""});
  EXPECT_EQ(r.out, "alpha\nbeta\ngamma\ndelta\n:0\n");
  EXPECT_EQ(Recorded().providerWorkdir, "w");
  EXPECT_EQ(Recorded().providerArgs, (cli::Args{"a", "-b"}));
  // Parsing for a completion request writes to the same variables as a normal run.
  EXPECT_TRUE(tag_);

  // After "--" a word that looks like a flag is completed as a positional one,
  // and a flag the command lacks is no error.
  r = Run({"__complete", "role", "remove", "--", "--nosuch=x"});
  EXPECT_EQ(r.out, kProviderCandidates + ":0\n");
  EXPECT_EQ(r.err, ended("DirectiveDefault"));
  EXPECT_EQ(Recorded().providerPartial, "--nosuch=x");
  // Without the "--" before it, "--=" as the last word is answered with an error about a flag with
  // an empty name.
  r = Run({"__complete", "role", "remove", "--", "--="});
  EXPECT_EQ(r.out, kProviderCandidates + ":0\n");
  EXPECT_EQ(r.err, ended("DirectiveDefault"));
  EXPECT_EQ(Recorded().providerPartial, "--=");
  // A lone dash normally asks for flag names; after "--" it goes to the provider as plain text.
  r = Run({"__complete", "role", "remove", "--", "-"});
  EXPECT_EQ(r.out, kProviderCandidates + ":0\n");
  EXPECT_EQ(Recorded().providerPartial, "-");
}

TEST_F(CompletionTest, SubcommandsAreOfferedOnlyBeforePositionalWords) {
  RunOutput r = Run({"__complete", "role", ""});
  // The names come out in alphabetical order, with directive 4 because subcommands were found.
  EXPECT_EQ(r.out, "create\tсоздать роль\nlist\tсписок ролей\nremove\tудалить роль\n:4\n");
  // The word "x" names no subcommand of role and counts as positional, so the subcommands are no
  // longer offered. The group has no provider to ask, which leaves an empty list and directive 0.
  r = Run({"__complete", "role", "x", ""});
  EXPECT_EQ(r.out, ":0\n");
  // A command with a provider keeps answering after a positional word; the earlier "x" reaches it
  // as an argument.
  r = Run({"__complete", "role", "remove", "x", ""});
  EXPECT_EQ(Recorded().providerArgs, cli::Args{"x"});
}

// The request command needs at least one word, the partial one, even if it is empty. Without it
// the run fails like a normal command, with its usage on standard error and no directive line,
// unlike requests whose words are merely wrong.
TEST_F(CompletionTest, RequestWithoutWordsTakesTheErrorPath) {
  RunOutput r = Run({"__complete"});
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.message, "requires at least 1 arg(s), only received 0");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Error: requires at least 1 arg(s), only received 0\n"
            "Usage:\n"
            "  tamrosk __complete [command-line]\n"
            "\n"
            "Aliases:\n"
            "  __complete, __completeNoDesc\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for __complete\n"
            "\n"
            "Global Flags:\n"
            "      --verbose uint8    verbose mode (0-3) (default 1)\n"
            "      --workdir string   рабочая директория (default \".\")\n"
            "\n");
}

TEST_F(CompletionTest, RequestCommandExistsOnlyWhileARequestIsAnswered) {
  // The request word must match exactly; a longer word that begins with it is looked up as a
  // normal command and fails.
  RunOutput r = Run({"__completeX"});
  EXPECT_EQ(r.message, "unknown command \"__completeX\" for \"tamrosk\"");
  // "--verbose" takes "__complete" as its value while the command is being resolved. That is no
  // valid uint8, yet the error is about "x", because resolution comes before values are checked.
  r = Run({"--verbose", "__complete", "x"});  // the flag hides the request word
  EXPECT_EQ(r.message, "unknown command \"x\" for \"tamrosk\"");
  r = Run({"help", "__complete"});
  // The first line is enough here, since the root usage follows it.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "Unknown help topic [`__complete`]");
}

// Three requests write to one log, two of them with a diagnostic, which shows that the file is
// appended to and not truncated.
TEST_F(CompletionTest, DiagnosticsAreAppendedToTheDebugFile) {
  testing_support::TempDir dir;
  std::string log = dir / "debug.log";
  setenv("BASH_COMP_DEBUG_FILE", log.c_str(), 1);
  // The mode of a new file depends on the process mask, so the mask is pinned: 0666 under 022
  // gives 0644, while a stricter mask in the environment would change the result checked below.
  mode_t old = umask(022);
  Run({"__complete", "nosuch", ""});
  Run({"__complete", "space", ""});  // no diagnostic
  RunOutput r = Run({"__complete", "role", "remove", "--x="});
  // Mask and environment belong to the whole process, so both are put back before later tests run.
  umask(old);
  unsetenv("BASH_COMP_DEBUG_FILE");
  // Having a log file does not silence standard error; the diagnostic appears in both places.
  EXPECT_EQ(r.err,
            "[Debug] [Error] Subcommand 'remove' does not support flag 'x'\n" + ended("DirectiveDefault"));
  // The directive lines are missing from the log, and the "space" request, which had no
  // diagnostic, left nothing.
  EXPECT_EQ(testing_support::ReadFile(log),
            "[Debug] [Error] Unable to find a command for arguments: [nosuch]\n"
            "[Debug] [Error] Subcommand 'remove' does not support flag 'x'\n");
  EXPECT_EQ(testing_support::Mode(log), 0644u);
}

TEST_F(CompletionTest, ManyOddWordsAnswerCleanly) {
  cli::Args words = {"__complete"};
  // The remainder of i by 3 picks an empty word, two bytes that are not valid UTF-8, or a lone
  // dash, in that order, so 5000 rounds cover long input and odd bytes together.
  for (int i = 0; i < 5000; ++i) words.push_back(i % 3 == 0 ? "" : i % 3 == 1 ? "\xff\xfe" : "-");
  words.push_back("");
  RunOutput r = Run(words);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.out.substr(r.out.size() - 3), ":0\n");
  // The words are joined with single spaces and their bytes are copied raw. The first word is
  // empty, so a space directly follows the bracket, then come the two bytes, a space, the dash and
  // another space.
  const std::string head = "[Debug] [Error] Unable to find a command for arguments: [ \xff\xfe - ";
  EXPECT_EQ(r.err.substr(0, head.size()), head);
}

// A one-candidate answer that ends with "=" asks the shell not to add a
// space; provider directives replace the framework's.
cli::Completion keepOrder(cli::Command&, const cli::Args&, std::string_view) {
  // The candidates are out of alphabetical order on purpose, so any sorting of a provider's answer
  // would show.
  return {{"b", "a"}, cli::kDirectiveKeepOrder | cli::kDirectiveNoSpace};
}

TEST(CompletionDirectiveTest, NoSpaceForASingleNameEndingInEqualsAndProviderDirectives) {
  // The flags write through these addresses during Execute, so both variables must outlive the
  // runs below.
  std::string value;
  bool flag = false;
  cli::Command root;
  root.Use = "prog";
  // The closing "=" is in the description; the candidate line "--key", tab, "sets key=" ends with
  // it, and the expected directive is 2.
  root.Flags().String(&value, "key", 0, "", "sets key=");
  auto leaf = std::make_unique<cli::Command>();
  leaf->Use = "leaf";
  leaf->RunE = cli::ShowHelp;
  // The leaf has to be set up completely before AddCommand, since moving the pointer leaves this
  // variable null.
  leaf->ValidArgsFunction = keepOrder;
  leaf->Flags().Bool(&flag, "hide-me", 0, false, "hidden").hidden = true;
  root.AddCommand(std::move(leaf));
  std::string out, err;
  // The prefix "--k" narrows the answer to one candidate, which the rule about a closing "="
  // requires.
  Capture([&] { root.Execute({"__complete", "--k"}); }, &out, &err);
  EXPECT_EQ(out, "--key\tsets key=\n:2\n");
  EXPECT_EQ(err, "Completion ended with directive: DirectiveNoSpace\n");
  Capture([&] { root.Execute({"__complete", "leaf", "--"}); }, &out, &err);
  EXPECT_EQ(out, "--help\thelp for leaf\n:4\n");  // hidden flags are never offered
  Capture([&] { root.Execute({"__complete", "leaf", ""}); }, &out, &err);
  // The value 34 is the sum of 2 for no space and 32 for keep order. The provider's directives are
  // printed as they are, with no 4 added.
  EXPECT_EQ(out, "b\na\n:34\n");
  EXPECT_EQ(err, "Completion ended with directive: DirectiveNoSpace, DirectiveKeepOrder\n");
}

// The template "___PROG__" has one underscore more than the placeholder, and that one must survive
// to give "_tamrosk", the usual name of a zsh completion function.
TEST(CompletionScriptTest, FillsInProgramAndRequestCommand) {
  EXPECT_EQ(
      cli::CompletionScript("#compdef __PROG__\ncompdef ___PROG__ __PROG__\n__PROG__ __COMPLETE_CMD__ x\n",
                            "tamrosk", false),
      "#compdef tamrosk\ncompdef _tamrosk tamrosk\ntamrosk __complete x\n");
  // Two placeholders that touch are still replaced separately, and the last argument picks
  // __completeNoDesc over __complete.
  EXPECT_EQ(cli::CompletionScript("__COMPLETE_CMD____PROG__", "p", true), "__completeNoDescp");
}

// The long help texts carry the program name inside commands and paths, so they are compared in
// full to catch a name that was not filled in.
TEST_F(CompletionTest, CompletionCommandScreensAndScripts) {
  // Without a subcommand the group prints its help and succeeds.
  RunOutput r = Run({"completion"});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.out,
            "Generate the autocompletion script for tamrosk for the specified shell.\n"
            "See each sub-command's help for details on how to use the generated script.\n"
            "\n"
            "Usage:\n"
            "  tamrosk completion [command]\n"
            "\n"
            "Available Commands:\n"
            "  bash        Generate the autocompletion script for bash\n"
            "  fish        Generate the autocompletion script for fish\n"
            "  powershell  Generate the autocompletion script for powershell\n"
            "  zsh         Generate the autocompletion script for zsh\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for completion\n"
            "\n"
            "Global Flags:\n"
            "      --verbose uint8    verbose mode (0-3) (default 1)\n"
            "      --workdir string   рабочая директория (default \".\")\n"
            "\n"
            "Use \"tamrosk completion [command] --help\" for more information about a command.\n");
  // A group takes no words of its own: a stray one is a mistyped subcommand.
  EXPECT_EQ(Run({"completion", "foo"}).message, "unknown command \"foo\" for \"tamrosk completion\"");

  // This screen's usage line has no "[flags]" ending, although the command has flags of its own.
  r = Run({"completion", "bash", "--help"});
  EXPECT_EQ(r.out,
            "Generate the autocompletion script for the bash shell.\n"
            "\n"
            "Sourced, the script needs nothing but bash. To load completions in your current shell "
            "session:\n"
            "\n"
            "\tsource <(tamrosk completion bash)\n"
            "\n"
            "To load completions for every new session, add that line to ~/.bashrc.\n"
            "\n"
            "With the bash-completion package, loaded by every login shell and by Debian's default "
            "~/.bashrc,\n"
            "bash also finds the script as a file at the first TAB after tamrosk: the Debian package\n"
            "of tamrosk installs it as /usr/share/bash-completion/completions/tamrosk and recommends\n"
            "bash-completion, and a user can save it once:\n"
            "\n"
            "\tmkdir -p ~/.local/share/bash-completion/completions\n"
            "\ttamrosk completion bash > ~/.local/share/bash-completion/completions/tamrosk\n"
            "\n"
            "You will need to start a new shell for this setup to take effect.\n"
            "\n"
            "Usage:\n"
            "  tamrosk completion bash\n"
            "\n"
            "Flags:\n"
            "  -h, --help              help for bash\n"
            "      --no-descriptions   disable completion descriptions\n"
            "\n"
            "Global Flags:\n"
            "      --verbose uint8    verbose mode (0-3) (default 1)\n"
            "      --workdir string   рабочая директория (default \".\")\n");

  r = Run({"completion", "zsh", "--help"});
  // The zsh usage line does end in "[flags]", unlike the bash one, so this part is checked
  // separately from the text above it.
  const std::string usage = "Usage:\n  tamrosk completion zsh [flags]\n\nFlags:\n";
  EXPECT_EQ(r.out.substr(r.out.find("Usage:"), usage.size()), usage);
  EXPECT_EQ(r.out.substr(0, r.out.find("Usage:")),
            "Generate the autocompletion script for the zsh shell.\n"
            "\n"
            "The script needs the completion system of zsh. If it is not enabled yet, execute once:\n"
            "\n"
            "\techo \"autoload -U compinit; compinit\" >> ~/.zshrc\n"
            "\n"
            "To load completions in your current shell session:\n"
            "\n"
            "\tsource <(tamrosk completion zsh)\n"
            "\n"
            "To load completions for every new session, add that line to ~/.zshrc after compinit.\n"
            "The Debian package of tamrosk installs the script as "
            "/usr/share/zsh/vendor-completions/_tamrosk,\n"
            "where compinit finds it with no step at all.\n"
            "\n"
            "You will need to start a new shell for this setup to take effect.\n"
            "\n");
  r = Run({"completion", "fish", "--help"});
  EXPECT_EQ(r.out.substr(0, r.out.find("Usage:")),
            "Generate the autocompletion script for the fish shell.\n"
            "\n"
            "To load completions in your current shell session:\n"
            "\n"
            "\ttamrosk completion fish | source\n"
            "\n"
            "To load completions for every new session, execute once:\n"
            "\n"
            "\tmkdir -p ~/.config/fish/completions\n"
            "\ttamrosk completion fish > ~/.config/fish/completions/tamrosk.fish\n"
            "\n"
            "The Debian package of tamrosk installs the script as "
            "/usr/share/fish/vendor_completions.d/tamrosk.fish,\n"
            "where fish finds it with no step at all.\n"
            "\n"
            "You will need to start a new shell for this setup to take effect.\n"
            "\n");

  // The shell commands accept no positional words, and the error reads like an unknown subcommand
  // although bash has none.
  r = Run({"completion", "bash", "extra"});
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.message, "unknown command \"extra\" for \"tamrosk completion bash\"");

  // Pairs a subcommand name with the template it must print.
  struct Script {
    const char* shell;
    std::string_view text;
  };
  for (const Script& s : {Script{"bash", cli::kBashScript}, Script{"zsh", cli::kZshScript},
                          Script{"fish", cli::kFishScript}, Script{"powershell", cli::kPowershellScript}}) {
    // Compared with the filled-in template, so the test covers how the command picks and prints a
    // script, not the script's wording.
    EXPECT_EQ(Run({"completion", s.shell}).out, cli::CompletionScript(s.text, "tamrosk", false)) << s.shell;
    // The flag changes the request word written into the script, so the shell later asks for
    // candidates without descriptions.
    EXPECT_EQ(Run({"completion", s.shell, "--no-descriptions"}).out,
              cli::CompletionScript(s.text, "tamrosk", true))
        << s.shell;
  }
}

}  // namespace
}  // namespace cli_test
