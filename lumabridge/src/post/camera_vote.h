#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lumabridge/src/post/view_math.h"

namespace lumabridge {

// Finds the camera's own motion: most of a view's draws stand still, and so share one reprojection (D118).
class CameraVote {
 public:
  struct Outcome {
    Matrix4 mean;        // Of the winner's votes.
    uint32_t votes = 0;  // The winner's.
    uint32_t draws = 0;  // All that gave a reprojection.
  };

  // Votes with a draw's matrices of this frame and the last. Its reprojection, valid until the next call; null when
  // `current` is singular.
  const Matrix4* Add(const Matrix4& current, const Matrix4& last);
  // None while nothing has voted.
  [[nodiscard]] std::optional<Outcome> Result() const;
  void Reset();

 private:
  struct Candidate {
    Matrix4 representative;
    Matrix4 sum{};
    uint32_t votes = 0;
  };

  // Consecutive draws often have the same matrices; they are inverted once.
  struct Ballot {
    Matrix4 current;
    Matrix4 last;
    std::optional<Matrix4> reprojection;
    std::optional<size_t> candidate;
  };

  [[nodiscard]] std::optional<size_t> CandidateFor(const Matrix4& reprojection);

  std::vector<Candidate> candidates_;
  uint32_t draws_ = 0;
  std::optional<Ballot> lastBallot_;
};

}  // namespace lumabridge
