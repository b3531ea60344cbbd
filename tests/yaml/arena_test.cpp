// The arena hands out memory that never overlaps, keeps its alignment and
// keeps its bytes, across block boundaries and for allocations larger than
// any block.
#include "yaml/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace yaml {
namespace {

TEST(Arena, AllocationsKeepTheirBytesAndAlignment) {
  struct Piece {
    char* at;
    size_t size;
    size_t align;
  };
  // Sizes around the first block, the largest block and a huge page, and a
  // run of small ones that fills many blocks.
  std::vector<std::pair<size_t, size_t>> asks = {{1035, 1},          {0, 1},      {1, 1},       {1024, 8},
                                                 {1025, 8},          {600000, 1}, {3 << 20, 1}, {8, 8},
                                                 {(2 << 20) + 1, 8}, {524288, 1}, {524289, 1}};
  for (size_t i = 0; i < 50000; ++i) asks.push_back({1 + i % 61, i % 3 ? 8 : 1});
  Arena arena;
  std::vector<Piece> pieces;
  for (const auto& [size, align] : asks) {
    char* p = static_cast<char*>(arena.Allocate(size, align));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u) << size;
    if (size) std::memset(p, static_cast<int>(pieces.size() % 251), size);
    pieces.push_back({p, size, align});
  }
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    for (size_t b = 0; b < piece.size; ++b) {
      if (static_cast<unsigned char>(piece.at[b]) != i % 251) FAIL() << "piece " << i << " byte " << b;
    }
  }
}

}  // namespace
}  // namespace yaml
