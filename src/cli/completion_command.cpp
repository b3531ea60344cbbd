// The `completion` command: one subcommand per shell, each printing the
// script the program carries with the program's name filled in.
#include "cli/completion.h"
#include "utils/console.h"

namespace cli {
namespace {

// Matches are found left to right and never overlap, and the search resumes after each match in
// the source text, so inserted text is not searched again. With "a__PROG__b" and "x", the match is
// at 1, "a" and "x" are appended, start becomes 1 + 8 = 9 and the tail "b" follows. from must not
// be empty: start would never advance and the loop would not end.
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
  // The command's name picks the script, and any name other than the first three falls through to
  // PowerShell. A further shell therefore needs its own branch here as well as a subcommand.
  std::string_view shell = cmd.Name();
  std::string_view script = shell == "bash"   ? kBashScript
                            : shell == "zsh"  ? kZshScript
                            : shell == "fish" ? kFishScript
                                              : kPowershellScript;
  // The null and kind checks come before std::get, which throws when the variant holds another
  // pointer type. Without a boolean flag of this name the script keeps descriptions.
  Flag* noDesc = cmd.Flags().Lookup("no-descriptions");
  bool plain = noDesc != nullptr && noDesc->kind == FlagKind::Bool && *std::get<bool*>(noDesc->target);
  utils::WriteStdout(CompletionScript(script, cmd.Root().Name(), plain));
  return {};
}

// The long descriptions say what holds on Debian, where the program is
// packaged: a sourced script needs nothing but its shell, and the package
// puts the files where each shell finds them by itself.
std::string bashLong(const std::string& p) {
  // In these texts a leading tab marks a command to type: the manual page shows such lines as they
  // stand and fills the others into paragraphs, so the tabs have to stay.
  return "Generate the autocompletion script for the bash shell.\n\n"
         "Sourced, the script needs nothing but bash. To load completions in your current shell session:\n\n"
         "\tsource <(" +
         p +
         " completion bash)\n\n"
         "To load completions for every new session, add that line to ~/.bashrc.\n\n"
         "With the bash-completion package, loaded by every login shell and by Debian's default ~/.bashrc,\n"
         "bash also finds the script as a file at the first TAB after " +
         p + ": the Debian package\nof " + p + " installs it as /usr/share/bash-completion/completions/" + p +
         " and recommends\nbash-completion, and a user can save it once:\n\n"
         "\tmkdir -p ~/.local/share/bash-completion/completions\n"
         "\t" +
         p + " completion bash > ~/.local/share/bash-completion/completions/" + p +
         "\n\n"
         "You will need to start a new shell for this setup to take effect.\n";
}

// The script file is named "_" plus the program's name because compinit picks up files with that
// prefix. For the same reason the sourcing line has to come after compinit in ~/.zshrc.
std::string zshLong(const std::string& p) {
  return "Generate the autocompletion script for the zsh shell.\n\n"
         "The script needs the completion system of zsh. If it is not enabled yet, execute once:\n\n"
         "\techo \"autoload -U compinit; compinit\" >> ~/.zshrc\n\n"
         "To load completions in your current shell session:\n\n"
         "\tsource <(" +
         p +
         " completion zsh)\n\n"
         "To load completions for every new session, add that line to ~/.zshrc after compinit.\n"
         "The Debian package of " +
         p + " installs the script as /usr/share/zsh/vendor-completions/_" + p +
         ",\n"
         "where compinit finds it with no step at all.\n\n"
         "You will need to start a new shell for this setup to take effect.\n";
}

// Fish loads completions by command name, so the saved file must be called after the program, with
// ".fish" appended.
std::string fishLong(const std::string& p) {
  return "Generate the autocompletion script for the fish shell.\n\n"
         "To load completions in your current shell session:\n\n"
         "\t" +
         p +
         " completion fish | source\n\n"
         "To load completions for every new session, execute once:\n\n"
         "\tmkdir -p ~/.config/fish/completions\n"
         "\t" +
         p + " completion fish > ~/.config/fish/completions/" + p +
         ".fish\n\n"
         "The Debian package of " +
         p + " installs the script as /usr/share/fish/vendor_completions.d/" + p +
         ".fish,\n"
         "where fish finds it with no step at all.\n\n"
         "You will need to start a new shell for this setup to take effect.\n";
}

// Out-String joins the printed lines into one string, since Invoke-Expression would otherwise
// receive them one at a time.
std::string powershellLong(const std::string& p) {
  return "Generate the autocompletion script for powershell.\n\n"
         "To load completions in your current shell session:\n\n"
         "\t" +
         p +
         " completion powershell | Out-String | Invoke-Expression\n\n"
         "To load completions for every new session, add the output of the above command\n"
         "to your powershell profile.\n";
}

// The shell name given here is what scriptRunE later compares to choose the script, so the two
// must stay in step.
std::unique_ptr<Command> scriptCommand(const std::string& shell, std::string longText) {
  auto cmd = std::make_unique<Command>();
  cmd->Use = shell;
  cmd->Short = "Generate the autocompletion script for " + shell;
  cmd->Long = std::move(longText);
  cmd->Args = NoArgs;
  cmd->ValidArgsFunction = NoFileCompletions;
  cmd->RunE = scriptRunE;
  // The flag keeps this pointer after the function returns, so a local variable could not serve as
  // its target.
  cmd->Flags().Bool(cmd->OwnedBool(), "no-descriptions", 0, false, "disable completion descriptions");
  return cmd;
}

}  // namespace

// Two passes, the second over the result of the first. For the program "tool" without
// descriptions, "__PROG__ __COMPLETE_CMD__" becomes "tool __COMPLETE_CMD__" and then "tool
// __completeNoDesc".
std::string CompletionScript(std::string_view script, std::string_view prog, bool noDescriptions) {
  std::string text = replaceAll(script, "__PROG__", prog);
  std::string_view request = noDescriptions ? "__completeNoDesc" : "__complete";
  return replaceAll(text, "__COMPLETE_CMD__", request);
}

void AddCompletionCommand(Command& root) {
  // Call this after the program's own commands are added, since a root that is still empty gets
  // nothing.
  if (root.Commands().empty()) return;
  for (const auto& child : root.Commands()) {
    if (child->Name() == "completion" || child->HasAlias("completion")) return;
  }
  // The help texts are built with the name root has now, while scriptRunE asks for it again when
  // it runs. The name must be set before this call for the two to agree.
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
  // UseLine() then stops before adding "[flags]", so the bash usage line ends at the command path.
  // The flag itself is still defined.
  bash->DisableFlagsInUseLine = true;
  completion->AddCommand(std::move(bash));
  completion->AddCommand(scriptCommand("zsh", zshLong(prog)));
  completion->AddCommand(scriptCommand("fish", fishLong(prog)));
  completion->AddCommand(scriptCommand("powershell", powershellLong(prog)));
  root.AddCommand(std::move(completion));
}

}  // namespace cli
