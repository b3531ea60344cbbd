// The manual page derived from a command tree: its sections and what the
// tree puts in them, roff escaping, and input lines kept short.
#include "cli/man.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

utils::Error noop(cli::Command&, const cli::Args&) { return {}; }

// prog (--verbose, --dir) > grp (group) > do <thing> (alias d; --count,
// -f/--force, hidden --secret), and a hidden command that must not show.
class ManTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::make_unique<cli::Command>();
    root_->Use = "prog";
    root_->Short = "Does things";
    root_->Version = "1.2";
    root_->RunE = cli::ShowHelp;
    root_->PersistentFlags().Uint8(&verbose_, "verbose", 0, 1, "verbose mode (0-3)");
    root_->PersistentFlags().String(&dir_, "dir", 0, ".", "рабочая директория");
    auto grp = std::make_unique<cli::Command>();
    grp->Use = "grp";
    grp->Short = "a group";
    grp->RunE = cli::ShowHelp;
    auto leaf = std::make_unique<cli::Command>();
    leaf->Use = "do <thing>";
    leaf->Aliases = {"d"};
    leaf->Short = "do a thing";
    leaf->Long = "Does a thing.\nReally.\n\nType:\n\n\tprog grp do x > out\n";
    leaf->RunE = noop;
    leaf->Flags().Uint16(&count_, "count", 0, 0, "how many");
    leaf->Flags().Bool(&force_, "force", 'f', false, "no questions");
    leaf->Flags().String(&secret_, "secret", 0, "", "never shown").hidden = true;
    grp->AddCommand(std::move(leaf));
    root_->AddCommand(std::move(grp));
    auto hidden = std::make_unique<cli::Command>();
    hidden->Use = "secret";
    hidden->Hidden = true;
    hidden->RunE = noop;
    root_->AddCommand(std::move(hidden));
  }

  std::string page() {
    cli::ManualText text;
    text.date = "2026-01-02";
    text.description = {"prog does things.", "More."};
    text.files = {{"conf.yml", "The settings."}};
    text.exitStatus = {{"0", "Success."}, {"1", "Failure."}};
    text.examples = {"prog grp do --count 2 x"};
    text.seeAlso = {"other(1)", "conf(5)"};
    return cli::ManPage(*root_, text);
  }

  std::unique_ptr<cli::Command> root_;
  uint8_t verbose_ = 0;
  uint16_t count_ = 0;
  bool force_ = false;
  std::string dir_, secret_;
};

// The text from the line `from` up to the next heading, or to the end.
std::string part(const std::string& page, const std::string& from) {
  size_t start = page.find(from + "\n");
  if (start == std::string::npos) return "(no " + from + ")";
  size_t end = start + from.size() + 1;
  auto heading = [&](size_t at) {
    return page.compare(at, 3, ".SH") == 0 || page.compare(at, 3, ".SS") == 0;
  };
  while (end < page.size() && !heading(end)) end = page.find('\n', end) + 1;
  return page.substr(start, end - start);
}

TEST_F(ManTest, HeaderNameSynopsisAndDescription) {
  std::string want =
      ".\\\" -*- coding: UTF-8 -*-\n"
      ".\\\" The manual of prog, generated from its command tree:\n"
      ".\\\" change the declarations, not this file.\n"
      ".TH PROG 1 2026-01-02 \"prog 1.2\" \"User Commands\"\n"
      ".nh\n"
      ".ad l\n"
      ".SH NAME\n"
      "prog \\- Does things\n"
      ".SH SYNOPSIS\n"
      ".nf\n"
      "\\fBprog\\fR [flags]\n"
      "\\fBprog completion bash\\fR\n"
      "\\fBprog completion fish\\fR [flags]\n"
      "\\fBprog completion powershell\\fR [flags]\n"
      "\\fBprog completion zsh\\fR [flags]\n"
      "\\fBprog grp do\\fR <thing> [flags]\n"
      "\\fBprog help\\fR [command] [flags]\n"
      ".fi\n"
      ".SH DESCRIPTION\n"
      "prog does things.\n"
      ".PP\n"
      "More.\n";
  EXPECT_EQ(page().substr(0, page().find(".SH COMMANDS")), want);
}

TEST_F(ManTest, OneSectionPerListedCommandInHelpOrder) {
  std::istringstream in(page());
  std::vector<std::string> headings;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(".SS")) headings.push_back(line);
  }
  std::vector<std::string> want = {
      ".SS \"prog\"",
      ".SS \"prog completion\"",
      ".SS \"prog completion bash\"",
      ".SS \"prog completion fish\"",
      ".SS \"prog completion powershell\"",
      ".SS \"prog completion zsh\"",
      ".SS \"prog grp\"",
      ".SS \"prog grp do\"",
      ".SS \"prog help\"",
  };
  EXPECT_EQ(headings, want);
}

