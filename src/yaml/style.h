// How texts are written: the choice among plain, single-quoted,
// double-quoted, literal block and !!binary, and each form's text.
#pragma once

#include <string>
#include <string_view>

#include "yaml/node.h"

namespace yaml {

// A scalar ready for the line it starts on. A block form spans lines: its
// text ends with a line feed, and nothing else may follow it on its line.
struct ScalarText {
  std::string text;
  bool block = false;
};

// The text written in the style the text itself calls for (Style::Auto):
// !!binary for bytes that are not UTF-8, a literal block for line feeds,
// double quotes for what would read as anything but text (under YAML 1.2 or
// the older YAML 1.1 rules), plain, single quotes, double quotes.
// contentColumn is where the lines of a block stand.
ScalarText FormatAuto(std::string_view value, int contentColumn);

// The text of node in the style it was read in when that style can hold
// the text as the writer writes it; the Auto style otherwise. Tags and
// anchors are not part of it.
ScalarText FormatScalar(const Node& node, int contentColumn);

// FormatScalar for a mapping key: a key text "<<" in the Auto style is
// double-quoted, which keeps it a name instead of a merge. As a value the
// same text needs no quotes.
ScalarText FormatKey(const Node& node, int contentColumn);

bool PlainAllowed(std::string_view value);
// Whether FormatAuto writes value plain.
bool AutoIsPlain(std::string_view value);
bool SingleQuotesAllowed(std::string_view value);
std::string DoubleQuoted(std::string_view value);
// The text between single quotes, each single quote inside written twice.
std::string SingleQuoted(std::string_view value);

}  // namespace yaml
