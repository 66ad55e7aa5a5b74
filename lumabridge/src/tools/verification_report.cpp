/*
 * Writes the findings of one verification to the log as readable text. Report builds an index of
 * the calls by address, then goes from the totals to the packets without a draw, the differences
 * by kind and plain observations, and ends with the first mismatches in full. The sections turn
 * tallies, groups and sets into text with the same few helpers, and every message leaves through
 * Say. The findings are only read, so reporting does not change them.
 */
#include "lumabridge/src/tools/verification_report.h"

#include <rex/logging.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "lumabridge/src/capture/guest_access.h"
#include "lumabridge/src/tools/register_names.h"

namespace lumabridge::observer {
namespace {

// How many rows each list gets.
constexpr size_t kRenderStateRows = 24;
constexpr size_t kFetchRows = 12;
constexpr size_t kFloatRows = 16;
constexpr size_t kBoolLoopRows = 8;
constexpr size_t kBetweenExecutionsRows = 32;
// Limits just the list of addresses; the packets beyond it are still counted in their group.
constexpr size_t kUnhookedAddresses = 16;

using KeyNamer = std::function<std::string(uint32_t key)>;
using PacketGroups = std::map<std::string, uint32_t>;  // How many packets fit each description.

template <typename... Args>
void Say(fmt::format_string<Args...> format, Args&&... arguments) {
  // The text is formatted first and passed on as an argument, so braces in it are not taken for
  // placeholders.
  rex::LogInfo("[lumabridge] verify: {}", fmt::format(format, std::forward<Args>(arguments)...));
}

// Each item's text, one after the other.
template <typename Items, typename Formatter>
std::string Concatenate(const Items& items, Formatter formatItem) {
  // No separator is added, so each formatter has to begin its text with a blank or a line break.
  std::string text;
  for (const auto& item : items) text += formatItem(item);
  return text;
}

// The blank before the word lets it follow a colon directly, as the other texts do.
std::string OrNone(std::string text) { return text.empty() ? " none" : std::move(text); }

// The namer keeps a view of the prefix, not a copy, so the prefix must outlive it, as a string
// literal does. Numbered("c") turns key 12 into "c12".
KeyNamer Numbered(std::string_view prefix) {
  return [prefix](uint32_t key) { return fmt::format("{}{}", prefix, key); };
}

// The most frequent differences first.
std::string FormatTally(const Tally& tally, size_t limit, const KeyNamer& name) {
  // The map is ordered by key, so its rows are copied out to be sorted by count.
  std::vector<std::pair<uint32_t, TallyEntry>> rows(tally.begin(), tally.end());
  // Being stable, the sort leaves rows with equal counts in the order of their keys, so equal
  // findings give equal reports.
  std::ranges::stable_sort(rows, std::greater{}, [](const auto& row) { return row.second.count; });
  rows.resize(std::min(rows.size(), limit));

  std::string text = Concatenate(rows, [&](const auto& row) {
    const auto& [key, entry] = row;
    // The values come from the first time the key differed. Three differences of key 5, first in
    // draw 7, read "b5 x3 (e.g. #7 cpu=0x1 gpu=0x0)" with the prefix "b".
    return fmt::format("\n    {} x{} (e.g. #{} cpu={:#x} gpu={:#x})", name(key), entry.count, entry.draw, entry.cpu,
                       entry.gpu);
  });
  // Uses the size of the whole tally, as `rows` is already cut: 30 entries with a limit of 24
  // leave "6 more".
  if (tally.size() > limit) text += fmt::format("\n    ... {} more", tally.size() - limit);
  return OrNone(text);
}

// The groups come out in the alphabetical order of their descriptions, not by size, and no groups
// give an empty text.
std::string FormatGroups(const PacketGroups& groups) {
  return Concatenate(groups, [](const auto& group) { return fmt::format("\n    {} x{}", group.first, group.second); });
}

// This text becomes part of a group's key, so packets are counted together when all the values
// shown here agree. Adding a value that varies from packet to packet would split the groups up.
std::string FormatPacketState(const PacketNote& note) {
  return fmt::format("prim {} count {} surface {:#x} color {:#x} depth {:#x} mode {}",
                     static_cast<uint32_t>(note.initiator.primitiveType), uint32_t{note.initiator.indexCount},
                     note.surface, note.color, note.depth, static_cast<uint32_t>(note.mode.edramMode));
}

// Finds the call that wrote an address of the command buffer.
class CallIndex {
 public:
  explicit CallIndex(std::vector<CallRange> calls) : calls_(std::move(calls)) {
    // Stable, so that a call comes after those that wrote nothing at the same place before it.
    std::ranges::stable_sort(calls_, {}, &CallRange::start);
  }

