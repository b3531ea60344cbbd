/*
 * Runs command lines against a small command tree and records what its handlers and completion
 * provider were given. SetUp clears the record, Run builds a new tree, executes the words with
 * stdout and stderr redirected to temporary files, and returns the captured text with the error.
 * Tests then read the record through Recorded. It is cleared per test and not per Run, so a second
 * Run in one test still sees what the first left.
 */
#include "cli_fixture.h"

#include <unistd.h>

#include <cstdio>

namespace cli_test {
namespace {

// Global because the handlers are plain functions that receive no fixture.
Seen gSeen;

utils::Error recordRunE(cli::Command& cmd, const cli::Args& args) {
  gSeen.ran = cmd.CommandPath();
  gSeen.args = args;
  return {};
}

// Leaves gSeen untouched, so a failing command does not show up in ran.
utils::Error failingRunE(cli::Command&, const cli::Args&) { return utils::Error("handler failed\n"); }

utils::Error oneArgCheck(cli::Command&, const cli::Args& args) {
  if (args.size() != 1) return utils::Error("должен быть указан один аргумент");
  return {};
}

// Points at the running fixture's workdir_, which lets fakeProvider record the value --workdir has
// at the moment it is called.
std::string* gWorkdir = nullptr;

cli::Completion fakeProvider(cli::Command&, const cli::Args& args, std::string_view partial) {
  gSeen.providerCalls++;
  gSeen.providerArgs = args;
  gSeen.providerPartial = std::string(partial);
  gSeen.providerWorkdir = gWorkdir != nullptr ? *gWorkdir : "";
  // The candidates differ in shape: a bare word, text after a tab, blanks around the word, and a
  // line feed in the text after the tab.
  return {{"alpha", "beta\tsecond role", "  gamma\t\t", "delta\tline one\nline two"}, cli::kDirectiveDefault};
}

std::unique_ptr<cli::Command> command(std::string use, std::string shortText, cli::RunFunc run) {
  auto cmd = std::make_unique<cli::Command>();
  cmd->Use = std::move(use);
  cmd->Short = std::move(shortText);
  cmd->RunE = run;
  return cmd;
}

std::string readAll(FILE* f) {
  std::string text;
  // The redirected descriptor shares its file offset with f, so after the writes the offset stands
  // at the end and reading must go back first.
  std::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

}  // namespace

Seen& Recorded() { return gSeen; }

void CliTest::SetUp() {
  gSeen = Seen();
  gWorkdir = &workdir_;
}

// workdir_ goes away with the fixture, and the pointer must not outlive it.
void CliTest::TearDown() { gWorkdir = nullptr; }

void CliTest::BuildTree() {
  // The root and the group commands run ShowHelp instead of recordRunE, so they do not set ran.
  root_ = command("tamrosk", "Ansible Playbook Vantrel Control", cli::ShowHelp);
  root_->Version = "4.0";
  root_->PersistentFlags().Uint8(&verbose_, "verbose", 0, 1, "verbose mode (0-3)");
  root_->PersistentFlags().String(&workdir_, "workdir", 0, ".", "рабочая директория");
  EXPECT_FALSE(root_->PersistentFlags().MarkDirNames("workdir"));

  auto space = command("space", "работа с пространствами", cli::ShowHelp);
  auto create = command("create <name>", "создать пространство", recordRunE);
  create->Aliases = {"new"};
  create->Args = oneArgCheck;
  create->Flags().String(&name_, "name", 0, "default", "псевдоним сервера");
  create->Flags().String(&host_, "host", 0, "127.0.0.1", "SSH адрес");
  create->Flags().Uint16(&port_, "port", 0, 22, "SSH порт");
  create->Flags().String(&user_, "user", 0, "root", "SSH пользователь");
  // The parent takes ownership and the local pointer is null afterwards, so flags, aliases and
  // checks must be set before this call.
  space->AddCommand(std::move(create));
  root_->AddCommand(std::move(space));

  auto role = command("role", "работа с ролями в пространстве", cli::ShowHelp);
  auto roleCreate = command("create <name>", "создать роль", recordRunE);
  roleCreate->Args = cli::ExactArgs<1>;
  role->AddCommand(std::move(roleCreate));
  // The handler fails whenever it runs, while completion works through fakeProvider, so this one
  // command serves tests of both.
  auto roleRemove = command("remove <name>", "удалить роль", failingRunE);
  roleRemove->Args = cli::MinimumNArgs<1>;
  roleRemove->ValidArgsFunction = fakeProvider;
  role->AddCommand(std::move(roleRemove));
  role->AddCommand(command("list", "список ролей", recordRunE));
  root_->AddCommand(std::move(role));

  auto install =
      command("install [role1, role2, ...]", "применить настройки пространства к серверу", recordRunE);
  // Shared with "role remove": providerCalls adds up the calls made for both commands.
  install->ValidArgsFunction = fakeProvider;
  install->Flags().Uint8(&ansibleVerbose_, "ansible-verbose", 0, 0, "ansible verbose mode (0-3)");
  install->Flags().String(&ansibleBin_, "ansible-bin", 0, "/usr/bin/ansible-playbook",
                          "путь к ansible-playbook");
  EXPECT_FALSE(install->Flags().MarkFileNames("ansible-bin", {}));
  install->Flags().Bool(&generateOnly_, "generate-only", 0, false, "только показать команду");
  install->Flags().Bool(&tag_, "tag", 't', false, "метка");
  install->Flags().String(&limit_, "limit", 'l', "", "ограничение");
  install->Flags().String(&playbook_, "playbook", 0, "", "плейбук");
  EXPECT_FALSE(install->Flags().MarkFileNames("playbook", {"yml", "yaml"}));
  root_->AddCommand(std::move(install));

  auto hosts = command("hosts", "работа с хостами", cli::ShowHelp);
  // "role" has a "list" too; ran holds the command path, which tells them apart.
  hosts->AddCommand(command("list", "список хостов", recordRunE));
  root_->AddCommand(std::move(hosts));
}

RunOutput CliTest::Run(const cli::Args& words) {
  BuildTree();
  RunOutput result;
  utils::Error err;
  // The lambda stores the error in err by reference, since Capture hands back only the two texts.
  Capture([&] { err = root_->Execute(words); }, &result.out, &result.err);
  result.failed = static_cast<bool>(err);
  result.message = err.message();
  return result;
}

void CaptureImpl(void (*fn)(void*), void* ctx, std::string* out, std::string* err) {
  FILE* outFile = std::tmpfile();
  FILE* errFile = std::tmpfile();
  // ASSERT_TRUE returns from the function on failure, which requires a void return type; fn is not
  // run then, and out and err keep their values.
  ASSERT_TRUE(outFile != nullptr && errFile != nullptr);
  // Text still buffered from before the capture has to reach the real streams now, or it would
  // land in the temporary files.
  std::fflush(stdout);
  std::fflush(stderr);
  // These duplicates keep the real streams open while descriptors 1 and 2 point at the files. The
  // swap is made on descriptors, so direct writes that bypass stdio are caught as well.
  int savedOut = ::dup(1);
  int savedErr = ::dup(2);
  ::dup2(fileno(outFile), 1);
  ::dup2(fileno(errFile), 2);
  fn(ctx);
  ::dup2(savedOut, 1);
  ::dup2(savedErr, 2);
  ::close(savedOut);
  ::close(savedErr);
  *out = readAll(outFile);
  *err = readAll(errFile);
  // Closing a file from tmpfile also deletes it, so its text has to be read before this.
  std::fclose(outFile);
  std::fclose(errFile);
}

}  // namespace cli_test
