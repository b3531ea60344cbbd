// YAML 1.1 scalars as Ansible's reader constructs them; the expected
// values were taken from the real ansible-inventory.
#include "yaml/resolve11.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace yaml {
namespace {

// Gives a type the word used in the table of plain scalars, so that a mismatch prints readable
// text. Types without a case of their own come out as "other", which is what the row for "="
// expects.
const char* typeName(Type t) {
  switch (t) {
    case Type::Null:
      return "null";
    case Type::Bool:
      return "bool";
    case Type::Int:
      return "int";
    case Type::Float:
      return "float";
    case Type::Timestamp:
      return "timestamp";
    case Type::Str:
      return "str";
    case Type::Merge:
      return "merge";
    default:
      return "other";
  }
}

// The spelling alone decides the type, and a near miss falls back to str: 1:60 has a base-60 part
// above 59, 09 has a digit that octal lacks, and 1.0e5 has no sign in its exponent. A date alone
// needs two-digit months and days, while the hour of a full timestamp may have one digit.
TEST(Resolve11, PlainScalars) {
  const struct {
    const char* text;
    const char* type;
  } cases[] = {
      {"", "null"},
      {"~", "null"},
      {"Null", "null"},
      {"nULL", "str"},
      {"yes", "bool"},
      {"No", "bool"},
      {"ON", "bool"},
      {"off", "bool"},
      {"True", "bool"},
      {"y", "str"},
      {"N", "str"},
      {"tRue", "str"},
      {"YeS", "str"},
      {"0755", "int"},
      {"0o17", "str"},
      {"0x1F", "int"},
      {"0x_1F", "int"},
      {"0b101", "int"},
      {"0b", "str"},
      {"1:30", "int"},
      {"-1:30:15", "int"},
      {"1:60", "str"},
      {"1_0:3_0", "str"},
      {"1_000", "int"},
      {"09", "str"},
      {"+12", "int"},
      {"-0", "int"},
      {"_1", "str"},
      {"1.5", "float"},
      {"3.", "float"},
      {".5", "float"},
      {"-.5", "str"},
      {"._5", "str"},
      {"1e16", "str"},
      {"1.0e5", "str"},
      {"1.0e+5", "float"},
      {"1.e-3", "float"},
      {"1:30.5", "float"},
      {".inf", "float"},
      {"-.Inf", "float"},
      {".NaN", "float"},
      {"-.nan", "str"},
      {"2002-12-14", "timestamp"},
      {"2001-1-2", "str"},
      {"2001-12-14 1:59:43", "timestamp"},
      {"2001-12-14t21:59:43.10-05:00", "timestamp"},
      {"2001-12-14  21:59:43 Z", "timestamp"},
      {"<<", "merge"},
      {"=", "other"},
      {"10.0.0.1", "str"},
      {"web-01", "str"},
  };
  for (const auto& c : cases) EXPECT_STREQ(typeName(ResolvePlain11(c.text)), c.type) << c.text;
}

// Construction accepts more than plain resolution does: 0o17 is a str in the table above but gives
// 15 here. Colons separate base-60 places, so 190:20:30 is 190*3600 + 20*60 + 30 = 685230, and a
// leading minus applies to the whole sum.
TEST(Resolve11, Integers) {
  const struct {
    const char* text;
    // Kept as decimal text because results may exceed 64 bits: the row of twenty F digits is 2^80
    // - 1.
    const char* value;  // null: no integer
  } cases[] = {
      {"0755", "493"},
      {"0o17", "15"},  // as !!int "0o17"
      {"0x1F", "31"},
      {"-0b11", "-3"},
      {"1:30", "90"},
      {"190:20:30", "685230"},
      {"-1:30:15", "-5415"},
      {"1__2", "12"},
      {"-0", "0"},
      {"0_", "0"},
      {"+1_", "1"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"0xFFFFFFFFFFFFFFFFFFFF", "1208925819614629174706175"},
      {"0x", nullptr},
      {"-0x_", nullptr},
      {"ten", nullptr},
      {"08", nullptr},
  };
  for (const auto& c : cases) {
    auto v = ConstructInt11(c.text);
    if (c.value == nullptr) {
      EXPECT_FALSE(v) << c.text;
    } else {
      ASSERT_TRUE(v) << c.text;
      EXPECT_EQ(*v, c.value) << c.text;
    }
  }
}

// Exponents appear from 1e16 upwards and below 0.0001. 12345678901234567.0 ends in 8 because
// doubles of that size lie 2 apart. A value too large for a double becomes inf and is not refused.
TEST(Resolve11, FloatsInPythonsSpelling) {
  const struct {
    const char* text;
    const char* repr;  // null: no float
  } cases[] = {
      {"1.5", "1.5"},
      {"3.", "3.0"},
      {"100000.0", "100000.0"},
      {"1.0e+16", "1e+16"},
      {"1.0e-5", "1e-05"},
      {"0.0001", "0.0001"},
      {"1234567890123456.0", "1234567890123456.0"},
      {"12345678901234567.0", "1.2345678901234568e+16"},
      {"1.23456789012345678", "1.2345678901234567"},
      {"1.7976931348623157e+308", "1.7976931348623157e+308"},
      {"-0.0", "-0.0"},
      {"1:30.5", "90.5"},
      {"190:20:30.5_", "685230.5"},
      {"1_000.25", "1000.25"},
      {"1.0e+400", "inf"},
      {"-.Inf", "-inf"},
      {".nan", "nan"},
      {"1", "1.0"},  // as !!float "1"
      {"abc", nullptr},
      {"._", nullptr},
  };
  for (const auto& c : cases) {
    auto v = ConstructFloat11(c.text);
    if (c.repr == nullptr) {
      EXPECT_FALSE(v) << c.text;
    } else {
      ASSERT_TRUE(v) << c.text;
      // Comparing the spelling also tells -0.0 from 0.0 and lets nan match, neither of which == on
      // doubles would do.
      EXPECT_EQ(FloatRepr(*v), c.repr) << c.text;
    }
  }
}

// The local time stays as written and the offset is only normalized: +5:99 is 5*60 + 99 = 399
// minutes, printed as +06:39, while +24 is refused. Fractions are cut to six digits, not rounded,
// so .123456789 ends in 456, and a zero fraction is dropped. Dates must exist: 2000 has a February
// 29, 1900 has not.
TEST(Resolve11, TimestampsAsAnsiblePrintsThem) {
  const struct {
    const char* text;
    const char* iso;  // null: no such date and time
  } cases[] = {
      {"2002-12-14", "2002-12-14"},
      {"0001-01-01", "0001-01-01"},
      {"2001-12-14 21:59:43", "2001-12-14T21:59:43"},
      {"2001-12-14 1:59:43", "2001-12-14T01:59:43"},
      {"2001-12-15T02:59:43.1Z", "2001-12-15T02:59:43.100000+00:00"},
      {"2001-12-14t21:59:43.10-05:00", "2001-12-14T21:59:43.100000-05:00"},
      {"2001-12-14 21:59:43.10 -5", "2001-12-14T21:59:43.100000-05:00"},
      {"2001-12-14T21:59:43.123456789+05:30", "2001-12-14T21:59:43.123456+05:30"},
      {"2001-12-14T21:59:43.", "2001-12-14T21:59:43"},
      {"2001-12-14T21:59:43.0", "2001-12-14T21:59:43"},
      {"2001-12-14t01:02:03-00", "2001-12-14T01:02:03+00:00"},
      {"2001-12-14T21:59:43+5:99", "2001-12-14T21:59:43+06:39"},
      {"2001-12-14T21:59:43+24", nullptr},
      {"2001-02-30", nullptr},
      {"2000-02-29", "2000-02-29"},
      {"1900-02-29", nullptr},
      {"2001-12-14 24:00:00", nullptr},
      {"0000-01-01", nullptr},
  };
  for (const auto& c : cases) {
    auto v = ConstructTimestamp11(c.text);
    if (c.iso == nullptr) {
      EXPECT_FALSE(v) << c.text;
    } else {
      ASSERT_TRUE(v) << c.text;
      EXPECT_EQ(*v, c.iso) << c.text;
    }
  }
}

// YeS resolves to str as a plain scalar, yet constructing a boolean from it works.
TEST(Resolve11, TaggedBooleansTakeAnyCase) {
  EXPECT_EQ(ConstructBool11("YeS"), true);
  EXPECT_EQ(ConstructBool11("oFF"), false);
  EXPECT_FALSE(ConstructBool11("y"));
}

}  // namespace
}  // namespace yaml
