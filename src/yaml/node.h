// The YAML node tree: what the reader builds from a file and the writer
// turns back into text. It knows nothing of the documents it carries.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace yaml {

enum class Kind : uint8_t { Scalar, Sequence, Mapping, Alias };

// How a scalar was written. Auto lets the writer choose the style by the
// text alone; the others are kept where the text allows it.
enum class Style : uint8_t { Auto, Plain, SingleQuoted, DoubleQuoted, Literal, Folded };

inline constexpr std::string_view kTagPrefix = "tag:yaml.org,2002:";

// The rare properties of a node.
struct Node;
struct Props {
  std::string tag;
  std::string anchor;
  // The node read that this one stands in for with the same value: aliases
  // of that node refer to this one once it is written.
  const Node* origin = nullptr;
};

// A node of the tree. Nodes live in a Document's arena and refer to each
// other by plain pointers; a tree may use nodes of other documents when it
// keeps them alive (Document::KeepAlive). New fields (comments, say) can be
// added here and to the writer without touching the users of the tree.
struct Node {
  Kind kind = Kind::Scalar;
  Style style = Style::Auto;
  bool flow = false;  // a collection written in flow style ([...] or {...})
  int line = 0;       // 1-based line in the file read, 0 for a new node
  // Where a node read stands in Document::text, in bytes: from its first
  // byte (anchor and tag included) to the end of its content. A block
  // collection ends where its last child does, a block scalar after its
  // last line of content (a kept "+" block: at the start of the line after
  // its kept line ends); comments after a node are never part of it.
  size_t start = 0;
  size_t end = 0;
  std::string value;             // the text of a scalar
  std::vector<Node*> children;   // items; key, value, key, value...; an alias's target
  const Props* props = nullptr;  // tag and anchor, rarely present: kept apart to keep nodes small

  // The explicit tag in full form ("tag:yaml.org,2002:str"), or empty.
  std::string_view Tag() const { return props ? std::string_view(props->tag) : std::string_view(); }
  // The anchor name, or empty.
  std::string_view Anchor() const { return props ? std::string_view(props->anchor) : std::string_view(); }

  bool IsScalar() const { return kind == Kind::Scalar; }
  bool IsSequence() const { return kind == Kind::Sequence; }
  bool IsMapping() const { return kind == Kind::Mapping; }
  bool IsAlias() const { return kind == Kind::Alias; }
  // Number of key-value pairs of a mapping.
  size_t Pairs() const { return children.size() / 2; }
  Node* Key(size_t i) const { return children[2 * i]; }
  Node* Value(size_t i) const { return children[2 * i + 1]; }
  // The node an alias stands for; the node itself otherwise.
  const Node* Target() const { return kind == Kind::Alias ? children[0] : this; }
};

// Owns nodes. The root is null for a file that holds no document.
class Document {
 public:
  Document() = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document() {
    for (size_t c = 0; c < chunks_.size(); ++c) {
      const size_t built = c + 1 == chunks_.size() ? used_ : chunks_[c].capacity;
      std::destroy_n(chunks_[c].nodes.get(), built);
    }
  }

  Node* root = nullptr;
  // The text the tree was read from, byte for byte; edits are splices of it.
  std::string text;
  // Whether text is UTF-8 (with or without a byte-order mark) whose line
  // breaks are LF or CRLF, so that the byte ranges of the nodes are known
  // and lines are where a splice counts them.
  bool spliceable = false;
  // The text after the first document, verbatim (later documents), so that
  // a rewrite can keep it; empty when there is nothing but blanks.
  std::string trailing;

  Node* NewNode(Kind kind) {
    Node* n = new (slot()) Node;
    n->kind = kind;
    return n;
  }
  // A scalar whose style the writer chooses.
  Node* NewScalar(std::string value, Style style = Style::Auto) {
    Node* n = NewNode(Kind::Scalar);
    n->value = std::move(value);
    n->style = style;
    return n;
  }
  // Props owned by this document; null when both are empty.
  const Props* NewProps(std::string_view tag, std::string_view anchor, const Node* origin = nullptr) {
    if (tag.empty() && anchor.empty()) return nullptr;
    props_.push_back(Props{std::string(tag), std::string(anchor), origin});
    return &props_.back();
  }
  // A shallow copy of node: the same children, owned by this document.
  Node* Copy(const Node& node) { return new (slot()) Node(node); }
  // Keeps another document alive as long as this one, for trees that use
  // its nodes.
  void KeepAlive(std::shared_ptr<const Document> other) { others_.push_back(std::move(other)); }
  size_t size() const { return count_; }

 private:
  // Nodes come from chunks that never move, so pointers to them stay valid.
  // A node is built only when it is handed out: memory never written is
  // never paged in, and completion requests, which start the program on
  // every TAB, pay in page faults for every page they touch.
  struct FreeRaw {
    void operator()(Node* p) const { ::operator delete(p); }
  };
  struct Chunk {
    std::unique_ptr<Node, FreeRaw> nodes;
    size_t capacity;
  };
  static constexpr size_t kFirstChunk = 32;
  static constexpr size_t kLargestChunk = 4096;
  void* slot() {
    if (chunks_.empty() || used_ == chunks_.back().capacity) {
      const size_t capacity =
          chunks_.empty() ? kFirstChunk : std::min(chunks_.back().capacity * 2, kLargestChunk);
      chunks_.push_back(
          Chunk{std::unique_ptr<Node, FreeRaw>(static_cast<Node*>(::operator new(capacity * sizeof(Node)))),
                capacity});
      used_ = 0;
    }
    ++count_;
    return chunks_.back().nodes.get() + used_++;
  }

  std::vector<Chunk> chunks_;
  size_t count_ = 0;
  size_t used_ = 0;  // nodes built in the last chunk
  std::deque<Props> props_;
  std::vector<std::shared_ptr<const Document>> others_;
};

}  // namespace yaml