TEST_F(ManTest, CommandSections) {
  std::string p = page();
  EXPECT_EQ(part(p, ".SS \"prog grp\""),
            ".SS \"prog grp\"\n"
            "a group\n"
            ".PP\n"
            "\\fBUsage:\\fR\n"
            ".RS 4\n.nf\n"
            "\\fBprog grp\\fR [flags]\n"
            "\\fBprog grp\\fR [command]\n"
            ".fi\n.RE\n"
            ".PP\n"
            "\\fBCommands:\\fR\n"
            ".TP\n\\fBdo\\fR\ndo a thing\n");
  // Paragraphs of the long description, a tab-indented line shown as it
  // is; aliases; own flags sorted, the hidden one left out.
  EXPECT_EQ(part(p, ".SS \"prog grp do\""),
            ".SS \"prog grp do\"\n"
            "Does a thing.\nReally.\n"
            ".PP\n"
            "Type:\n"
            ".PP\n"
            ".RS 4\n.nf\nprog grp do x > out\n.fi\n.RE\n"
            ".PP\n"
            "\\fBUsage:\\fR\n"
            ".RS 4\n.nf\n\\fBprog grp do\\fR <thing> [flags]\n.fi\n.RE\n"
            ".PP\n"
            "\\fBAliases:\\fR \\fBdo\\fR, \\fBd\\fR\n"
            ".PP\n"
            "\\fBFlags:\\fR\n"
            ".TP\n\\fB\\-\\-count\\fR \\fIuint16\\fR\nhow many\n"
            ".TP\n\\fB\\-f\\fR, \\fB\\-\\-force\\fR\nno questions\n");
  // The root's own flags: only the version flag; its persistent flags and
  // the help flag are global.
  std::string root = part(p, ".SS \"prog\"");
  EXPECT_EQ(root.substr(root.find("\\fBFlags:\\fR")),
            "\\fBFlags:\\fR\n.TP\n\\fB\\-v\\fR, \\fB\\-\\-version\\fR\nversion for prog\n");
}

TEST_F(ManTest, GlobalFlagsAndTheProgramsOwnSections) {
  std::string p = page();
  EXPECT_EQ(p.substr(p.find(".SH \"GLOBAL FLAGS\"")),
            ".SH \"GLOBAL FLAGS\"\n"
            "Every command takes these flags.\n"
            ".TP\n\\fB\\-\\-dir\\fR \\fIstring\\fR\n"
            "рабочая\nдиректори\\c\nя (default \".\")\n"
            ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nhelp for the command\n"
            ".TP\n\\fB\\-\\-verbose\\fR \\fIuint8\\fR\nverbose mode (0\\-3) (default 1)\n"
            ".SH FILES\n"
            ".TP\n\\fIconf.yml\\fR\nThe settings.\n"
            ".SH \"EXIT STATUS\"\n"
            ".TP\n\\fB0\\fR\nSuccess.\n"
            ".TP\n\\fB1\\fR\nFailure.\n"
            ".SH EXAMPLES\n"
            ".RS 4\n.nf\nprog grp do \\-\\-count 2 x\n.fi\n.RE\n"
            ".SH \"SEE ALSO\"\n"
            ".BR other (1),\n"
            ".BR conf (5)\n");
}

// Roff escaping and line cutting, seen in the DESCRIPTION paragraphs.
TEST_F(ManTest, TextIsEscapedAndCutIntoShortLines) {
  std::string longWord(40, 'x');
  const struct {
    std::string text;
    std::string want;
  } cases[] = {
      {"--flag a-b", "\\-\\-flag a\\-b\n"},
      {"C:\\dir", "C:\\edir\n"},
      {".starts with a dot", "\\&.starts with a dot\n"},
      {"'starts with a quote", "\\&'starts with a quote\n"},
      {"tab\there\x01", "tab here \n"},
      {"bad \xff byte \xd0", "bad ? byte ?\n"},
      {"сервер-1", "сервер\\-1\n"},
      // Cut at the last space that keeps a line within 77 columns.
      {longWord + " " + longWord, longWord + "\n" + longWord + "\n"},
      // A line that would start with a dot after a cut is guarded too.
      {longWord + " " + std::string(36, 'y') + " .x", longWord + " " + std::string(36, 'y') + "\n\\&.x\n"},
      // A word too long for a line is cut inside and joined again by \c.
      {longWord + longWord + " " + longWord,
       longWord + longWord.substr(0, 37) + "\\c\n" + "xxx " + longWord + "\n"},
      // Characters outside ASCII count as the escapes checkers see.
      {"ЖЖЖЖЖЖЖЖЖЖ ЖЖЖЖЖЖЖЖЖЖ", "ЖЖЖЖЖЖЖЖЖ\\c\nЖ\nЖЖЖЖЖЖЖЖЖ\\c\nЖ\n"},
  };
  for (const auto& c : cases) {
    cli::ManualText text;
    text.date = "2026-01-02";
    text.description = {c.text};
    std::string p = cli::ManPage(*root_, text);
    size_t start = p.find(".SH DESCRIPTION\n") + 16;
    EXPECT_EQ(p.substr(start, p.find(".SH COMMANDS") - start), c.want) << c.text;
  }
}

}  // namespace
