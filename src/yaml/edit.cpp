/*
 * Scans a mapping's pairs in order; the first matching key wins.
 */
#include "yaml/edit.h"

namespace yaml {

int FindOwnKey(const Node* map, std::string_view key) {
  for (size_t i = 0; i < map->Pairs(); ++i) {
    const Node* k = map->Key(i)->Target();
    // A collection's Text() is empty too, so an empty key needs IsScalar().
    if (k->IsScalar() && k->Text() == key) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace yaml
