// The YAML node tree: what the reader builds from a file and the writer
// turns back into text. It knows nothing of the documents it carries.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "yaml/arena.h"

namespace yaml {

enum class Kind : uint8_t { Scalar, Sequence, Mapping, Alias };

// How a scalar was written. Auto lets the writer choose the style by the
// text alone; the others are kept where the text allows it.
enum class Style : uint8_t { Auto, Plain, SingleQuoted, DoubleQuoted, Literal, Folded };

inline constexpr std::string_view kTagPrefix = "tag:yaml.org,2002:";

// The rare properties of a node.
struct Props {
  std::string tag;
  std::string anchor;
};

// A node of the tree. Nodes live in a Document's arena and refer to each
// other by plain pointers; a tree may use nodes of other documents that
// outlive it (the new content of a splice, say).
//
// A node is small on purpose (24 bytes): a large inventory holds a million
// of them, and every byte of a node is paid in page faults by each command,
// TAB completion included, and twice over by an edit, which reads back the
// text it is about to write. A scalar's text is a view: of the file's own
// bytes where they are the text unescaped (most scalars), else of a copy in
// the document. Children are one array in the document. Both are set
// through the Document, which owns what they point to. The rare tag and
// anchor stand just before the node in memory, only for nodes that have
// them.
struct Node {
  Kind kind : 2 = Kind::Scalar;
  Style style : 3 = Style::Auto;
  bool flow : 1 = false;  // a collection written in flow style ([...] or {...})

 private:
  bool hasProps_ : 1 = false;
  // The children array is this node's own and was grown by the document,
  // so that it has room for RoomFor(size_) children: a node being built.
  // A node read, or a copy sharing another's array, has exactly size_.
  bool growable_ : 1 = false;

 public:
  // 1-based line in the file read, 0 for a new node; a line beyond
  // kMaxLine is counted as kMaxLine.
  uint32_t line : 24 = 0;
  static constexpr uint32_t kMaxLine = (uint32_t{1} << 24) - 1;
  // Where a node read stands in Document::text, in bytes: from its first
  // byte (anchor and tag included) to the end of its content. A block
  // collection ends where its last child does, a block scalar after its
  // last line of content (a kept "+" block: at the start of the line after
  // its kept line ends); comments after a node are never part of it.
  uint32_t start = 0;
  uint32_t end = 0;

 private:
  friend class Document;
  uint32_t size_ = 0;  // bytes of a scalar's text, or children
  const void* data_ = nullptr;

  // The room of a growable children array of size children: a power of
  // two, at least 4.
  static size_t RoomFor(size_t size) { return size <= 4 ? 4 : std::bit_ceil(size); }

 public:
  // Tag and anchor; null for most nodes.
  const Props* Properties() const {
    if (!hasProps_) return nullptr;
    return *std::launder(
        reinterpret_cast<const Props* const*>(reinterpret_cast<const char*>(this) - sizeof(const Props*)));
  }

  // The text of a scalar (empty for any other node).
  std::string_view Text() const {
    return kind == Kind::Scalar ? std::string_view(static_cast<const char*>(data_), size_)
                                : std::string_view();
  }
  // Items; key, value, key, value...; an alias's target.
  std::span<Node* const> Children() const {
    if (kind == Kind::Scalar) return {};
    return {static_cast<Node* const*>(data_), size_};
  }

  // The explicit tag in full form ("tag:yaml.org,2002:str"), or empty.
  std::string_view Tag() const {
    return hasProps_ ? std::string_view(Properties()->tag) : std::string_view();
  }
  // The anchor name, or empty.
  std::string_view Anchor() const {
    return hasProps_ ? std::string_view(Properties()->anchor) : std::string_view();
  }

  bool IsScalar() const { return kind == Kind::Scalar; }
  bool IsSequence() const { return kind == Kind::Sequence; }
  bool IsMapping() const { return kind == Kind::Mapping; }
  bool IsAlias() const { return kind == Kind::Alias; }
  // Number of key-value pairs of a mapping.
  size_t Pairs() const { return Children().size() / 2; }
  Node* Key(size_t i) const { return Children()[2 * i]; }
  Node* Value(size_t i) const { return Children()[2 * i + 1]; }
  // The node an alias stands for; the node itself otherwise. An alias's
  // name is its target's anchor.
  const Node* Target() const { return kind == Kind::Alias ? Children()[0] : this; }
};

// Owns nodes, their children arrays and the texts they do not share with
// Document::text. The root is null for a file that holds no document.
class Document {
 public:
  Document() = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  Node* root = nullptr;
  // The text the tree was read from, byte for byte; edits are splices of
  // it. The document owns it (see TakeText and NewText), except for a
  // document parsed over a text its caller keeps (ParseView).
  std::string_view text;
  // Whether text is UTF-8 (with or without a byte-order mark) whose line
  // breaks are LF or CRLF, so that the byte ranges of the nodes are known
  // and lines are where a splice counts them.
  bool spliceable = false;
  // The text after the first document, verbatim (later documents), so that
  // a rewrite can keep it; empty when there is nothing but blanks.
  std::string trailing;

