// The completion scripts as the program prints them: the templates with the
// program name and the request command filled in, byte for byte, and text
// checks of the PowerShell script, which no test here can run.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/run.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunTamrosk;

struct Shell {
  std::string name;
  std::string file;      // below resources/completion
  std::string evalWord;  // the shell's word for running a text as code
};

const std::vector<Shell> kShells = {
    {"bash", "bash.sh", "eval"},
    {"zsh", "zsh.zsh", "eval"},
    {"fish", "fish.fish", "eval"},
    {"powershell", "powershell.ps1", "Invoke-Expression"},
};

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
  return text;
}

std::string templateOf(const Shell& shell) {
  return ReadFile(std::string(TAMROSK_SOURCE_DIR) + "/resources/completion/" + shell.file);
}

std::string rendered(const Shell& shell, const std::string& request) {
  return replaceAll(replaceAll(templateOf(shell), "__PROG__", "tamrosk"), "__COMPLETE_CMD__", request);
}

// The lines of a script that are not comments.
std::vector<std::string> codeLines(const std::string& script) {
  std::vector<std::string> lines;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);) {
    size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos && line[start] != '#') lines.push_back(line);
  }
  return lines;
}

TEST(CompletionScripts, PrintedAsTheTemplateWithNameAndRequestFilledIn) {
  for (const Shell& shell : kShells) {
    auto withDescriptions = RunTamrosk({"completion", shell.name});
    EXPECT_EQ(withDescriptions.status, 0) << shell.name;
    EXPECT_EQ(withDescriptions.err, "") << shell.name;
    EXPECT_EQ(withDescriptions.out, rendered(shell, "__complete")) << shell.name;

    auto withoutDescriptions = RunTamrosk({"completion", shell.name, "--no-descriptions"});
    EXPECT_EQ(withoutDescriptions.status, 0) << shell.name;
    EXPECT_EQ(withoutDescriptions.out, rendered(shell, "__completeNoDesc")) << shell.name;
  }
}

TEST(CompletionScripts, TemplatesUseThePlaceholdersAndNeverEvaluate) {
  for (const Shell& shell : kShells) {
    std::string text = templateOf(shell);
    EXPECT_NE(text.find("__PROG__ __COMPLETE_CMD__"), std::string::npos) << shell.name;
    EXPECT_EQ(text.find("tamrosk"), std::string::npos) << shell.name << ": the name is a placeholder";
    for (const std::string& line : codeLines(text)) {
      EXPECT_EQ(line.find(shell.evalWord), std::string::npos) << shell.name << ": " << line;
    }
  }
}

TEST(CompletionScripts, ZshScriptCanBeInstalledAsFunctionFile) {
  auto run = RunTamrosk({"completion", "zsh"});
  EXPECT_EQ(run.out.substr(0, run.out.find('\n', run.out.find('\n') + 1) + 1),
            "#compdef tamrosk\ncompdef _tamrosk tamrosk\n");
}

// PowerShell cannot be installed on the test machines; these checks pin the
// parts of its script that the request protocol fixes.
TEST(CompletionScripts, PowershellScriptFollowsTheProtocol) {
  const std::string script = RunTamrosk({"completion", "powershell"}).out;
  const std::vector<std::string> expected = {
      // registered for the program's name, as a native command
      "Register-ArgumentCompleter -CommandName 'tamrosk' -ScriptBlock $tamroskCompleterBlock -Native\n",
      // the program as named on the line, the request command, the words
      "$Program = $Words[0]\n",
      "$Arguments = @($Words | Select-Object -Skip 1) + @($Current)\n",
      "$Out = @(& $Program __complete @Arguments 2>$null)\n",
      // an empty last word when the cursor follows a space
      "if ($null -eq $Current) {\n        $Current = ''\n",
      // the last ":<number>" line is the directive; a failing program is an error
      "if (\"$($Out[$i])\" -match '^:(\\d+)$') {\n",
      "$Status = $LASTEXITCODE\n",
      "if ($Status -ne 0) {\n",
      "        $Directive = 1\n",
      // the directive bits
      "if ($Directive -band 1) {\n        return & $Nothing\n",
      "if ($Directive -band 4) {\n            return & $Nothing\n",
      "if ($Directive -band 24) {\n",
      "if (($Directive -band 16) -and $Names.Count -eq 1) {\n",
      "$_.PSIsContainer -or (($Directive -band 8) -and $Names -contains $_.Extension.TrimStart('.'))\n",
      "if (-not ($Directive -band 32)) {\n",
      // prefix filter, descriptions as tool tips, literal quoting
      "if ($Names[$i].StartsWith($Word, [System.StringComparison]::Ordinal)) {\n",
      "$tip = if ($Description) { $Description } else { $Name }\n",
      // a pattern ("web,d"): PowerShell replaces its last token only, so the
      // text before it is taken off the front of each result, never doubled
      "$Token = \"$WordToComplete\"\n"
      "    if ($Token.Length -lt $Current.Length -and $Current.EndsWith($Token, "
      "[System.StringComparison]::Ordinal)) {\n        $Kept = $Current.Substring(0, $Current.Length - "
      "$Token.Length)\n",
      "$text = $Flag + $r.Name\n        if ($Kept -and $text.StartsWith($Kept, "
      "[System.StringComparison]::Ordinal)) "
      "{\n            $text = $text.Substring($Kept.Length)\n        }\n        tamrosk_result $text "
      "$r.Description\n",
      "return \"'\" + ($Text -replace \"(['\\u2018\\u2019\\u201a\\u201b])\", '$1$1') + \"'\"\n",
      // the trace file
      "Add-Content -LiteralPath $env:BASH_COMP_DEBUG_FILE -Value $line\n",
  };
  for (const std::string& piece : expected) {
    EXPECT_NE(script.find(piece), std::string::npos) << piece;
  }
  EXPECT_NE(RunTamrosk({"completion", "powershell", "--no-descriptions"})
                .out.find("$Out = @(& $Program __completeNoDesc @Arguments 2>$null)\n"),
            std::string::npos);
}

}  // namespace
