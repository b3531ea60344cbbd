// A host's four fields as the record and the judge of edits read them from
// its definitions in hosts.yml: each of the older and newer connection
// names resolved on its own over the definitions, a non-null older value
// winning (a null older user too, as no user).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "types/host_record.h"
#include "yaml/reader.h"

namespace types {
namespace {

struct Case {
  std::string definitions;  // a YAML list of the host's definitions, in order
  THostProps want;
};

TEST(HostFieldsReader, EachNameResolvedOnItsOwnTheOlderWinning) {
  const std::vector<Case> cases = {
      {"- {ansible_host: a, ansible_port: 1, ansible_user: u}\n", {"a", 1, "u", "", 0}},
      // An older name in an earlier definition still beats a later newer one.
      {"- {ansible_ssh_host: old, ansible_ssh_port: 2}\n- {ansible_host: new, ansible_port: 3}\n",
       {"old", 2, "", "", kFieldHost | kFieldPort}},
      // A later null older address or port unsets it: the newer one counts.
      {"- {ansible_ssh_host: old, ansible_ssh_port: 2, ansible_host: new}\n"
       "- {ansible_ssh_host: ~, ansible_ssh_port: null, ansible_port: 4}\n",
       {"new", 4, "", "", 0}},
      // A null older user wins as the empty user; an empty text is a value.
      {"- {ansible_user: u, ansible_ssh_user: ~}\n", {"", 0, "", "", kFieldUser}},
      {"- {ansible_ssh_host: '', ansible_host: a, ansible_python_interpreter: /p}\n",
       {"", 0, "", "/p", kFieldHost}},
      // Of one name, the later definition's value.
      {"- {ansible_ssh_user: a}\n- {ansible_ssh_user: b, ansible_user: c}\n", {"", 0, "b", "", kFieldUser}},
  };
  for (const Case& c : cases) {
    auto doc = yaml::Parse(c.definitions);
    ASSERT_TRUE(doc) << c.definitions;
    std::vector<const yaml::Node*> definitions;
    for (const yaml::Node* d : (*doc)->root->Children()) definitions.push_back(d);
    yaml::Decoder d(yaml::Decoder::BudgetFor(**doc));
    const THostProps got = FieldsOf(d, definitions);
    EXPECT_EQ(got.Host, c.want.Host) << c.definitions;
    EXPECT_EQ(got.Port, c.want.Port) << c.definitions;
    EXPECT_EQ(got.User, c.want.User) << c.definitions;
    EXPECT_EQ(got.Interpreter, c.want.Interpreter) << c.definitions;
    EXPECT_EQ(got.Older, c.want.Older) << c.definitions;
  }
}

}  // namespace
}  // namespace types
