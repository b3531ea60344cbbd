// YAML files the tool generates.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "utils/error.h"

namespace yaml {
struct Node;
class Document;
}  // namespace yaml

namespace types {

// The 49 bytes that begin every YAML file the tool generates; an empty YAML
// document is this header alone.
inline constexpr std::string_view kYamlHeader = "# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\n";

// Work that must be done before a file is written and only once its change
// is known to be accepted (another file the change needs): its error is
// returned and the file is left as it was. It does not run when there is
// nothing to write.
using BeforeWrite = std::function<utils::Error()>;

// Writes the header and the YAML text of the tree under root as the whole
// content of path, replacing a file only once the new content is complete.
// trailing (later documents of the file read) follows after a document end
// marker. Used by WriteHosts and WritePlaybook. before runs once the text
// is made, before the file is written.
utils::Error WriteYaml(const yaml::Node* root, const std::string& path, std::string_view trailing = {},
                       const BeforeWrite& before = {});

// Writes text, a splice of the file fileName at path, as its whole content
// once it reads back as intended: as the tree expected (outside the model
// too), and as records that holds accepts; holds gives the records'
// decoding error, if any. Otherwise nothing is written and the error reads
// "yaml: изменение <fileName> не читается так, как задумано[ (why)]; файл
// оставлен как был". judge, when given, then looks at the text read back as
// a whole (what a program that reads the file makes of it); its error is
// returned as it is. before runs once every check has passed.
using SpliceJudge = std::function<utils::Error(const yaml::Document&)>;
utils::Error WriteSplice(const std::string& path, std::string_view fileName, const std::string& text,
                         const yaml::Node* expected,
                         const std::function<utils::Result<bool>(const yaml::Document&)>& holds,
                         const SpliceJudge& judge = nullptr, const BeforeWrite& before = {});

// The check of WriteSplice alone: empty when text reads back as intended,
// otherwise the error WriteSplice gives; nothing is written. For changes
// that are checked before other work and written after it.
utils::Error CheckSplice(std::string_view fileName, const std::string& text, const yaml::Node* expected,
                         const std::function<utils::Result<bool>(const yaml::Document&)>& holds,
                         const SpliceJudge& judge = nullptr);

// Writes the header alone as the whole content of path, replacing a file.
utils::Error WriteEmptyYaml(const std::string& path);

}  // namespace types
