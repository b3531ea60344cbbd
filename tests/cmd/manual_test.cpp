// The manual page rendered from the program's own command tree and texts:
// what a command's section shows of its usage, aliases and flags.
#include "cmd/manual.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/man.h"
#include "cmd/root.h"

namespace cmd {
namespace {

// The section of one command: from its heading to the next one.
std::string section(const std::string& page, const std::string& command) {
  const std::string head = ".SS \"" + command + "\"\n";
  const size_t from = page.find(head);
  if (from == std::string::npos) return "";
  return page.substr(from, page.find(".SS ", from + head.size()) - from);
}

TEST(Manual, HostsGraphHasItsSectionSynopsisAndExample) {
  const std::string page = cli::ManPage(*NewCommandRoot(), Manual("2026-12-17"));
  EXPECT_EQ(section(page, "tamrosk hosts graph"),
            ".SS \"tamrosk hosts graph\"\n"
            "дерево\nгрупп и\nхостов\n"
            ".PP\n\\fBUsage:\\fR\n.RS 4\n.nf\n\\fBtamrosk hosts graph\\fR [group] [flags]\n.fi\n.RE\n"
            ".PP\n\\fBAliases:\\fR \\fBgraph\\fR, \\fBtree\\fR\n");
  EXPECT_NE(page.find("\\fBtamrosk hosts graph\\fR [group] [flags]\n\\fBtamrosk hosts import\\fR"),
            std::string::npos);
  EXPECT_NE(page.find("\ntamrosk hosts graph app\n"), std::string::npos);
}

TEST(Manual, RoleListShowsItsJsonFlag) {
  const std::string page = cli::ManPage(*NewCommandRoot(), Manual("2026-01-01"));
  EXPECT_EQ(
      section(page, "tamrosk role list"),
      ".SS \"tamrosk role list\"\nсписок\nролей в\nпространс\\c\nтве\n.PP\n\\fBUsage:\\fR\n.RS 4\n.nf\n"
      "\\fBtamrosk role list\\fR [flags]\n.fi\n.RE\n.PP\n\\fBAliases:\\fR \\fBlist\\fR, \\fBls\\fR\n.PP\n"
      "\\fBFlags:\\fR\n.TP\n\\fB\\-\\-json\\fR\nвывести\nсписок в\nформате JSON\n(массив\nимён "
      "одной\nстрокой)\n");
  EXPECT_NE(
      page.find(
          "For scripts, role list \\-\\-json prints the\nplay's role names as one JSON array on one line.\n"),
      std::string::npos);
}

}  // namespace
}  // namespace cmd
