#pragma once

#include "base/bytes.h"

namespace base {

// Reads bytes that came from outside the program. A read past the end gives zero or nothing and fails the reader for
// good, so a parser reads a whole record and asks Ok() once.
class ByteReader {
 public:
  explicit ByteReader(ByteSpan bytes) : bytes_(bytes) {}

  [[nodiscard]] bool Ok() const { return ok_; }
  size_t Position() const { return position_; }
  size_t Remaining() const { return bytes_.size() - position_; }

  // Whether `count` more items can be there at all: ask before allocating for a count that was read.
  [[nodiscard]] bool Holds(uint64_t count, size_t itemSize) const { return ok_ && count <= Remaining() / itemSize; }

  ByteSpan Take(uint64_t count) {
    if (!Holds(count, 1)) {
      Fail();
      return {};
    }
    const ByteSpan taken = bytes_.subspan(position_, count);
    position_ += count;
    return taken;
  }
  std::string_view TakeText(uint64_t count) { return AsText(Take(count)); }

  template <typename T>
  T Little() {
    const ByteSpan taken = Take(sizeof(T));
    return taken.empty() ? T{} : LoadLittle<T>(taken.data());
  }
  template <typename T>
  T Big() {
    return ByteSwap(Little<T>());
  }

  ByteReader& Skip(uint64_t count) {
    Take(count);
    return *this;
  }
  ByteReader& Seek(uint64_t position) {
    if (ok_) position_ = 0;
    return Skip(position);
  }

  void Fail() {
    ok_ = false;
    position_ = bytes_.size();
  }

 private:
  ByteSpan bytes_;
  size_t position_ = 0;
  bool ok_ = true;
};

}  // namespace base
