#include "yaml/arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace yaml {
namespace {

constexpr size_t kFirstBlock = 1024;
// Blocks grow to the size of a huge page. A large inventory fills tens of
// megabytes with nodes, and faulting them in one small page at a time
// costs more than building them; the kernel can back a block of this size,
// aligned to it, with one huge page when asked to.
constexpr size_t kHugePage = size_t{2} << 20;

// A block of at least bytes, from the kernel, aligned to a huge page and
// marked as fit for one (only advice: without it, small pages serve).
char* mapHuge(size_t bytes) {
  const size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* p = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  char* start = static_cast<char*>(p);
  char* aligned =
      reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1));
  if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
  char* end = start + size + kHugePage;
  if (end > aligned + size) munmap(aligned + size, static_cast<size_t>(end - (aligned + size)));
  madvise(aligned, size, MADV_HUGEPAGE);
  return aligned;
}

}  // namespace

Arena::~Arena() {
  for (const Block& b : blocks_) {
    if (b.size >= kHugePage)
      munmap(b.memory, b.size);
    else
      ::operator delete(b.memory);
  }
}

void* Arena::fresh(size_t bytes) {
  if (bytes > kHugePage / 4) {
    // A large text gets a block of its own; the current block stays.
    const size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    blocks_.push_back({mapHuge(size), size});
    return blocks_.back().memory;
  }
  const size_t size = std::max(bytes, size_ == 0 ? kFirstBlock : std::min(size_ * 2, kHugePage));
  char* memory = size >= kHugePage ? mapHuge(size) : static_cast<char*>(::operator new(size));
  blocks_.push_back({memory, size});
  current_ = memory;
  size_ = size;
  used_ = bytes;
  return memory;
}

}  // namespace yaml
