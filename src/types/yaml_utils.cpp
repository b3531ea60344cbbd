#include "types/yaml_utils.h"

#include "utils/filesystem.h"
#include "yaml/writer.h"

namespace types {

utils::Error WriteYaml(const yaml::Node* root, const std::string& path) {
  std::string text(kYamlHeader);
  text += yaml::Emit(root);
  return utils::WriteStringFile(path, text);
}

utils::Error WriteEmptyYaml(const std::string& path) { return utils::WriteStringFile(path, kYamlHeader); }

}  // namespace types
