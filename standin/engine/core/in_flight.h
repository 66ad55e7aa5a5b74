#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace Diligent::vulkan {

// Things that the GPU may use up to a numbered submission, oldest first. Allocates nothing in a steady state.
template <class Item>
class InFlight {
 public:
  void Push(uint64_t submission, Item item) { entries_.push_back({submission, std::move(item)}); }

  // The oldest item, if its submission is among the `completed`.
  std::optional<Item> Pop(uint64_t completed) {
    if (Empty() || OldestSubmission() > completed) return std::nullopt;
    std::optional<Item> item = std::move(entries_[first_++].item);
    if (first_ * 2 >= entries_.size()) {
      entries_.erase(entries_.begin(), entries_.begin() + first_);
      first_ = 0;
    }
    return item;
  }

  bool Empty() const { return first_ == entries_.size(); }
  uint64_t OldestSubmission() const { return entries_[first_].submission; }

 private:
  struct Entry {
    uint64_t submission;
    Item item;
  };

  std::vector<Entry> entries_;
  size_t first_ = 0;
};

}  // namespace Diligent::vulkan
