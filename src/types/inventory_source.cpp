#include "types/inventory_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>

#include "types/ini_inventory.h"
#include "utils/filesystem.h"
#include "utils/quote.h"
#include "yaml/reader.h"

namespace types {
namespace {

// The extension as Python's splitext finds it: from the last "." of the
// base name, unless the name starts with its only dots.
std::string_view extensionOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t lead = base.find_first_not_of('.');
  if (lead == std::string_view::npos) return {};
  const size_t dot = base.rfind('.');
  if (dot == std::string_view::npos || dot < lead) return {};
  return base.substr(dot);
}

bool hasPluginKey(const yaml::Document& doc) {
  const yaml::Node* root = doc.root == nullptr ? nullptr : doc.root->Target();
  if (root == nullptr || !root->IsMapping()) return false;
  for (size_t i = 0; i < root->Pairs(); ++i) {
    const yaml::Node* key = root->Key(i)->Target();
    if (key->IsScalar() && key->Text() == "plugin") return true;
  }
  return false;
}

}  // namespace

utils::Result<AnsibleInventory> ReadInventoryFile(const std::string& path, bool settle,
                                                  const KnownGroups* known) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0)
    return utils::Error(path +
                        ": исполняемый файл; Ansible запустил бы его как скрипт инвентаря, а tamrosk "
                        "ничего не запускает (снимите бит исполнения, если это файл инвентаря)");
  auto text = utils::ReadStringFile(path);
  if (!text) return text.error();
  const std::string_view ext = extensionOf(path);
  if (ext.empty() || ext == ".yml" || ext == ".yaml" || ext == ".json") {
    auto doc = yaml::Parse(*text);
    if (doc && hasPluginKey(**doc))
      return utils::Error(path +
                          ": ключ plugin в начале файла делает его настройкой модуля инвентаря, "
                          "а не инвентарём; tamrosk такие источники не читает");
    utils::Error yamlError;
    if (doc) {
      auto inventory = settle ? BuildAnsibleInventory(std::move(*doc)) : ReadAnsibleSource(std::move(*doc));
      if (inventory) return inventory;
      yamlError = inventory.error();
    } else {
      yamlError = doc.error();
    }
    auto ini = ReadIniInventory(*text, path, settle, known);
    if (ini) return ini;
    return utils::Error(path + ": Ansible не прочтёт файл ни как YAML (" + yamlError.message() +
                        "), ни как INI (" + ini.error().message() + ")");
  }
  return ReadIniInventory(*text, path, settle, known);
}

}  // namespace types
