#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

#include "base/bytes.h"
#include "src/guest_memory.h"

namespace sl2 {

// Changes words of the game's data until the end of the scope, then puts them back bit for bit, the last one first.
class LentWords {
 public:
  LentWords() = default;
  LentWords(const LentWords&) = delete;
  LentWords& operator=(const LentWords&) = delete;
  ~LentWords() {
    while (count_ > 0) {
      const Saved& saved = saved_[--count_];
      base::StoreLittle(saved.word, saved.bits);
    }
  }

  // Does nothing once no further word could be put back.
  template <typename T>
  requires(sizeof(T) == sizeof(uint32_t)) void Set(be<T>& word, std::type_identity_t<T> value) {
    if (count_ == saved_.size()) return;
    saved_[count_++] = {&word, base::LoadLittle<uint32_t>(&word)};
    word = value;
  }

 private:
  struct Saved {
    void* word;
    uint32_t bits;
  };

  std::array<Saved, 32> saved_;
  size_t count_ = 0;
};

}  // namespace sl2
