// Values as Ansible reads them and their JSON text as ansible-inventory
// prints it; every expected text was taken from the real program.
#include "types/ansible_values.h"

#include <gtest/gtest.h>

#include <string>

#include "yaml/reader.h"

namespace types {
namespace {

std::shared_ptr<yaml::Document> parse(const std::string& text) {
  auto doc = yaml::Parse(text);
  // EXPECT rather than ASSERT, because ASSERT can only return from a void function. The null
  // returned below lets the caller stop instead.
  EXPECT_TRUE(doc) << text << ": " << (doc ? "" : doc.error().message());
  return doc ? *doc : nullptr;
}

// The value of key "x" in the document's top mapping, as JSON one level deep.
std::string json(const std::string& doc) {
  auto d = parse(doc);
  // Neither this text nor "<no x>" is valid JSON, so a failed lookup cannot pass for an expected
  // value.
  if (!d) return "<no document>";
  for (const AnsiblePair& p : AnsiblePairs(*d->root)) {
    if (AnsibleName(*p.key) == "x") {
      std::string out;
      // Depth 1 puts the contents of a collection 8 spaces deep and its closing bracket 4, as the
      // expected texts have it.
      AppendAnsibleJson(out, *p.value, 1);
      return out;
    }
  }
  return "<no x>";
}

// Plain scalars follow YAML 1.1: 0755 is octal, 7*64 + 5*8 + 5 = 493, and 1:30 is base 60, 60 + 30
// = 90. A float needs a dot and a signed exponent, so 1e16 stays text while 1.0e+16 is a number.
// Quotes make a text of anything unless a tag says otherwise, as in !!int "0x10".
TEST(AnsibleValues, ScalarsAsJson) {
  const struct {
    const char* value;
    const char* json;
  } cases[] = {
      {"yes", "true"},
      {"Off", "false"},
      {"y", "\"y\""},
      {"tRue", "\"tRue\""},
      {"\"yes\"", "\"yes\""},
      {"0755", "493"},
      {"1:30", "90"},
      {"1_000", "1000"},
      {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"1e16", "\"1e16\""},
      {"1.0e+16", "1e+16"},
      {"1.0e-5", "1e-05"},
      {"100000.0", "100000.0"},
      {".inf", "Infinity"},
      {"-.inf", "-Infinity"},
      {".nan", "NaN"},
      {"1.0e+400", "Infinity"},
      {"-0.0", "-0.0"},
      {"~", "null"},
      {"", "null"},
      {"null", "null"},
      {"2002-12-14", "\"2002-12-14\""},
      {"2001-12-14 21:59:43.10 -5", "\"2001-12-14T21:59:43.100000-05:00\""},
      {"\"{{ foo }}\"", "\"{{ foo }}\""},
      {"!!str 0755", "\"0755\""},
      {"!!int \"0x10\"", "16"},
      {"!!float \"1\"", "1.0"},
      {"!!bool \"YeS\"", "true"},
      {"!!null \"x\"", "null"},
      {"! yes", "true"},
      {"\"a\\nb\\tc\\x1b\\x7f\\u0085é\\u2028\\\"\\\\/\\b\\f\\r\\x01\"",
       "\"a\\nb\\tc\\u001b\x7f\u0085é\u2028\\\"\\\\/\\b\\f\\r\\u0001\""},
      {"Привет", "\"Привет\""},
      {"!unsafe \"{{ x }}\"", "{\n        \"__ansible_unsafe\": \"{{ x }}\"\n    }"},
      {"!unsafe 12", "{\n        \"__ansible_unsafe\": \"12\"\n    }"},
      {"!vault |\n  $ANSIBLE_VAULT;1.1;AES256\n  6331\n",
       "{\n        \"__ansible_vault\": \"$ANSIBLE_VAULT;1.1;AES256\\n6331\\n\"\n    }"},
  };
  // The newline added here follows the one that ends the !vault block; a "|" block keeps a single
  // final newline, so the expected text ends in just one.
  for (const auto& c : cases) EXPECT_EQ(json(std::string("x: ") + c.value + "\n"), c.json) << c.value;
}

// Mappings come out sorted when no options are given. Of equal keys the first gives the spelling
// and the last the value: {1: d, true: e} prints as "1": "e". Number keys sort by value, so 10
// comes after 2, which it would not as text.
TEST(AnsibleValues, CollectionsAsJson) {
  const struct {
    const char* doc;
    const char* json;
  } cases[] = {
      {"x: {}", "{}"},
      {"x: []", "[]"},
      {"x: {b: 1, a: [2, {}], \"\": 3}",
       "{\n        \"\": 3,\n        \"a\": [\n            2,\n            {}\n        ],\n        \"b\": "
       "1\n    }"},
      // Number keys sort by value and print as Python's json does; 1 and
      // true are one key.
      {"x: {10: a, 2: b, 1.5: c, 1: d, true: e}",
       "{\n        \"1\": \"e\",\n        \"1.5\": \"c\",\n        \"2\": \"b\",\n        \"10\": \"a\"\n    "
       "}"},
      {"x: !!omap [z: 1]", "[\n        [\n            \"z\",\n            1\n        ]\n    ]"},
      // The items of an !unsafe collection: texts marked, collections empty.
      {"x: !unsafe [a, 1, yes, [b], {c: d}]",
       "[\n        {\n            \"__ansible_unsafe\": \"a\"\n        },\n        1,\n        true,\n       "
       " [],\n"
       "        {}\n    ]"},
  };
  for (const auto& c : cases) EXPECT_EQ(json(c.doc), c.json) << c.doc;
}

// Python cannot order a text against a number, or None against either, so sorting such keys has to
// be reported. The third document has its mixed keys inside a list, which shows that the flag is
// raised from nested mappings too.
TEST(AnsibleValues, MixedKeysAreReportedUnsortable) {
  for (const char* doc : {"x: {a: 1, 1: b}", "x: {~: 1, 2: b}", "x: [{a: 1, ~: 2}]"}) {
    auto d = parse(doc);
    ASSERT_TRUE(d);
    bool unsortable = false;
    std::string out;
    AppendAnsibleJson(out, *d->root, 0, AnsibleJsonOptions{true, &unsortable});
    EXPECT_TRUE(unsortable) << doc;
  }
  // Without sorting, the keys keep the order of the document at both levels, b before a and d
  // before c, and the flag stays down.
  auto d = parse("x: {b: 1, a: {d: 1, c: 2}}\n");
  bool unsortable = false;
  std::string out;
  AppendAnsibleJson(out, *d->root, 0, AnsibleJsonOptions{false, &unsortable});
  EXPECT_FALSE(unsortable);
  EXPECT_EQ(
      out,
      "{\n    \"x\": {\n        \"b\": 1,\n        \"a\": {\n            \"d\": 1,\n            \"c\": 2\n"
      "        }\n    }\n}");
}

// The keys of AnsiblePairs, as names, with their values' texts.
std::string pairs(const yaml::Node& mapping) {
  std::string out;
  for (const AnsiblePair& p : AnsiblePairs(mapping))
    out += AnsibleName(*p.key) + "=" + std::string(p.value->Text()) + " ";
  return out;
}

// Merged pairs go in before the mapping's own, and a later equal key changes the value but keeps
// the place. For {k1: first, <<: *o} that gives k3=v3 k1=o1 from o, then k1 becomes "first" where
// it stands. A list of merges is applied from its last item to its first, so the first wins; of
// two separate << keys the later wins. A quoted "<<" is an ordinary key, and its alias value has
// no text of its own.
TEST(AnsibleValues, MergeKeysAndRepeatedKeys) {
  const struct {
    const char* mapping;
    const char* pairs;
  } cases[] = {
      {"{<<: *b, k2: own}", "k1=v1 k2=own "},
      {"{<<: [*b, *o]}", "k3=v3 k1=v1 k2=v2 "},
      {"{<<: [*o, *b], k9: x}", "k1=o1 k2=v2 k3=v3 k9=x "},
      {"{k1: first, <<: *o}", "k3=v3 k1=first "},
      {"{<<: *b, <<: *o}", "k1=o1 k2=v2 k3=v3 "},
      {"{<<: *n}", "k1=v1 k2=v2 k4=n "},
      {"{\"<<\": *b}", "<<= "},
      {"{a: 1, b: 2, a: 3}", "a=3 b=2 "},
      {"{1: a, 1.0: b, true: c, 0x1: d}", "1=d "},
      {"{~: a, null: b, yes: c, 0o7: d, 1.5: e}", "null=b true=c 0o7=d 1.5=e "},
  };
  for (const auto& c : cases) {
    // The anchors stand before x, since an alias can only refer to a node that came earlier.
    const std::string doc = std::string("b: &b {k1: v1, k2: v2}\no: &o {k3: v3, k1: o1}\n") +
                            "n: &n {<<: *b, k4: n}\nx: " + c.mapping + "\n";
    auto d = parse(doc);
    ASSERT_TRUE(d) << c.mapping;
    const yaml::Node* x = nullptr;
    for (const AnsiblePair& p : AnsiblePairs(*d->root)) {
      if (AnsibleName(*p.key) == "x") x = p.value;
    }
    ASSERT_NE(x, nullptr) << c.mapping;
    EXPECT_EQ(pairs(*x), c.pairs) << c.mapping;
  }
}

// The pairs of AnsibleSitePairs as name=value@site: the top-level key whose
// mapping holds the pair and its index there, then m where a merge key
// brought it and s where a later equal key shadows it.
TEST(AnsibleValues, SitePairsSayWhereEachPairStands) {
  // A shadowed pair follows the one that wins over it. In {<<: *b, k2: own} the << is pair 0 of x,
  // so the own k2 is x1, and the k2 of b comes after it as b1ms. A pair reached through two merges
  // is placed where it was written: by way of n, k1 is still b0.
  const struct {
    const char* mapping;
    const char* sites;
  } cases[] = {
      {"{<<: *b, k2: own}", "k1=v1@b0m k2=own@x1 k2=v2@b1ms "},
      {"{a: 1, b: 2, a: 3}", "a=3@x2 a=1@x0s b=2@x1 "},
      {"{k1: first, <<: *o}", "k3=v3@o0m k1=first@x0 k1=o1@o1ms "},
      {"{<<: *n}", "k1=v1@b0m k2=v2@b1m k4=n@n1m "},
      {"{a: *b}", "a=@x0 "},
  };
  for (const auto& c : cases) {
    auto d = parse(std::string("b: &b {k1: v1, k2: v2}\no: &o {k3: v3, k1: o1}\n") +
                   "n: &n {<<: *b, k4: n}\nx: " + c.mapping + "\n");
    ASSERT_TRUE(d) << c.mapping;
    const yaml::Node* root = d->root;
    auto site = [&](const yaml::Node* owner) {
      for (size_t i = 0; i < root->Pairs(); ++i) {
        // Owners are compared as nodes, not by content; a mapping that is not the value of a
        // top-level key gives "?".
        if (root->Value(i)->Target() == owner) return std::string(root->Key(i)->Text());
      }
      return std::string("?");
    };
    std::string got;
    // x is the fourth key after b, o and n, hence index 3.
    for (const AnsibleSitePair& p : AnsibleSitePairs(*root->Value(3))) {
      // An alias as a value is shown as empty, so {a: *b} reads a=@x0.
      got += AnsibleName(*p.key) + "=" + std::string(p.value->IsAlias() ? "" : p.value->Text()) + "@" +
             site(p.owner) + std::to_string(p.index) + (p.merged ? "m" : "") + (p.shadowed ? "s" : "") + " ";
    }
    EXPECT_EQ(got, c.sites) << c.mapping;
  }
}

// Which pairs a later equal key drops, by the rule of AnsiblePairs; a left
// out key (null here) equals none. Long tables, in order and not, take
// other ways through the check than short ones.
TEST(AnsibleValues, RepeatedKeys) {
  std::string longRising = "{", longRepeated = "{";
  // Counting from 10 keeps the numbers at two digits, so their order as text is their order as
  // numbers. With z at the end this makes 31 keys, rising and all different.
  for (int i = 10; i < 40; ++i) longRising += "k" + std::to_string(i) + ": , ";
  for (int i = 39; i >= 10; --i) longRepeated += "k" + std::to_string(i) + ": , ";
  longRising += "z: }";
  // k39 down to k10 are pairs 0 to 29, which puts the first k20 at 39 - 20 = 19. The three keys
  // added here are pairs 30 to 32: 1 is dropped by the later 1.0, and the second k20 stays.
  longRepeated += "1: , k20: , 1.0: }";
  // The mark goes to the earlier pair, not the later. Both 1 and 1.0 are dropped by true, as
  // Python holds the three equal, but '1' is a text and equals none of them. With pair 2 left out,
  // the first "a" has nothing after it to drop it.
  const struct {
    std::string mapping;
    std::string repeated;  // one digit a pair
    int leftOut = -1;      // a pair given as no key
  } cases[] = {
      {"{a: , b: , a: }", "100"},
      {"{1: , 1.0: , true: , '1': }", "1100"},
      {"{~: , null: , x: }", "100"},
      {"{a: , b: , a: }", "000", 2},
      {longRising, std::string(31, '0')},
      {longRepeated, std::string(19, '0') + "1" + std::string(10, '0') + "100"},
  };
  for (const auto& c : cases) {
    auto d = parse("x: " + c.mapping + "\n");
    ASSERT_TRUE(d) << c.mapping;
    const yaml::Node* x = d->root->Value(0);
    std::vector<const yaml::Node*> keys;
    for (size_t i = 0; i < x->Pairs(); ++i)
      keys.push_back(static_cast<int>(i) == c.leftOut ? nullptr : x->Key(i));
    std::string got;
    for (bool r : AnsibleRepeatedKeys(keys)) got += r ? '1' : '0';
    EXPECT_EQ(got, c.repeated) << c.mapping;
  }
}

TEST(AnsibleValues, NamesAndWhichAreText) {
  const struct {
    const char* key;
    const char* name;
    bool text;
  } cases[] = {
      {"web1", "web1", true}, {"\"yes\"", "yes", true},   {"10.0.0.1", "10.0.0.1", true},
      {"yes", "true", false}, {"0x10", "16", false},      {"~", "null", false},
      {"1.5", "1.5", false},  {"группа", "группа", true}, {"!unsafe 1", "1", true},
  };
  for (const auto& c : cases) {
    auto d = parse(std::string(c.key) + ": v\n");
    ASSERT_TRUE(d) << c.key;
    const yaml::Node& key = *d->root->Key(0);
    EXPECT_EQ(AnsibleName(key), c.name) << c.key;
    EXPECT_EQ(IsAnsibleText(key), c.text) << c.key;
  }
}

// A tag does not force a value through: !!bool refuses y, though ScalarsAsJson shows it taking
// "YeS". The last case holds what looks close to the refused ones but is accepted: the same
// mapping merged twice, !!str inside !unsafe, a bare "!" and !!omap.
TEST(AnsibleValues, ValuesAnsibleRefuses) {
  const struct {
    const char* doc;
    const char* message;  // empty: accepted
  } cases[] = {
      {"a:\n  x: =\n", "yaml: line 2: Ansible не прочтёт значение \"=\""},
      {"a:\n  x: <<\n", "yaml: line 2: Ansible не прочтёт ключ слияния << в роли значения"},
      {"a: 2001-02-30\n", "yaml: line 1: Ansible не прочтёт дату \"2001-02-30\": такого дня или времени нет"},
      {"a: !!int ten\n", "yaml: line 1: Ansible не прочтёт целое число \"ten\""},
      {"a: !!bool y\n", "yaml: line 1: Ansible не прочтёт логическое значение \"y\""},
      {"a: !!float x\n", "yaml: line 1: Ansible не прочтёт число \"x\""},
      {"a: !!binary aGk=\n", "yaml: line 1: Ansible не прочтёт тег !!binary"},
      {"a: !custom x\n", "yaml: line 1: Ansible не прочтёт тег !custom"},
      {"a: !!set {b}\n", "yaml: line 1: Ansible не прочтёт тег !!set у словаря"},
      {"a: !vault [1]\n", "yaml: line 1: Ansible не прочтёт тег !vault у списка"},
      {"a: {2001-01-01: x}\n", "yaml: line 1: Ansible не прочтёт дату в роли ключа: \"2001-01-01\""},
      {"a: {[1]: x}\n", "yaml: line 1: Ansible не прочтёт список или словарь в роли ключа"},
      {"a:\n  <<: 1\n",
       "yaml: line 2: Ansible не прочтёт ключ слияния <<, значение которого не словарь и не список словарей"},
      {"a: &x {b: 1}\nc: {<<: [*x, *x]}\nd: !unsafe {e: !!str 1}\nf: ! yes\ng: !!omap [h: 1]\n", ""},
  };
  for (const auto& c : cases) {
    auto d = parse(c.doc);
    ASSERT_TRUE(d) << c.doc;
    // The whole message is compared, so the cases also pin the line, which is that of the value or
    // key at fault and not of the mapping around it.
    EXPECT_EQ(CheckAnsibleValues(*d->root).message(), c.message) << c.doc;
  }
}

}  // namespace
}  // namespace types
