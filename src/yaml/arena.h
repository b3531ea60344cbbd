// Memory for a document's nodes, children arrays and copied texts: handed
// out in order, never moved, freed all at once with the document.
#pragma once

#include <cstddef>
#include <vector>

namespace yaml {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  // bytes of memory aligned to align (a power of two no larger than 16).
  void* Allocate(size_t bytes, size_t align) {
    size_t at = (used_ + align - 1) & ~(align - 1);
    if (at + bytes > size_) return fresh(bytes);
    used_ = at + bytes;
    return current_ + at;
  }

 private:
  void* fresh(size_t bytes);
  struct Block {
    char* memory;
    size_t size;
  };
  std::vector<Block> blocks_;
  char* current_ = nullptr;
  size_t size_ = 0;  // of the current block
  size_t used_ = 0;  // bytes used of the current block
};

}  // namespace yaml
