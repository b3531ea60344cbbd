/*
 * Builds the complete new content of a YAML file in memory and hands it to WriteStringFile as the
 * last step, so an error on the way means no write. A whole tree goes through WriteYaml. An edited
 * text goes through WriteSplice, which first has CheckSplice parse it again and compare it with
 * the expected tree. The optional before callback runs between these steps and the write.
 */
#include "types/yaml_utils.h"

#include "utils/filesystem.h"
#include "yaml/compare.h"
#include "yaml/reader.h"
#include "yaml/writer.h"

namespace types {

utils::Error WriteYaml(const yaml::Node* root, const std::string& path, std::string_view trailing,
                       const BeforeWrite& before) {
  auto yamlText = yaml::Emit(root, std::string(kYamlHeader));
  if (!yamlText) return yamlText.error();
  std::string& text = *yamlText;
  if (!trailing.empty()) {
    // The end marker closes the document written, so that what follows
    // cannot become part of it.
    size_t start = trailing.find_first_not_of("\r\n");
    // Leading line breaks go, so that the marker test sees the first real character: "\n---\na: 1"
    // is appended as "...\n---\na: 1\n". Line breaks alone leave nothing, yet the marker line is
    // still added.
    trailing.remove_prefix(start == std::string_view::npos ? trailing.size() : start);
    // "..." ends a document only when a blank or the line end follows.
    const bool endMarker =
        trailing.substr(0, 3) == "..." && (trailing.size() == 3 || trailing[3] == ' ' ||
                                           trailing[3] == '\t' || trailing[3] == '\n' || trailing[3] == '\r');
    if (!endMarker) text += "...\n";
    text += trailing;
    if (text.back() != '\n') text += '\n';
  }
  if (before) {
    if (utils::Error err = before()) return err;
  }
  return utils::WriteStringFile(path, text);
}

utils::Error CheckSplice(std::string_view fileName, const std::string& text, const yaml::Node* expected,
                         const std::function<utils::Result<bool>(const yaml::Document&)>& holds,
                         const SpliceJudge& judge) {
  auto refused = [&](const std::string& why) {
    return utils::Error("yaml: изменение " + std::string(fileName) + " не читается так, как задумано" +
                        (why.empty() ? std::string() : " (" + why + ")") + "; файл оставлен как был");
  };
  auto doc = yaml::ParseView(text);
  if (!doc) return refused(doc.error().message());
  // Compared before holds runs, so holds and judge only get a document whose tree already matches
  // expected.
  if (!yaml::SameMeaning(expected, (*doc)->root)) return refused("остальной файл прочёлся бы иначе");
  auto same = holds(**doc);
  if (!same) return refused(same.error().message());
  // A plain false carries no message, so the refusal goes out without a reason in parentheses.
  if (!*same) return refused("");
  if (judge) return judge(**doc);
  return {};
}

utils::Error WriteSplice(const std::string& path, std::string_view fileName, const std::string& text,
                         const yaml::Node* expected,
                         const std::function<utils::Result<bool>(const yaml::Document&)>& holds,
                         const SpliceJudge& judge, const BeforeWrite& before) {
  if (utils::Error err = CheckSplice(fileName, text, expected, holds, judge)) return err;
  if (before) {
    if (utils::Error err = before()) return err;
  }
  return utils::WriteStringFile(path, text);
}

utils::Error WriteEmptyYaml(const std::string& path) { return utils::WriteStringFile(path, kYamlHeader); }

}  // namespace types
