// The forms the writer chooses for texts, and that each reads back as the
// same text.
#include "yaml/style.h"

#include <gtest/gtest.h>

#include "yaml/decoder.h"
#include "yaml/reader.h"
#include "yaml/writer.h"

namespace yaml {
namespace {

// The value of "k: <text>" written by the writer, read back by the reader.
std::string roundTrip(const std::string& text) {
  // Children of a mapping alternate key and value. The key is fixed to Plain, while the text gets
  // no style, so the form under test is the writer's own choice.
  Document doc;
  doc.root = doc.NewNode(Kind::Mapping);
  doc.SetChildren(doc.root, {doc.NewScalar("k", Style::Plain), doc.NewScalar(text)});
  auto back = Parse(*Emit(doc.root));
  EXPECT_TRUE(back) << back.error().message();
  // EXPECT_TRUE records a failure but does not stop, and gtest's ASSERT macros cannot be used in a
  // function that returns a value. This return keeps a failed parse from being dereferenced below.
  if (!back) return "<error>";
  Decoder d(1000);
  std::string out;
  // Read through the decoder and not from the node's raw text, because a value written as !!binary
  // must come back as its bytes and not as base64.
  d.Text((*back)->root->Value(0), &out);
  EXPECT_FALSE(d.Finish()) << d.Finish().message();
  return out;
}

// Three kinds of quoting show here. Texts whose punctuation would be misread, such as "a: b", get
// single quotes; those that would resolve to something other than a string, such as 22 or yes, get
// double quotes, as does the tab, which needs an escape. Colons with no blank after them, as in
// ::1, stay plain.
TEST(Style, RoleListOfTheWorkedExample) {
  const char* roles[] = {"nginx", "::1",  "fe80::1",    "админ", "[::1]", "{{ host }}", "a: b",
                         "- x",   "a #1", "a: it's",    "-",     "22",    "0755",       "1_000",
                         "1e3",   "0x1F", "2024-01-02", "1:20",  "yes",   "off",        "true",
                         "~",     "",     "a\tb",       "a\nb"};
  Document doc;
  Node* seq = doc.NewNode(Kind::Sequence);
  for (const char* r : roles) doc.AddChild(seq, doc.NewScalar(r));
  doc.root = doc.NewNode(Kind::Mapping);
  doc.SetChildren(doc.root, {doc.NewScalar("roles", Style::Plain), seq});
  EXPECT_EQ(*Emit(doc.root),
            "roles:\n"
            "  - nginx\n"
            "  - ::1\n"
            "  - fe80::1\n"
            "  - админ\n"
            "  - '[::1]'\n"
            "  - '{{ host }}'\n"
            "  - 'a: b'\n"
            "  - '- x'\n"
            "  - 'a #1'\n"
            "  - 'a: it''s'\n"
            "  - '-'\n"
            "  - \"22\"\n"
            "  - \"0755\"\n"
            "  - \"1_000\"\n"
            "  - \"1e3\"\n"
            "  - \"0x1F\"\n"
            "  - \"2024-01-02\"\n"
            "  - \"1:20\"\n"
            "  - \"yes\"\n"
            "  - \"off\"\n"
            "  - \"true\"\n"
            "  - \"~\"\n"
            "  - \"\"\n"
            "  - \"a\\tb\"\n"
            "  - |-\n"
            "    a\n"
            "    b\n");
  // Each text is also read back alone, as a mapping value instead of a sequence entry.
  for (const char* r : roles) EXPECT_EQ(roundTrip(r), r);
}

// In a block header, "-" means the text ends without a line feed, no sign means exactly one, and
// "+" keeps several. The 2 states the indentation where the first line is empty or starts with a
// space, since a reader could not detect it: " a\nb" gives "|2-", then three spaces before a and
// two before b.
TEST(Style, EachTextInItsForm) {
  struct Case {
    // A std::string and not a char pointer, so that the row with a NUL byte keeps all three of its
    // bytes.
    std::string text;
    std::string written;  // the value as it follows "k: "
  } cases[] = {
      {"plain", "plain"},
      {"null", "\"null\""},
      {"NULL", "\"NULL\""},
      {"Y", "\"Y\""},
      {"ON", "\"ON\""},
      {"-.inf", "\"-.inf\""},
      {".NaN", "\".NaN\""},
      {".5", "\".5\""},
      {".5e3", "\".5e3\""},
      {"+12", "\"+12\""},
      {"0b101", "\"0b101\""},
      {"0o17", "\"0o17\""},
      {"1.", "\"1.\""},
      {"2001-12-14t21:59:43.10-05:00", "\"2001-12-14t21:59:43.10-05:00\""},
      {"2001-12-14 21:59:43.10", "\"2001-12-14 21:59:43.10\""},
      {"2023-02-29", "\"2023-02-29\""},  // no such day, yet a date by its form: YAML 1.1 refuses it plain
      {"2024-02-29", "\"2024-02-29\""},
      {"10:20:30", "\"10:20:30\""},
      {"1:60", "1:60"},
      {"-1_0:05:9.5_", "\"-1_0:05:9.5_\""},
      {"1:2:", "'1:2:'"},
      {"1::2", "1::2"},
      {"<<", "\"<<\""},  // a merge to YAML 1.1 readers even as a value
      {"=", "\"=\""},    // the value tag to YAML 1.1 readers: no reader constructs it
      {"==", "=="},
      {"2001-12-14 21:59:43.10 -5", "\"2001-12-14 21:59:43.10 -5\""},
      {"2001-12-14\t21:59:43", "\"2001-12-14\\t21:59:43\""},
      {"._1", "\"._1\""},  // a float to this reader, underscores dropped
      {"._", "._"},
      {"0o", "0o"},
      {"-0O", "-0O"},
      {"0x", "0x"},
      {"a,b", "a,b"},
      {"?x", "?x"},
      {"? x", "'? x'"},
      {": x", "': x'"},
      {"x:", "'x:'"},
      {"---x", "'---x'"},
      {"...", "'...'"},
      {" lead", "' lead'"},
      {"trail ", "'trail '"},
      {"!tag", "'!tag'"},
      {"&a", "'&a'"},
      {"*a", "'*a'"},
      {"%x", "'%x'"},
      {"@x", "'@x'"},
      {"`x", "'`x'"},
      {"|x", "'|x'"},
      {">x", "'>x'"},
      {"#x", "'#x'"},
      {"a#b", "a#b"},
      {"\"q", "'\"q'"},
      {"'q", "'''q'"},
      {"a\rb", "\"a\\rb\""},
      {std::string("a\0b", 3), "\"a\\0b\""},
      {"\x1b[0m", "\"\\e[0m\""},
      {"\x7f", "\"\\x7F\""},
      {"a\u0085b", "\"a\\Nb\""},
      {"a\u2028b", "\"a\\Lb\""},
      {"a\u2029b", "\"a\\Pb\""},
      {"\u00a0x", "\u00a0x"},
      {"\ufeffx", "\"\\uFEFFx\""},
      {"🚀", "\"\\U0001F680\""},
      {"back\\slash", "back\\slash"},
      {"tab\t\"q\\", "\"tab\\t\\\"q\\\\\""},
      // Line feeds: literal blocks, unless spaces or unprintables forbid.
      {"a\n", "|\n  a\n"},
      {"a\n\n", "|+\n  a\n\n"},
      {"\na", "|2-\n\n  a\n"},
      {" a\nb", "|2-\n   a\n  b\n"},
      {"a\n\nb", "|-\n  a\n\n  b\n"},
      {"a \nb", "\"a \\nb\""},
      {"a\nb ", "\"a\\nb \""},
      {"a\n b", "|-\n  a\n   b\n"},
      {"a\tb\nc", "\"a\\tb\\nc\""},
      {"a\nb\u2028", "\"a\\nb\\L\""},
      {"\n", "\"\\n\""},
      {"\n\n", "\"\\n\\n\""},
  };
  for (const Case& c : cases) {
    Document doc;
    doc.root = doc.NewNode(Kind::Mapping);
    doc.SetChildren(doc.root, {doc.NewScalar("k", Style::Plain), doc.NewScalar(c.text)});
    // Block forms already end in the line feed that closes the document; the other forms need it
    // added. Since back() is undefined on an empty string, every row needs a non-empty written
    // form.
    EXPECT_EQ(*Emit(doc.root), "k: " + c.written + (c.written.back() == '\n' ? "" : "\n")) << c.text;
    EXPECT_EQ(roundTrip(c.text), c.text);
  }
}

TEST(Style, BytesThatAreNotUtf8AreBinary) {
  const std::string shortBytes = "\xff\xfe";
  // 0xC3 starts a two-byte sequence, but another 0xC3 cannot continue it, so the run is not UTF-8.
  // Sixty bytes are 20 groups of three, giving 80 characters without padding.
  const std::string longBytes(60, '\xc3');  // 80 characters of base64
  Document doc;
  doc.root = doc.NewNode(Kind::Mapping);
  doc.SetChildren(doc.root, {doc.NewScalar("a", Style::Plain), doc.NewScalar(shortBytes),
                             doc.NewScalar("b", Style::Plain), doc.NewScalar(longBytes)});
  std::string b64 = EncodeBase64(longBytes);
  ASSERT_EQ(b64.size(), 80u);
  // Short data stays on the key's line; the 80 characters go into a literal block, broken after
  // 70, leaving 10 on the second line.
  EXPECT_EQ(*Emit(doc.root),
            "a: !!binary //4=\nb: !!binary |\n  " + b64.substr(0, 70) + "\n  " + b64.substr(70) + "\n");
  EXPECT_EQ(roundTrip(shortBytes), shortBytes);
  EXPECT_EQ(roundTrip(longBytes), longBytes);
}

TEST(Style, AKeyOfTwoLessThanSignsIsQuotedAndStaysAName) {
  Document doc;
  doc.root = doc.NewNode(Kind::Mapping);
  // The key has no style here, unlike in the other tests, so the writer must decide to quote it as
  // well.
  doc.SetChildren(doc.root, {doc.NewScalar("<<"), doc.NewScalar("<<")});
  EXPECT_EQ(*Emit(doc.root), "\"<<\": \"<<\"\n");
  auto back = Parse(*Emit(doc.root));
  ASSERT_TRUE(back) << back.error().message();
  Decoder d(1000);
  std::vector<std::string> pairs;
  // Walking the pairs through the decoder shows that the quoted key arrives as an ordinary name
  // with its own value.
  d.ForEachPair((*back)->root, [&](const Node* k, const Node* v) {
    pairs.push_back(std::string(k->Text()) + "=" + std::string(v->Text()));
  });
  EXPECT_FALSE(d.Finish()) << d.Finish().message();
  EXPECT_EQ(pairs, std::vector<std::string>{"<<=<<"});
}

// The first key holds a line feed, and the second turns into 80 base64 characters over two lines,
// so neither fits before a colon on one line. Each is written after "? ", with its value after ":
// ".
TEST(Style, KeysOverALineOr128BytesAreExplicit) {
  Document doc;
  Node* inner = doc.NewNode(Kind::Mapping);
  doc.SetChildren(inner, {doc.NewScalar("x", Style::Plain), doc.NewScalar("1", Style::Plain),
                          doc.NewScalar("y", Style::Plain), doc.NewScalar("2", Style::Plain)});
  doc.root = doc.NewNode(Kind::Mapping);
  doc.SetChildren(doc.root,
                  {doc.NewScalar("a\nb"), inner, doc.NewScalar(std::string(60, '\xc3')), doc.NewScalar("v")});
  std::string b64 = EncodeBase64(std::string(60, '\xc3'));
  // The inner mapping starts right behind ": ", so y is indented by two to line up with x; at
  // another column it would not belong to the same mapping.
  EXPECT_EQ(*Emit(doc.root), "? |-\n  a\n  b\n: x: 1\n  y: 2\n? !!binary |\n  " + b64.substr(0, 70) + "\n  " +
                                 b64.substr(70) + "\n: v\n");
  auto back = Parse(*Emit(doc.root));
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ((*back)->root->Key(0)->Text(), "a\nb");
  // Pairs counts key and value together, so the four children make 2.
  EXPECT_EQ((*back)->root->Value(0)->Pairs(), 2u);
}

}  // namespace
}  // namespace yaml
