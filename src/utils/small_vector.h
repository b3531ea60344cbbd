// A vector of plain values that keeps its first few in place. A large
// inventory has a hundred thousand hosts, nearly every one in one group
// with one definition; a std::vector each would put two small blocks on
// the heap per host, which cost more than the host itself.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace utils {

template <typename T, uint32_t N>
class SmallVector {
  static_assert(std::is_trivially_copyable_v<T>, "the values are moved by copying their bytes");
  static_assert(N > 0);

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  SmallVector() = default;
  SmallVector(const SmallVector& other) { assign(other.begin(), other.end()); }
  SmallVector(SmallVector&& other) noexcept { take(other); }
  SmallVector& operator=(const SmallVector& other) {
    if (this != &other) {
      size_ = 0;
      assign(other.begin(), other.end());
    }
    return *this;
  }
  SmallVector& operator=(SmallVector&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~SmallVector() { release(); }

  T* data() { return onHeap() ? heap_ : inline_; }
  const T* data() const { return onHeap() ? heap_ : inline_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  T& back() { return data()[size_ - 1]; }
  const T& back() const { return data()[size_ - 1]; }

  void push_back(const T& value) {
    if (size_ == capacity_) grow(2 * size_t{capacity_});
    data()[size_++] = value;
  }
  // Removes the value at at, keeping the order of the others.
  T* erase(T* at) {
    std::memmove(at, at + 1, static_cast<size_t>(end() - (at + 1)) * sizeof(T));
    --size_;
    return at;
  }

  friend bool operator==(const SmallVector& x, const SmallVector& y) {
    return std::equal(x.begin(), x.end(), y.begin(), y.end());
  }

 private:
  bool onHeap() const { return capacity_ > N; }

  template <typename It>
  void assign(It first, It last) {
    const size_t count = static_cast<size_t>(last - first);
    if (count > capacity_) grow(count);
    std::copy(first, last, data());
    size_ = static_cast<uint32_t>(count);
  }
  void grow(size_t room) {
    T* fresh = new T[room];
    if (size_ != 0) std::memcpy(fresh, data(), size_ * sizeof(T));
    release();
    heap_ = fresh;
    capacity_ = static_cast<uint32_t>(room);
  }
  void release() {
    if (onHeap()) delete[] heap_;
    capacity_ = N;
  }
  void take(SmallVector& other) {
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(SmallVector));
    other.size_ = 0;
    other.capacity_ = N;
  }

  union {
    T inline_[N];
    T* heap_;
  };
  uint32_t size_ = 0;
  uint32_t capacity_ = N;
};

}  // namespace utils