  // Makes text a string the document keeps.
  void TakeText(std::string owned) {
    ownedText_ = std::move(owned);
    text = ownedText_;
  }
  // Room for a text of size bytes that the document keeps, uninitialised;
  // a large one on pages of its own.
  char* NewText(size_t size) { return static_cast<char*>(allocate(size, 1)); }

  // A node with the given tag and anchor (props from NewProps, or null).
  Node* NewNode(Kind kind, const Props* props = nullptr) {
    Node* n = place(props);
    n->kind = kind;
    return n;
  }
  // A scalar whose style the writer chooses; its text is copied.
  Node* NewScalar(std::string_view value, Style style = Style::Auto, const Props* props = nullptr) {
    Node* n = NewNode(Kind::Scalar, props);
    SetText(n, value);
    n->style = style;
    return n;
  }
  // Sets a scalar's text to a copy of value.
  void SetText(Node* n, std::string_view value) {
    char* copy = static_cast<char*>(allocate(value.size(), 1));
    if (!value.empty()) std::memcpy(copy, value.data(), value.size());
    ShareText(n, std::string_view(copy, value.size()));
  }
  // Sets a scalar's text to value, which must live as long as this
  // document (a part of text, say).
  void ShareText(Node* n, std::string_view value) {
    n->data_ = value.data();
    n->size_ = static_cast<uint32_t>(value.size());
  }
  // Sets the children of a collection (or an alias's target).
  void SetChildren(Node* n, std::span<Node* const> children) {
    Node** a = array(children.size());
    if (!children.empty()) std::memcpy(a, children.data(), children.size() * sizeof(Node*));
    n->data_ = a;
    n->size_ = static_cast<uint32_t>(children.size());
    n->growable_ = false;
  }
  void SetChildren(Node* n, std::initializer_list<Node*> children) {
    SetChildren(n, std::span<Node* const>(children.begin(), children.size()));
  }
  // Makes room for at least room children in all.
  void ReserveChildren(Node* n, size_t room) {
    if (n->growable_ && room <= Node::RoomFor(n->size_)) return;
    // The room is known from the size alone (RoomFor), so it is given in
    // the same steps; an array of another size is copied into one of them.
    room = Node::RoomFor(std::max<size_t>(room, n->size_));
    Node** a = array(room);
    if (n->size_) std::memcpy(a, n->data_, n->size_ * sizeof(Node*));
    n->data_ = a;
    n->growable_ = true;
  }
  void AddChild(Node* n, Node* child) {
    if (!n->growable_ || n->size_ == Node::RoomFor(n->size_)) ReserveChildren(n, size_t{n->size_} + 1);
    static_cast<Node**>(const_cast<void*>(n->data_))[n->size_++] = child;
  }
  // Props owned by this document; null when both are empty.
  const Props* NewProps(std::string_view tag, std::string_view anchor) {
    if (tag.empty() && anchor.empty()) return nullptr;
    props_.push_back(Props{std::string(tag), std::string(anchor)});
    return &props_.back();
  }
  // A shallow copy of node: the same text and children, owned by this
  // document. Its children array is shared until it is set again.
  Node* Copy(const Node& node) {
    Node* n = place(node.Properties());
    const Props* props = node.Properties();
    *n = node;
    n->hasProps_ = props != nullptr;
    n->growable_ = false;  // a shared array is never grown in place
    return n;
  }
  size_t size() const { return count_; }

 private:
  // A new node, with room for its props before it when it has any.
  Node* place(const Props* props) {
    ++count_;
    if (props == nullptr) return new (allocate(sizeof(Node), alignof(Node))) Node;
    char* at = static_cast<char*>(allocate(sizeof(const Props*) + sizeof(Node), alignof(Node)));
    new (at) const Props*(props);
    Node* n = new (at + sizeof(const Props*)) Node;
    n->hasProps_ = true;
    return n;
  }
  Node** array(size_t n) { return static_cast<Node**>(allocate(n * sizeof(Node*), alignof(Node*))); }

  void* allocate(size_t bytes, size_t align) { return arena_.Allocate(bytes, align); }

  Arena arena_;
  std::string ownedText_;
  size_t count_ = 0;
  std::deque<Props> props_;
};

static_assert(sizeof(Node) == 24, "a node is paid for a million times over in a large inventory");
static_assert(sizeof(const Props*) % alignof(Node) == 0);

}  // namespace yaml
