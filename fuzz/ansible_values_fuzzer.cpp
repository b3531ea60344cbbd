// Arbitrary bytes read as Ansible reads values: a plain scalar that
// resolves to a number either constructs as one or is refused by the check
// (0b_ is such a text, to Ansible too), and whatever the check lets through
// renders as JSON sorted and unsorted, its keys sorting exactly when
// AnsibleKeysSort says so.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "types/ansible_values.h"
#include "yaml/reader.h"
#include "yaml/resolve11.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const yaml::Type type = yaml::ResolvePlain11(text);
  if ((type == yaml::Type::Int && !yaml::ConstructInt11(text)) ||
      (type == yaml::Type::Float && !yaml::ConstructFloat11(text))) {
    auto doc = yaml::Parse("x: " + text + "\n");
    if (doc && (*doc)->root && (*doc)->root->IsMapping() && (*doc)->root->Value(0)->Text() == text &&
        !types::CheckAnsibleValues(*(*doc)->root))
      std::abort();
  }
  auto doc = yaml::Parse(text);
  if (!doc || (*doc)->root == nullptr) return 0;
  const yaml::Node& root = *(*doc)->root;
  if (types::CheckAnsibleValues(root)) return 0;
  for (bool sorted : {true, false}) {
    bool unsortable = false;
    std::string out;
    types::AppendAnsibleJson(out, root, 0, types::AnsibleJsonOptions{sorted, &unsortable});
    if (sorted && unsortable == types::AnsibleKeysSort(root)) std::abort();
  }
  for (const types::AnsiblePair& p : types::AnsiblePairs(root)) (void)types::AnsibleName(*p.key);
  return 0;
}
