#include "tests/support/corruption.h"

#include <algorithm>
#include <random>

namespace test {
namespace {

constexpr size_t kCuts = 200;
constexpr size_t kOverwrites = 600;
constexpr size_t kShortestPadding = 16;
// The edges of counts and sizes, and the characters that give text its structure.
constexpr uint8_t kHostileBytes[] = {0x00, 0xFF, 0xFF, 0x7F, 0x80, 0x01, '"', '\n', '[', '\\', '9'};

std::vector<size_t> PlacesOutsidePadding(base::ByteSpan sample) {
  std::vector<size_t> places;
  size_t run = 0;
  for (size_t i = 0; i < sample.size(); ++i) {
    run = i > 0 && sample[i] == sample[i - 1] ? run + 1 : 0;
    if (run < kShortestPadding) places.push_back(i);
  }
  return places;
}

}  // namespace

void CutAndCorrupt(base::ByteSpan sample, const OutsideReader& read) {
  ASSERT_TRUE(read(sample)) << "the valid sample was refused";
  const std::vector<size_t> places = PlacesOutsidePadding(sample);
  std::mt19937 random(1);

  std::vector<size_t> cuts = {0, sample.size() - 1};
  std::ranges::sample(places, std::back_inserter(cuts), kCuts, random);
  for (const size_t length : cuts) {
    // A copy of exactly this length, so that the sanitizer sees a read past its end.
    read(base::Bytes(sample.begin(), sample.begin() + length));
  }

  for (size_t round = 0; round < kOverwrites; ++round) {
    base::Bytes damaged(sample.begin(), sample.end());
    const size_t place = places[random() % places.size()];
    const size_t length = std::min(size_t{1} << random() % 4, damaged.size() - place);
    const uint8_t value = round % 4 == 0 ? random() : kHostileBytes[random() % std::size(kHostileBytes)];
    std::fill_n(&damaged[place], length, value);
    read(damaged);
  }
}

}  // namespace test
