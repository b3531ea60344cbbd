// The manual page rendered from the program's own command tree and texts.
#include "cmd/manual.h"

#include <gtest/gtest.h>

#include <string>

#include "cli/man.h"
#include "cmd/root.h"

namespace cmd {
namespace {

TEST(Manual, HostsGraphHasItsSectionSynopsisAndExample) {
  auto root = NewCommandRoot();
  const std::string page = cli::ManPage(*root, Manual("2026-12-17"));
  const size_t at = page.find(".SS \"tamrosk hosts graph\"\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(page.substr(at, page.find(".SS", at + 1) - at),
            ".SS \"tamrosk hosts graph\"\n"
            "дерево\nгрупп и\nхостов\n"
            ".PP\n\\fBUsage:\\fR\n.RS 4\n.nf\n\\fBtamrosk hosts graph\\fR [group] [flags]\n.fi\n.RE\n"
            ".PP\n\\fBAliases:\\fR \\fBgraph\\fR, \\fBtree\\fR\n");
  EXPECT_NE(page.find("\\fBtamrosk hosts graph\\fR [group] [flags]\n\\fBtamrosk hosts list\\fR"),
            std::string::npos);
  EXPECT_NE(page.find("\ntamrosk hosts graph app\n"), std::string::npos);
}

}  // namespace
}  // namespace cmd
