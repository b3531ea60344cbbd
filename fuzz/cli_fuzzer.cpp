// Feeds arbitrary command lines to the framework: the input, split at NUL
// bytes, is the argument vector of one run on a small tree with no-op
// handlers. Runs must end without crash, hang or exit; what they print goes
// to /dev/null.
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"

namespace {

// The flags write into these fields through pointers, so an object of this type has to outlive the
// tree built on it.
struct Values {
  uint8_t verbose = 0;
  std::string workdir, name;
  uint16_t port = 0;
  bool flag = false;
};

utils::Error noop(cli::Command&, const cli::Args&) { return {}; }
utils::Error fails(cli::Command&, const cli::Args&) { return utils::Error("failed\n"); }

// Suggestions of awkward shapes: one with a description after a tab, one that is a bare tab with
// no text before it, and one with a line break inside. The directive follows the number of
// arguments and stays within 0 to 79, so 83 arguments give 3.
cli::Completion provider(cli::Command&, const cli::Args& args, std::string_view partial) {
  return {{std::string(partial) + "x\tdesc", "\t", "a\nb"}, static_cast<int>(args.size() % 80)};
}

std::unique_ptr<cli::Command> command(const char* use, cli::RunFunc run) {
  auto cmd = std::make_unique<cli::Command>();
  cmd->Use = use;
  cmd->Short = "short";
  cmd->RunE = run;
  return cmd;
}

std::unique_ptr<cli::Command> buildTree(Values& v) {
  auto root = command("tamrosk", cli::ShowHelp);
  root->Version = "4.0";
  root->PersistentFlags().Uint8(&v.verbose, "verbose", 0, 1, "verbose mode (0-3)");
  root->PersistentFlags().String(&v.workdir, "workdir", 0, ".", "work directory");
  (void)root->PersistentFlags().MarkDirNames("workdir");

  // Each command is set up in full before AddCommand, since the move leaves the local pointer
  // null.
  auto space = command("space", cli::ShowHelp);
  auto create = command("create <name>", noop);
  create->Aliases = {"new"};
  create->Args = cli::ExactArgs<1>;
  create->Flags().String(&v.name, "name", 'n', "default", "alias").valueCompletion = provider;
  create->Flags().Uint16(&v.port, "port", 'p', 22, "port");
  space->AddCommand(std::move(create));
  root->AddCommand(std::move(space));

  auto role = command("role", cli::ShowHelp);
  auto remove = command("remove <name>", fails);
  remove->Args = cli::MinimumNArgs<1>;
  remove->ValidArgsFunction = provider;
  role->AddCommand(std::move(remove));
  auto hidden = command("secret", noop);
  hidden->Hidden = true;
  role->AddCommand(std::move(hidden));
  auto raw = command("raw", noop);
  raw->DisableFlagParsing = true;
  raw->ValidArgsFunction = provider;
  role->AddCommand(std::move(raw));
  root->AddCommand(std::move(role));

  auto install = command("install [roles]", noop);
  install->ValidArgsFunction = provider;
  install->Flags().Bool(&v.flag, "generate-only", 'g', false, "only print");
  (void)install->Flags().MarkFileNames("generate-only", {"yml"});
  root->AddCommand(std::move(install));
  return root;
}

int gSavedErr = -1;
int gDevNull = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  unsetenv("BASH_COMP_DEBUG_FILE");
  // The real standard error has to be duplicated before anything is redirected, as each run puts
  // it back from this copy.
  gSavedErr = dup(2);
  gDevNull = open("/dev/null", O_WRONLY);
  // Sanitizer reports keep the real standard error while runs print to /dev/null.
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(gSavedErr)));
  // Standard output stays on /dev/null for the life of the process, while standard error is
  // switched around each run.
  dup2(gDevNull, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cli::Args words;
  std::string word;
  // A NUL ends a word even when the word is empty: the bytes "a", NUL, "b" give two words, and a
  // lone NUL gives two empty ones.
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  // The last word has no NUL after it and is added here; empty input adds none, so the run gets an
  // empty argument vector.
  if (size > 0) words.push_back(word);
  // Values and tree are made anew for every input, so no flag set by one run reaches the next.
  // Declared before root, values is also destroyed after it.
  Values values;
  auto root = buildTree(values);
  dup2(gDevNull, 2);
  (void)root->Execute(words);
  // Restored after each run so that the fuzzer's own messages between runs stay visible.
  dup2(gSavedErr, 2);
  return 0;
}
