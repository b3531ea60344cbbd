#include "cmd/host_address.h"

#include <gtest/gtest.h>

namespace cmd {
namespace {

struct AddressCase {
  std::string address;
  const char* host;  // nullptr: fails with error
  uint16_t port;
  std::string error;
};

const std::string kForms = "ожидается ХОСТ, ХОСТ:ПОРТ, IPv6-адрес, [IPv6-адрес] или [IPv6-адрес]:ПОРТ";
const std::string kBrackets = "в квадратных скобках должен стоять IPv6-адрес";
const std::string kChars = "хост не может содержать \"[\", \"]\", \"/\", \",\" и пробельные символы";
const std::string kNoHost = "перед портом не указан хост";

std::string bad(const std::string& quoted, const std::string& reason) {
  return "Недопустимый адрес хоста " + quoted + ": " + reason;
}

TEST(ParseHostAddress, Table) {
  const AddressCase cases[] = {
      {"10.0.0.5", "10.0.0.5", 22, ""},
      {"10.0.0.5:2222", "10.0.0.5", 2222, ""},
      {"web.example.com", "web.example.com", 22, ""},
      {"сервер.рф:2200", "сервер.рф", 2200, ""},
      {"h:0x50", "h", 80, ""},
      {"h:010", "h", 8, ""},
      {"h:0b101", "h", 5, ""},
      {"h:2_2", "h", 22, ""},
      {"h:0x_16", "h", 22, ""},
      {"h:1", "h", 1, ""},
      {"h:40000", "h", 40000, ""},
      {"h:65535", "h", 65535, ""},
      // The port text keeps its syntax and its two messages; 0 is out of
      // range now.
      {"h:65536", nullptr, 0, "ParseUint: parsing \"65536\": value out of range"},
      {"h:0", nullptr, 0, "ParseUint: parsing \"0\": value out of range"},
      {"h:0x0", nullptr, 0, "ParseUint: parsing \"0x0\": value out of range"},
      {"h:00", nullptr, 0, "ParseUint: parsing \"00\": value out of range"},
      {"h:-1", nullptr, 0, "ParseUint: parsing \"-1\": invalid syntax"},
      {"h:+22", nullptr, 0, "ParseUint: parsing \"+22\": invalid syntax"},
      {"h:", nullptr, 0, "ParseUint: parsing \"\": invalid syntax"},
      {"h:22x", nullptr, 0, "ParseUint: parsing \"22x\": invalid syntax"},
      {"h:08", nullptr, 0, "ParseUint: parsing \"08\": invalid syntax"},
      {"h:\"", nullptr, 0, "ParseUint: parsing \"\\\"\": invalid syntax"},
      // IPv6: bare or in brackets, stored without them.
      {"::1", "::1", 22, ""},
      {"fe80::1", "fe80::1", 22, ""},
      {"2001:DB8:0:0:0:0:0:1", "2001:DB8:0:0:0:0:0:1", 22, ""},
      {"::ffff:10.0.0.5", "::ffff:10.0.0.5", 22, ""},
      {"[fe80::1]", "fe80::1", 22, ""},
      {"[2001:22:0:0:0:0:0:1]:2222", "2001:22:0:0:0:0:0:1", 2222, ""},
      {"[::1]:0x16", "::1", 22, ""},
      {"[::1]:70000", nullptr, 0, "ParseUint: parsing \"70000\": value out of range"},
      {"[::1]:0", nullptr, 0, "ParseUint: parsing \"0\": value out of range"},
      {"[::1]:", nullptr, 0, "ParseUint: parsing \"\": invalid syntax"},
      // Everything else.
      {"", nullptr, 0, "Адрес хоста не может быть пустым"},
      {"h:22:99", nullptr, 0, bad("\"h:22:99\"", kForms)},
      {"1.1.1.1:2200:33", nullptr, 0, bad("\"1.1.1.1:2200:33\"", kForms)},
      {"fe80::zz", nullptr, 0, bad("\"fe80::zz\"", kForms)},
      {"fe80::1%eth0", nullptr, 0, bad("\"fe80::1%eth0\"", kForms)},
      {"::1/128", nullptr, 0, bad("\"::1/128\"", kForms)},
      {"[", nullptr, 0, bad("\"[\"", kForms)},
      {"[fe80::1", nullptr, 0, bad("\"[fe80::1\"", kForms)},
      {"[::1]x", nullptr, 0, bad("\"[::1]x\"", kForms)},
      {"[::1]]", nullptr, 0, bad("\"[::1]]\"", kForms)},
      {"[::1]:22:33", nullptr, 0, bad("\"[::1]:22:33\"", kForms)},
      {"[]", nullptr, 0, bad("\"[]\"", kBrackets)},
      {"[]:22", nullptr, 0, bad("\"[]:22\"", kBrackets)},
      {"[h]", nullptr, 0, bad("\"[h]\"", kBrackets)},
      {"[10.0.0.5]:22", nullptr, 0, bad("\"[10.0.0.5]:22\"", kBrackets)},
      {":2222", nullptr, 0, bad("\":2222\"", kNoHost)},
      {":", nullptr, 0, bad("\":\"", kNoHost)},
      {"x[", nullptr, 0, bad("\"x[\"", kChars)},
      {"x]:22", nullptr, 0, bad("\"x]:22\"", kChars)},
      {"h/x", nullptr, 0, bad("\"h/x\"", kChars)},
      {"a,b:22", nullptr, 0, bad("\"a,b:22\"", kChars)},
      {"a b", nullptr, 0, bad("\"a b\"", kChars)},
      {" h", nullptr, 0, bad("\" h\"", kChars)},
      {"h\n", nullptr, 0, bad("\"h\\n\"", kChars)},
      {"h\u00a0", nullptr, 0, bad("\"h\\u00a0\"", kChars)},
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

TEST(ParseSshHost, TakesTheHostFormsWithoutAPort) {
  const std::string kSsh = "ожидается ХОСТ, IPv6-адрес или [IPv6-адрес], порт задаётся флагом --port";
  const struct {
    std::string address;
    const char* host;  // nullptr: fails with error
    std::string error;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1", ""},
      {"web.example.com", "web.example.com", ""},
      {"fe80::1", "fe80::1", ""},
      {"[fe80::1]", "fe80::1", ""},
      {"", nullptr, "Адрес хоста не может быть пустым"},
      {"h:22", nullptr, bad("\"h:22\"", kSsh)},
      {"[::1]:22", nullptr, bad("\"[::1]:22\"", kSsh)},
      {"h:22:99", nullptr, bad("\"h:22:99\"", kSsh)},
      {"[fe80::1", nullptr, bad("\"[fe80::1\"", kSsh)},
      {":2222", nullptr, bad("\":2222\"", kNoHost)},
      {"[]", nullptr, bad("\"[]\"", kBrackets)},
      {"a b", nullptr, bad("\"a b\"", kChars)},
  };
  for (const auto& c : cases) {
    auto got = ParseSshHost(c.address);
    if (c.host == nullptr) {
      ASSERT_FALSE(got.ok()) << c.address;
      EXPECT_EQ(got.error().message(), c.error) << c.address;
    } else {
      ASSERT_TRUE(got.ok()) << c.address << ": " << got.error().message();
      EXPECT_EQ(*got, c.host) << c.address;
    }
  }
}

}  // namespace
}  // namespace cmd
