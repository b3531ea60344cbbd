#include "yaml/compare.h"

#include <string>

#include "yaml/decoder.h"
#include "yaml/resolve.h"

namespace yaml {
namespace {

// The type a scalar resolves to and the bytes it holds; a !!binary text
// counts as the text it encodes.
struct Meaning {
  Type type;
  std::string_view bytes;
};

bool meaning(const Node* n, std::string* decoded, Meaning* out) {
  out->type = Resolve(*n);
  out->bytes = n->Text();
  if (out->type == Type::Binary) {
    if (!DecodeBase64(n->Text(), decoded)) return false;
    out->type = Type::Str;
    out->bytes = *decoded;
  }
  return true;
}

bool sameScalar(const Node* a, const Node* b) {
  // Without tags, the type follows from the text and whether it is plain:
  // most scalars need no resolving.
  if (a->Tag().empty() && b->Tag().empty() && (a->style == Style::Plain) == (b->style == Style::Plain) &&
      a->Text() == b->Text())
    return true;
  std::string da, db;
  Meaning ma, mb;
  if (!meaning(a, &da, &ma) || !meaning(b, &db, &mb)) return a->Tag() == b->Tag() && a->Text() == b->Text();
  if (ma.type != mb.type || ma.bytes != mb.bytes) return false;
  return ma.type != Type::Other || a->Tag() == b->Tag();
}

}  // namespace

bool SameMeaning(const Node* a, const Node* b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->IsAlias() || b->IsAlias())
    return a->IsAlias() && b->IsAlias() && a->Target()->Anchor() == b->Target()->Anchor();
  if (a->kind != b->kind || a->Anchor() != b->Anchor()) return false;
  if (a->IsScalar()) return sameScalar(a, b);
  if (a->Tag() != b->Tag()) return false;
  const auto ca = a->Children(), cb = b->Children();
  if (ca.size() != cb.size()) return false;
  for (size_t i = 0; i < ca.size(); ++i) {
    if (!SameMeaning(ca[i], cb[i])) return false;
  }
  return true;
}

}  // namespace yaml
