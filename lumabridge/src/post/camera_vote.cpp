/*
 * Groups the draws' frame-to-frame motions by likeness and averages the largest group. Add turns a
 * pair of matrices into a reprojection, finds or opens a candidate for it and adds a vote. Result
 * picks the candidate with the most votes, and Reset starts the count anew.
 */
#include "lumabridge/src/post/camera_vote.h"

#include <algorithm>
#include <cmath>

namespace lumabridge {

namespace {

constexpr size_t kMaxCandidates = 16;
constexpr double kTolerance = 0.002;  // Of the largest element.

// Scaled so that equal motions give equal matrices.
std::optional<Matrix4> Reprojection(const Matrix4& current, const Matrix4& last) {
  const std::optional<Matrix4> inverse = Invert4x4(current);
  if (!inverse) return std::nullopt;
  Matrix4 reprojection = Multiply(last, *inverse);
  // A corner near zero can't be divided by, so such a matrix stays unscaled.
  if (const double corner = reprojection.back(); std::abs(corner) > 1e-9) {
    for (double& element : reprojection) element /= corner;
  }
  return reprojection;
}

bool Alike(const Matrix4& a, const Matrix4& b) {
  // The tolerance grows with the matrices: if the largest element is 50, two elements may differ
  // by 0.1.
  double largest = 0;
  for (size_t i = 0; i < a.size(); ++i) largest = std::max({largest, std::abs(a[i]), std::abs(b[i])});
  return std::ranges::equal(a, b, [&](double x, double y) { return std::abs(x - y) <= kTolerance * largest; });
}

}  // namespace

const Matrix4* CameraVote::Add(const Matrix4& current, const Matrix4& last) {
  // The kept candidate index stays right for a repeated pair because candidates_ only grows until
  // Reset, which drops the ballot too.
  if (!lastBallot_ || lastBallot_->current != current || lastBallot_->last != last) {
    lastBallot_ = Ballot{current, last, Reprojection(current, last), std::nullopt};
    if (lastBallot_->reprojection) lastBallot_->candidate = CandidateFor(*lastBallot_->reprojection);
  }
  if (!lastBallot_->reprojection) return nullptr;

  const Matrix4& reprojection = *lastBallot_->reprojection;
  ++draws_;
  if (lastBallot_->candidate) {
    Candidate& candidate = candidates_[*lastBallot_->candidate];
    ++candidate.votes;
    for (size_t i = 0; i < reprojection.size(); ++i) candidate.sum[i] += reprojection[i];
  }
  return &reprojection;
}

std::optional<size_t> CameraVote::CandidateFor(const Matrix4& reprojection) {
  for (size_t i = 0; i < candidates_.size(); ++i) {
    if (Alike(candidates_[i].representative, reprojection)) return i;
  }
  // A new motion now finds no group: its draw still counts in draws_ but votes for nothing.
  if (candidates_.size() == kMaxCandidates) return std::nullopt;
  candidates_.push_back({.representative = reprojection});
  return candidates_.size() - 1;
}

std::optional<CameraVote::Outcome> CameraVote::Result() const {
  if (candidates_.empty()) return std::nullopt;
  // The earliest of equals wins. Add votes for a candidate as soon as it is made, so the division
  // below never meets zero votes.
  const Candidate& winner = *std::ranges::max_element(candidates_, {}, &Candidate::votes);
  Outcome outcome{winner.sum, winner.votes, draws_};
  for (double& element : outcome.mean) element /= winner.votes;
  return outcome;
}

void CameraVote::Reset() {
  candidates_.clear();
  draws_ = 0;
  lastBallot_.reset();
}

}  // namespace lumabridge
