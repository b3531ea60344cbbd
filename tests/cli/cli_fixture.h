// A small command tree shaped like tamrosk's, and a way to run it in-process
// with standard output and standard error captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"

namespace cli_test {

// What one run printed and returned.
struct RunOutput {
  std::string out;
  std::string err;
  bool failed = false;
  std::string message;  // the returned error's message
};

// What the tree's handlers and provider saw.
struct Seen {
  std::string ran;  // command path of the handler that ran
  cli::Args args;   // its positional arguments
  int providerCalls = 0;
  cli::Args providerArgs;
  std::string providerPartial;
  std::string providerWorkdir;  // --workdir as the provider saw it
};

// The tree:
//   tamrosk (--verbose uint8 1, --workdir string "." marked for directories)
//     space (group) > create <name> (alias new; --name --host --port --user)
//     role (group)  > create <name> (exactly 1), remove (provider), list (no check)
//     install [role1, role2, ...] (provider; --ansible-verbose uint8,
//       --ansible-bin string with a file mark, --generate-only bool, -t/--tag bool,
//       -l/--limit string, --playbook string with extensions yml and yaml)
//     hosts (group) > list
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds a fresh tree (earlier runs leave flags set) and runs words on it.
  RunOutput Run(const cli::Args& words);

  std::unique_ptr<cli::Command> root_;
  uint8_t verbose_ = 0;
  std::string workdir_;
  std::string name_, host_, user_, ansibleBin_, limit_, playbook_;
  uint16_t port_ = 0;
  uint8_t ansibleVerbose_ = 0;
  bool generateOnly_ = false;
  bool tag_ = false;
  void BuildTree();
};

// The handlers and the provider write here; reset by SetUp.
Seen& Recorded();

// Runs fn with file descriptors 1 and 2 redirected to temporary files and
// returns what was written to each.
template <typename Fn>
void Capture(Fn fn, std::string* out, std::string* err);
void CaptureImpl(void (*fn)(void*), void* ctx, std::string* out, std::string* err);
template <typename Fn>
void Capture(Fn fn, std::string* out, std::string* err) {
  CaptureImpl([](void* ctx) { (*static_cast<Fn*>(ctx))(); }, &fn, out, err);
}

}  // namespace cli_test
