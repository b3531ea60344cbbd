#include "cmd/host_address.h"

#include <gtest/gtest.h>

namespace cmd {
namespace {

struct AddressCase {
  const char* address;
  const char* host;  // nullptr: fails with error
  uint16_t port;
  const char* error;
};

TEST(ParseHostAddress, Table) {
  const AddressCase cases[] = {
      {"10.0.0.5", "10.0.0.5", 22, nullptr},
      {"10.0.0.5:2222", "10.0.0.5", 2222, nullptr},
      {":2222", ":2222", 22, nullptr},
      {"::1", "::1", 22, nullptr},
      {"h:22:99", "h", 22, nullptr},
      {"h:0x50", "h", 80, nullptr},
      {"h:010", "h", 8, nullptr},
      {"h:0b101", "h", 5, nullptr},
      {"h:2_2", "h", 22, nullptr},
      {"h:0x_16", "h", 22, nullptr},
      {"h:40000", "h", 40000, nullptr},
      {"h:65535", "h", 65535, nullptr},
      {"", "", 22, nullptr},
      {"h:65536", nullptr, 0, "ParseUint: parsing \"65536\": value out of range"},
      {"h:-1", nullptr, 0, "ParseUint: parsing \"-1\": invalid syntax"},
      {"h:+22", nullptr, 0, "ParseUint: parsing \"+22\": invalid syntax"},
      {"h:", nullptr, 0, "ParseUint: parsing \"\": invalid syntax"},
      {"fe80::1", nullptr, 0, "ParseUint: parsing \"\": invalid syntax"},
      {"h:22x", nullptr, 0, "ParseUint: parsing \"22x\": invalid syntax"},
      {"h:08", nullptr, 0, "ParseUint: parsing \"08\": invalid syntax"},
      {"h:\"", nullptr, 0, "ParseUint: parsing \"\\\"\": invalid syntax"},
      // IPv6 in brackets: the colons inside belong to the address.
      {"[fe80::1]", "fe80::1", 22, nullptr},
      {"[2001:22:0:0:0:0:0:1]:2222", "2001:22:0:0:0:0:0:1", 2222, nullptr},
      {"[::1]:0x16", "::1", 22, nullptr},
      {"[::1]:70000", nullptr, 0, "ParseUint: parsing \"70000\": value out of range"},
      // Anything else that starts with a bracket follows the plain rule.
      {"[::1]x", nullptr, 0, "ParseUint: parsing \"\": invalid syntax"},
      {"[]:22", "[]", 22, nullptr},
      {"[x", "[x", 22, nullptr},
  };
  for (const auto& c : cases) {
    auto got = ParseHostAddress(c.address);
    if (c.host == nullptr) {
      ASSERT_FALSE(got.ok()) << c.address;
      EXPECT_EQ(got.error().message(), c.error) << c.address;
    } else {
      ASSERT_TRUE(got.ok()) << c.address << ": " << got.error().message();
      EXPECT_EQ(got->host, c.host) << c.address;
      EXPECT_EQ(got->port, c.port) << c.address;
    }
  }
}

}  // namespace
}  // namespace cmd