  // The last call that starts at or before the address is the only candidate, and the address must
  // also lie below its end. With calls at 0x100 to 0x140 and 0x180 to 0x1C0, 0x120 finds the first
  // and 0x150 finds none.
  [[nodiscard]] std::optional<std::string_view> NameAt(uint32_t address) const {
    const auto next = std::ranges::upper_bound(calls_, address, {}, &CallRange::start);
    if (next == calls_.begin() || address >= std::prev(next)->end) return std::nullopt;
    return D3DCallName(std::prev(next)->call);
  }

 private:
  std::vector<CallRange> calls_;
};

void ReportTotals(const VerificationFindings& findings) {
  std::map<D3DCall, uint32_t> drawsByCall;
  std::map<uint32_t, uint32_t> drawsByExecutions;
  uint32_t executed = 0;
  for (const auto& [end, draw] : findings.draws) {
    ++drawsByCall[draw.call];
    // Draws that were never executed are counted under 0. A result of " 1x:120 3x:40" means 120
    // draws executed once and 40 executed three times.
    ++drawsByExecutions[draw.executions];
    // The percentage below is taken of these draws, since one that was never executed had nothing
    // to be compared with. With 200 draws, 190 executed and 171 fully matched, it is 90.0 %.
    if (draw.executions != 0) ++executed;
  }

  Say("frames {}..{}: CPU draw calls {}:{}; executions per call:{}", findings.firstFrame, findings.lastFrame,
      findings.draws.size(),
      Concatenate(drawsByCall,
                  [](const auto& row) { return fmt::format(" {}={}", D3DCallName(row.first), row.second); }),
      Concatenate(drawsByExecutions, [](const auto& row) { return fmt::format(" {}x:{}", row.first, row.second); }));
  // Anything short of the After phase is reported as not finished, which includes a run where no
  // verified packet was seen. The share is set to 0 when nothing was executed, to avoid dividing
  // by zero.
  Say("GPU draw packets of the verified frames {} (the GPU {} them; before: {}, after: {}): {} matched to a D3D draw "
      "call; {} of {} draw calls fully match the rebuilt state ({:.1f} %); {} packets not matched; shaders without "
      "analysis: {}",
      findings.packetsWithin, findings.phase == PacketPhase::After ? "finished" : "did NOT finish",
      findings.packetsBefore, findings.packetsAfter, findings.packetsMatched, findings.fullyMatched, executed,
      executed == 0 ? 0.0 : 100.0 * static_cast<double>(findings.fullyMatched) / executed, findings.unmatched.size(),
      findings.shadersWithoutAnalysis);
  Say("packets read: {} calls ({} not fully), {} indirect buffers, {} literal vec4 loads", findings.calls.size(),
      findings.callsNotFullyRead, findings.indirectBuffers, findings.literalLoads);
}

void ReportUnmatchedPackets(const std::vector<PacketNote>& notes, const CallIndex& calls) {
  PacketGroups groups;
  std::vector<uint32_t> unhooked;
  for (const PacketNote& note : notes) {
    // A packet inside a known call is grouped by that call and its state. One outside is grouped
    // without its state, and its address is kept so that the code that wrote it can be looked for.
    if (const auto call = calls.NameAt(note.address)) {
      ++groups[fmt::format("{} ({})", *call, FormatPacketState(note))];
    } else {
      ++groups["written outside any hooked call"];
      if (unhooked.size() < kUnhookedAddresses) unhooked.push_back(note.address);
    }
  }
  Say("unmatched draw packets by the call that wrote them:{}", OrNone(FormatGroups(groups)));
  // The address list is a message of its own, and is left out when each packet had a call.
  if (unhooked.empty()) return;
  Say("  draw packets written outside any hooked call, first addresses:{}",
      Concatenate(unhooked, [](uint32_t address) { return fmt::format(" {:#x}", address); }));
}

void ReportPacketsOutsideRing(const std::vector<PacketNote>& notes, const CallIndex& calls) {
  PacketGroups groups;
  for (const PacketNote& note : notes) {
    // These packets have no call of their own, so the last ring packet before them stands in to
    // show where they were reached from. The key holds the PageKey of the address, so packets are
    // counted together when that, the state and both programs agree.
    ++groups[fmt::format("after {}: at {:#x}.. {} vs {:016x} ps {:016x}", calls.NameAt(note.after).value_or("?"),
                         PageKey(note.address), FormatPacketState(note), note.programHash[0], note.programHash[1])];
  }
  // The total is part of the line, so an empty list already reads as 0 and needs no "none".
  Say("draw packets from buffers outside the command buffer ring: {}{}", notes.size(), FormatGroups(groups));
}

void ReportProgramMismatches(const ProgramMismatches& mismatches, std::string_view stage) {
  // The hashes are just the first few pairs, so there can be far more draws than pairs listed.
  Say("{} program mismatches (tracker's microcode vs the command processor's): {} draws, {} with an inline program; "
      "tracker/CP hashes:{}",
      stage, mismatches.draws, mismatches.inlineDraws, OrNone(Concatenate(mismatches.hashes, [](const auto& pair) {
        return fmt::format(" {:016x}/{:016x}", pair.first, pair.second);
      })));
}

void ReportDifferences(const VerificationFindings& findings) {
  Say("render state mismatches:{}", FormatTally(findings.renderState, kRenderStateRows, RegisterName));
  Say("vertex fetch mismatches (constants the VS reads):{}",
      FormatTally(findings.vertexFetch, kFetchRows, Numbered("vfetch")));
  // Slots that no shader reads are included, so a difference here need not affect what is drawn,
  // unlike one in the vertex fetches above.
  Say("texture fetch slot differences (all slots, read or not):{}",
      FormatTally(findings.textureFetch, kFetchRows, Numbered("tfetch")));
  for (size_t stage = 0; stage < kStageCount; ++stage) {
    // The number compared gives the scale: no mismatches mean little if nothing was compared.
    Say("{} float constant mismatches ({} compared):{}", kStageLabels[stage], findings.floatsCompared[stage],
        FormatTally(findings.floatConstants[stage], kFloatRows, Numbered("c")));
  }
  for (size_t stage = 0; stage < kStageCount; ++stage)
    ReportProgramMismatches(findings.programs[stage], kStageNames[stage]);
  Say("bool constant mismatches:{}", FormatTally(findings.boolConstants, kBoolLoopRows, Numbered("b")));
  Say("loop constant mismatches:{}", FormatTally(findings.loopConstants, kBoolLoopRows, Numbered("i")));
}

// Unlike the differences, these lines do not by themselves point to a wrong value in the tracker.
// They show which conditions the frames contained.
void ReportObservations(const VerificationFindings& findings) {
  Say("SQ_VS_CONST / SQ_PS_CONST seen:{}", Concatenate(findings.constantBases, [](const auto& bases) {
        return fmt::format(" (VS {:#x}, PS {:#x})", bases.first, bases.second);
      }));
  // A packet in a tiled pass runs once for each tile, so registers that are set per tile are
  // expected here.
  Say("registers that differ between executions of the same packet (tiles):{}",
      FormatTally(findings.betweenExecutions, kBetweenExecutionsRows, RegisterName));
  Say("shaders with memexport:{}", OrNone(Concatenate(findings.memoryExportingShaders,
                                                      [](uint64_t hash) { return fmt::format(" {:016x}", hash); })));
}

}  // namespace

void Report(const VerificationFindings& findings) {
  // Built once from a copy of the calls, because sorting would otherwise disturb the order in the
  // findings.
  const CallIndex calls(findings.calls);
  ReportTotals(findings);
  ReportUnmatchedPackets(findings.unmatched, calls);
  ReportPacketsOutsideRing(findings.outsideRing, calls);
  ReportDifferences(findings);
  ReportObservations(findings);
  for (const std::string& line : findings.firstMismatches) Say("  first mismatch of {}", line);
}

}  // namespace lumabridge::observer
