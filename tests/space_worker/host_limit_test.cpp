// A default host that names no host would make every later `install`
// without --target run on the whole inventory: set-default refuses it.
#include <gtest/gtest.h>

#include <string>

#include "space_worker/space_worker.h"
#include "support/temp_dir.h"
#include "utils/quote.h"

namespace {

TEST(SetDefaultHost, RefusesANameWithoutHostPatternAndKeepsTheOldOne) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir / "default.host.txt", "web");
  space_worker::SpaceWorker worker = space_worker::NewSpaceWorker(0, dir.path());
  for (const std::string name : {"", " ", ",", ":", "\n", "\t, :\r\n", "\u2028"}) {
    EXPECT_EQ(
        worker.SetDefaultHost(name).message(),
        "имя хоста " + utils::Quote(name) +
            " не называет ни одного хоста: ansible-playbook применил бы плейбук ко всем хостам инвентаря")
        << utils::Quote(name);
    EXPECT_EQ(testing_support::ReadFile(dir / "default.host.txt"), "web");
  }
  for (const std::string name : {"db", " a", "web,db", ":x"}) {
    EXPECT_FALSE(worker.SetDefaultHost(name)) << utils::Quote(name);
    EXPECT_EQ(testing_support::ReadFile(dir / "default.host.txt"), name);
  }
}

}  // namespace
