/*
 * Builds the command tree and runs the process's command line through it. NewCommandRoot binds the
 * global flags to the variables here and attaches the command groups; handlers in other files read
 * the values through VerboseFlag and WorkdirFlag, which give the defaults until the parser has
 * run.
 */
#include "cmd/root.h"

#include <cstdlib>
#include <memory>

#include "cli/command.h"
#include "cmd/utils.h"
#include "utils/console.h"

namespace cmd {
namespace {

// The global flags' variables; only the parser writes them.
utils::LogVerbose verbose = 1;
std::string workdir = ".";

}  // namespace

std::unique_ptr<cli::Command> NewCommandRoot() {
  auto root = std::make_unique<cli::Command>();
  root->Use = "tamrosk";
  root->Short = "Ansible Playbook Vantrel Control";
  root->Version = "4.0";
  root->RunE = cli::ShowHelp;
  root->PersistentFlags().Uint8(&verbose, "verbose", 0, 1, "verbose mode (0-3)");
  root->PersistentFlags().String(&workdir, "workdir", 0, ".", "рабочая директория");
  if (utils::Error err = root->PersistentFlags().MarkDirNames("workdir")) {
    utils::WriteStdout(err.message() + "\n");
    std::exit(1);
  }
  root->AddCommand(NewCommandSpace());
  root->AddCommand(NewCommandRole());
  root->AddCommand(NewCommandInstall());
  root->AddCommand(NewCommandHosts());
  return root;
}

utils::LogVerbose VerboseFlag() { return verbose; }
const std::string& WorkdirFlag() { return workdir; }

void Execute(int argc, char** argv) {
  auto root = NewCommandRoot();
  // Leaves out the program name: argc 3 gives two words. With argc 0 nothing is skipped, so the
  // range is empty instead of running backwards.
  cli::Args words(argv + (argc > 0 ? 1 : 0), argv + argc);
  utils::Error err = root->Execute(words);
  if (err) {
    utils::WriteStdout(err.message() + "\n");
    std::exit(1);
  }
}

}  // namespace cmd
