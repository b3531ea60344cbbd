// The writer keeps the meaning of any tree the reader builds: structure,
// texts, what plain scalars resolve to, tags, anchors and aliases.
#include "yaml/writer.h"

#include <gtest/gtest.h>

#include "yaml/reader.h"
#include "yaml/resolve.h"

namespace yaml {
namespace {

// Whether two trees mean the same, aliases followed.
bool same(const Node* a, const Node* b, std::string* why, int depth = 0) {
  if (depth > 100) return true;
  a = a->Target();
  b = b->Target();
  if (a->kind != b->kind) return *why = "kind differs at line " + std::to_string(a->line), false;
  if (a->IsScalar()) {
    if (std::string(a->Text()) != std::string(b->Text()))
      return *why = "value " + std::string(a->Text()) + " became " + std::string(b->Text()), false;
    if (Resolve(*a) != Resolve(*b)) return *why = "type of " + std::string(a->Text()) + " changed", false;
    return true;
  }
  if (a->Tag() != b->Tag()) return *why = "tag differs at line " + std::to_string(a->line), false;
  if (a->Children().size() != b->Children().size())
    return *why = "size differs at line " + std::to_string(a->line), false;
  for (size_t i = 0; i < a->Children().size(); ++i) {
    if (!same(a->Children()[i], b->Children()[i], why, depth + 1)) return false;
  }
  return true;
}

TEST(Writer, RewritesKeepTheMeaning) {
  const char* docs[] = {
      "a: 1\nb: [x, {c: d}, [e, [f]], [], {}]\n",
      "&root\nx: 1\n",
      "- &m {a: 1}\n- *m\n- &s [1, 2]\n- *s\n- !!str 3\n- !custom {k: v}\n- ! 4\n",
      "? [complex, key]\n: value\n? {map: key}\n: [1]\n",
      "&k key: 1\n*k : 2\n",
      "- - - deep\n    - er\n  - x\n- ~\n-\n- ''\n",
      "k:\n? long\n: - a\n  - b\n",
      "yes: no\non: off\n\"quoted\": 'single'\nplain: 0o17\nfloat: 1e3\nnull: ~\nempty:\n",
      "text: |+\n  keep\n\n\nfold: >\n  a\n  b\n\n  c\nlit: |2-\n   indented\n",
      "x: \"\\u0085 \\u2028 \\t \\x01 \\\\ \\\" ünï\"\n",
      "a: &a 1\nb: *a\na2: &a 2\nc: *a\n",
      "merge: &base {x: 1}\nuse:\n  <<: *base\n  y: 2\n",
      "k: !!binary |\n  R0lGODlhDAAMAIQAAP//9/X17unp5WZmZgAAAOfn515eXvPz7Y6OjuDg4J+fn5\n",
      "? |-\n  multi\n  line\n: v\n",
      "[a, b]\n",
      "scalar at root\n",
      "|\n  literal at root\n",
  };
  for (const char* text : docs) {
    auto first = Parse(text);
    ASSERT_TRUE(first) << text << first.error().message();
    std::string written = *Emit((*first)->root);
    auto second = Parse(written);
    ASSERT_TRUE(second) << text << "\nwritten:\n" << written << "\n" << second.error().message();
    std::string why;
    EXPECT_TRUE(same((*first)->root, (*second)->root, &why)) << text << "\nwritten:\n"
                                                             << written << "\n"
                                                             << why;
    // Writing what was written changes nothing more.
    EXPECT_EQ(*Emit((*second)->root), written) << text;
  }
}

TEST(Writer, TagsReadBackAsTheSameTag) {
  // The reader decodes %-escapes; what it gave back must be escaped again
  // where the bytes cannot stand in a tag as they are.
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"!vault x\n", "!vault x\n"},
      {"!a%11b x\n", "!a%11b x\n"},                  // a control character
      {"!a%21b x\n", "!a%21b x\n"},                  // "!" would end a handle
      {"!%C3%A9t%C3%A9 x\n", "!%C3%A9t%C3%A9 x\n"},  // letters outside ASCII
      {"!a%2Cb%5B%5D x\n", "!a%2Cb%5B%5D x\n"},      // flow indicators
      {"!a%20b%25 x\n", "!a%20b%25 x\n"},            // blank and percent
      {"!!str%2Cx x\n", "!!str%2Cx x\n"},
      {"!<tag:x.org,2000:a%20b!> x\n", "!<tag:x.org,2000:a%20b!> x\n"},
      {"- ! x\n", "- ! x\n"},
  };
  for (const auto& c : cases) {
    auto first = Parse(c.text);
    ASSERT_TRUE(first) << c.text << first.error().message();
    std::string written = *Emit((*first)->root);
    EXPECT_EQ(written, c.written) << c.text;
    auto second = Parse(written);
    ASSERT_TRUE(second) << c.text << "\nwritten:\n" << written << "\n" << second.error().message();
    const Node* a = (*first)->root;
    const Node* b = (*second)->root;
    if (a->IsSequence()) a = a->Children()[0], b = b->Children()[0];
    EXPECT_EQ(a->Tag(), b->Tag()) << c.text;
  }
}

TEST(Writer, AnAliasBeforeItsAnchorWritesTheNodeThere) {
  Document doc;
  Node* shared = doc.NewScalar("v", Style::Plain, doc.NewProps("", "x"));
  Node* alias = doc.NewNode(Kind::Alias);
  doc.AddChild(alias, shared);
  Node* other = doc.NewScalar("w", Style::Plain, doc.NewProps("", "x"));
  Node* otherAlias = doc.NewNode(Kind::Alias);
  doc.AddChild(otherAlias, other);
  doc.root = doc.NewNode(Kind::Sequence);
  doc.SetChildren(doc.root, {alias, shared, other, otherAlias});
  EXPECT_EQ(*Emit(doc.root), "- &x v\n- *x\n- &x_2 w\n- *x_2\n");
}

TEST(Writer, AChainOfAliasesWrittenOutTooDeepFailsInsteadOfOverflowing) {
  // Each node holds an alias of the one before; written from the last one
  // only, every alias must be written out in place, nesting them all.
  Document doc;
  Node* previous = doc.NewScalar("leaf", Style::Plain, doc.NewProps("", "n0"));
  for (int i = 1; i <= 5000; ++i) {
    Node* alias = doc.NewNode(Kind::Alias);
    doc.AddChild(alias, previous);
    Node* seq = doc.NewNode(Kind::Sequence, doc.NewProps("", "n" + std::to_string(i)));
    doc.AddChild(seq, alias);
    previous = seq;
  }
  doc.root = doc.NewNode(Kind::Sequence);
  Node* last = doc.NewNode(Kind::Alias);
  doc.AddChild(last, previous);
  doc.AddChild(doc.root, last);
  auto text = Emit(doc.root);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message(), "yaml: document nested deeper than 2000 levels cannot be written");
}

}  // namespace
}  // namespace yaml
