// Hostile input ends with a clear error, never with a crash, a hang or
// memory growing without bound.
#include <gtest/gtest.h>

#include "yaml/decoder.h"
#include "yaml/reader.h"
#include "yaml/style.h"

namespace yaml {
namespace {

TEST(Limits, DeepNestingIsRefused) {
  for (std::string text : {std::string(100000, '['), std::string(5000, '{') + "a: 1", [] {
                             std::string s;
                             for (int i = 0; i < 2000; ++i)
                               s += std::string(static_cast<size_t>(i), ' ') + "- \n";
                             return s;
                           }()}) {
    auto doc = Parse(text);
    ASSERT_FALSE(doc);
    EXPECT_NE(doc.error().message().find("nesting deeper than 1000 levels"), std::string::npos)
        << doc.error().message();
    EXPECT_EQ(doc.error().message().substr(0, 11), "yaml: line ");
  }
  std::string ok = std::string(999, '[') + std::string(999, ']');
  EXPECT_TRUE(Parse(ok));
}

// Exponential expansion through merge keys: each level merges the previous
// one ten times over.
std::string laughs(int levels) {
  std::string s = "l0: &l0 {a: 1, b: 2}\n";
  for (int i = 1; i <= levels; ++i) {
    s += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " {<<: [";
    for (int k = 0; k < 10; ++k) s += (k ? ", *l" : "*l") + std::to_string(i - 1);
    s += "]}\n";
  }
  return s + "target: *l" + std::to_string(levels) + "\n";
}

TEST(Limits, AliasExpansionEndsWithAnError) {
  auto doc = Parse(laughs(9));
  ASSERT_TRUE(doc) << doc.error().message();
  Decoder d(Decoder::BudgetFor(**doc));
  const Node* root = d.Visit((*doc)->root);
  d.ForEachPair(root, [&](const Node*, const Node* value) {
    const Node* v = d.Visit(value);
    if (v && v->IsMapping())
      d.ForEachPair(v, [&](const Node*, const Node* x) {
        std::string s;
        d.Text(x, &s);
      });
  });
  EXPECT_TRUE(d.Aborted());
  EXPECT_EQ(d.Finish().message(), "yaml: document contains excessive aliasing");
}

TEST(Limits, ModestAliasUseDecodes) {
  auto doc = Parse(laughs(2));
  ASSERT_TRUE(doc);
  Decoder d(Decoder::BudgetFor(**doc));
  const Node* root = d.Visit((*doc)->root);
  int pairs = 0;
  d.ForEachPair(root, [&](const Node*, const Node* value) {
    const Node* v = d.Visit(value);
    d.ForEachPair(v, [&](const Node*, const Node*) { ++pairs; });
  });
  EXPECT_FALSE(d.Finish());
  // Every merge source is walked, but each key comes once, with the value
  // that wins: the two keys of l0, in l0, l1, l2 and the target.
  EXPECT_EQ(pairs, 2 + 2 + 2 + 2);
}

TEST(Limits, LongTextsAreFormattedWithoutDeepRecursion) {
  std::string clock = "1";
  for (int i = 0; i < 200000; ++i) clock += ":1";
  EXPECT_EQ(FormatAuto(clock, 2).text, '"' + clock + '"');
  std::string notClock = clock + "x";
  EXPECT_EQ(FormatAuto(notClock, 2).text, notClock);
}

}  // namespace
}  // namespace yaml
