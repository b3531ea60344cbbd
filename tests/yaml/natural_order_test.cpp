// The host-name order.
#include "yaml/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace yaml {
namespace {

TEST(NaturalLess, PairsInOrder) {
  // Each pair: the first comes strictly before the second.
  const char* pairs[][2] = {
      {"web", "web1"},                              // a beginning comes first
      {"web2", "web10"},                            // digit runs by value
      {"x1.9", "x1.10"},        {"web1", "web01"},  // same value: the shorter run
      {"web01", "web001"},      {"a1a", "a01"},     // runs 1 and 01: equal values, the shorter run first
      {"db-1", "dba"},                              // a non-letter before a letter
      {"1host", "ahost"},                           // ...also at the first position
      {"h1a", "h1-"},                               // but after a digit the letter comes first
      {"Web", "web"},                               // letters by code point: upper case first
      {"web", "веб"},                               // Latin before Cyrillic
      {"сервер-1", "сервер-2"}, {"a-b", "a.b"},     // two non-letters without digits: code point
      {"a105", "a1005"},                            // 0 after a non-zero digit: both runs get a leading 1
      {"a10", "a100"},          {"default", "web2"}, {"", "a"},
  };
  for (auto& p : pairs) {
    EXPECT_TRUE(NaturalLess(p[0], p[1])) << p[0] << " < " << p[1];
    EXPECT_FALSE(NaturalLess(p[1], p[0])) << p[1] << " !< " << p[0];
  }
  EXPECT_FALSE(NaturalLess("same", "same"));
}

TEST(NaturalLess, SortsTheSixHosts) {
  std::vector<std::string> names = {"web10", "сервер-1", "yes", "default", "web2", "db-1"};
  std::stable_sort(names.begin(), names.end(), NaturalLess);
  EXPECT_EQ(names, (std::vector<std::string>{"db-1", "default", "web2", "web10", "yes", "сервер-1"}));
}

TEST(NaturalLess, IsAStrictOrderOnSmallTexts) {
  // Irreflexive, asymmetric and transitive over random short names drawn
  // from the characters that matter: a sort relies on it.
  const std::vector<std::string> alphabet = {"0", "1", "2", "9", "a", "b", "A", "-", ".", "я"};
  std::mt19937 rng(42);
  auto name = [&] {
    std::string s;
    int len = static_cast<int>(rng() % 5);
    for (int i = 0; i < len; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  std::vector<std::string> names;
  for (int i = 0; i < 70; ++i) names.push_back(name());
  for (const auto& a : names) {
    EXPECT_FALSE(NaturalLess(a, a)) << a;
    for (const auto& b : names) {
      if (NaturalLess(a, b)) {
        EXPECT_FALSE(NaturalLess(b, a)) << a << " " << b;
      }
      if (a != b && !NaturalLess(a, b)) {
        EXPECT_TRUE(NaturalLess(b, a)) << a << " " << b;
      }
      for (const auto& c : names) {
        if (NaturalLess(a, b) && NaturalLess(b, c)) {
          ASSERT_TRUE(NaturalLess(a, c)) << a << " " << b << " " << c;
        }
      }
    }
  }
}

}  // namespace
}  // namespace yaml
