// The `completion` command: one subcommand per shell, each printing the
// script the program carries with the program's name filled in.
#include "cli/completion.h"
#include "utils/console.h"

namespace cli {
namespace {

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  for (size_t at; (at = text.find(from, start)) != std::string_view::npos; start = at + from.size()) {
    out.append(text.substr(start, at - start));
    out.append(to);
  }
  out.append(text.substr(start));
  return out;
}

// The handler of the four script commands: the script of the shell the
// command is named after, with the program's name filled in.
utils::Error scriptRunE(Command& cmd, const Args&) {
  std::string_view shell = cmd.Name();
  std::string_view script = shell == "bash"   ? kBashScript
                            : shell == "zsh"  ? kZshScript
                            : shell == "fish" ? kFishScript
                                              : kPowershellScript;
  Flag* noDesc = cmd.Flags().Lookup("no-descriptions");
  bool plain = noDesc != nullptr && noDesc->kind == FlagKind::Bool && *std::get<bool*>(noDesc->target);
  utils::WriteStdout(CompletionScript(script, cmd.Root().Name(), plain));
  return {};
}

std::string bashLong(const std::string& p) {
  return "Generate the autocompletion script for the bash shell.\n\n"
         "This script depends on the 'bash-completion' package.\n"
         "If it is not installed already, you can install it via your OS's package manager.\n\n"
         "To load completions in your current shell session:\n\n"
         "\tsource <(" +
         p +
         " completion bash)\n\n"
         "To load completions for every new session, execute once:\n\n"
         "#### Linux:\n\n"
         "\t" +
         p + " completion bash > /etc/bash_completion.d/" + p +
         "\n\n"
         "#### macOS:\n\n"
         "\t" +
         p + " completion bash > $(brew --prefix)/etc/bash_completion.d/" + p +
         "\n\n"
         "You will need to start a new shell for this setup to take effect.\n";
}

std::string zshLong(const std::string& p) {
  return "Generate the autocompletion script for the zsh shell.\n\n"
         "If shell completion is not already enabled in your environment you will need\n"
         "to enable it.  You can execute the following once:\n\n"
         "\techo \"autoload -U compinit; compinit\" >> ~/.zshrc\n\n"
         "To load completions in your current shell session:\n\n"
         "\tsource <(" +
         p +
         " completion zsh)\n\n"
         "To load completions for every new session, execute once:\n\n"
         "#### Linux:\n\n"
         "\t" +
         p + " completion zsh > \"${fpath[1]}/_" + p +
         "\"\n\n"
         "#### macOS:\n\n"
         "\t" +
         p + " completion zsh > $(brew --prefix)/share/zsh/site-functions/_" + p +
         "\n\n"
         "You will need to start a new shell for this setup to take effect.\n";
}

std::string fishLong(const std::string& p) {
  return "Generate the autocompletion script for the fish shell.\n\n"
         "To load completions in your current shell session:\n\n"
         "\t" +
         p +
         " completion fish | source\n\n"
         "To load completions for every new session, execute once:\n\n"
         "\t" +
         p + " completion fish > ~/.config/fish/completions/" + p +
         ".fish\n\n"
         "You will need to start a new shell for this setup to take effect.\n";
}

std::string powershellLong(const std::string& p) {
  return "Generate the autocompletion script for powershell.\n\n"
         "To load completions in your current shell session:\n\n"
         "\t" +
         p +
         " completion powershell | Out-String | Invoke-Expression\n\n"
         "To load completions for every new session, add the output of the above command\n"
         "to your powershell profile.\n";
}

std::unique_ptr<Command> scriptCommand(const std::string& shell, std::string longText) {
  auto cmd = std::make_unique<Command>();
  cmd->Use = shell;
  cmd->Short = "Generate the autocompletion script for " + shell;
  cmd->Long = std::move(longText);
  cmd->Args = NoArgs;
  cmd->ValidArgsFunction = NoFileCompletions;
  cmd->RunE = scriptRunE;
  cmd->Flags().Bool(cmd->OwnedBool(), "no-descriptions", 0, false, "disable completion descriptions");
  return cmd;
}

}  // namespace

std::string CompletionScript(std::string_view script, std::string_view prog, bool noDescriptions) {
  std::string text = replaceAll(script, "__PROG__", prog);
  std::string_view request = noDescriptions ? "__completeNoDesc" : "__complete";
  return replaceAll(text, "__COMPLETE_CMD__", request);
}

void AddCompletionCommand(Command& root) {
  if (root.Commands().empty()) return;
  for (const auto& child : root.Commands()) {
    if (child->Name() == "completion" || child->HasAlias("completion")) return;
  }
  std::string prog(root.Name());
  auto completion = std::make_unique<Command>();
  completion->Use = "completion";
  completion->Short = "Generate the autocompletion script for the specified shell";
  completion->Long = "Generate the autocompletion script for " + prog +
                     " for the specified shell.\nSee each sub-command's help for details on how to use the "
                     "generated script.\n";
  completion->Args = NoArgs;
  completion->ValidArgsFunction = NoFileCompletions;
  auto bash = scriptCommand("bash", bashLong(prog));
  bash->DisableFlagsInUseLine = true;
  completion->AddCommand(std::move(bash));
  completion->AddCommand(scriptCommand("zsh", zshLong(prog)));
  completion->AddCommand(scriptCommand("fish", fishLong(prog)));
  completion->AddCommand(scriptCommand("powershell", powershellLong(prog)));
  root.AddCommand(std::move(completion));
}

}  // namespace cli
