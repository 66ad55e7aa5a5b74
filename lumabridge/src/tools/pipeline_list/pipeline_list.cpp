/*
 * Converts between stored pipelines, which carry microcode, and lists that refer to the game's own
 * programs. Making a list merges the storages, looks for a game program from which each distinct
 * shader can be rebuilt, and then keeps the translations and pipelines whose shaders were found.
 * Applying a list finds those programs by their keys, patches copies of them and checks the
 * hashes. In both directions the shaders come first, because the set of keys that they leave
 * decides which other records are kept.
 */
#include "lumabridge/src/tools/pipeline_list/pipeline_list.h"

#include <rex/logging.h>

#include <algorithm>
#include <optional>

#include "lumabridge/src/draw/pipelines/storage.h"
#include "platform/path.h"

namespace lumabridge {
namespace {

using KeySet = std::unordered_set<uint64_t>;

// Without patches the game's words are the shader itself, so its hash also serves as the key.
// ListVertexShader replaces the key when it finds a program to patch.
ListedShader Unpatched(const StoredShader& shader) {
  return {.type = shader.type,
          .wordCount = static_cast<uint32_t>(shader.microcode.size()),
          .hash = shader.hash,
          .gameKey = shader.hash};
}

size_t PatchedFieldCount(std::span<const ShaderPatch> patches) {
  size_t count = 0;
  for (const ShaderPatch& patch : patches) count += patch.values.size();
  return count;
}

// Needs a game program that ends in exactly these words; patches are tried for vertex shaders
// only.
std::optional<ListedShader> ListPixelShader(const StoredShader& shader, GameShaders& index, MakeListCounts& counts) {
  const ListedShader listed = Unpatched(shader);
  if (index.Find(listed.type, listed.wordCount, listed.gameKey).empty()) return std::nullopt;
  ++counts.pixelShadersFound;
  return listed;
}

// Takes the game's program that needs the fewest fields patched, and the earliest among equals.
std::optional<ListedShader> ListVertexShader(const StoredShader& shader, const GameShaders& index,
                                             MakeListCounts& counts) {
  // Listed once, from the captured program. This serves for each candidate, because one that
  // differs outside the listed instructions is rejected by the comparison.
  const InstructionList instructions = ListInstructions(shader.microcode);
  std::optional<ListedShader> best;
  bool patchedBeyondLayout = false;
  for (const GameProgram& program : index.Programs()) {
    if (program.type != ShaderType::Vertex || program.words.size() < shader.microcode.size()) continue;
    // Programs are aligned at their ends: for a shader of 180 words, a game program of 200 is
    // compared from its word 20.
    const auto candidate = std::span(program.words).last(shader.microcode.size());
    auto [kind, patches] = CompareVertexPrograms(candidate, shader.microcode, instructions);
    // Remembered across the candidates, but counted only if none of them can be used.
    patchedBeyondLayout |= kind == ProgramDifference::Kind::FetchBeyondItsFields;
    // The same test that ApplyPipelineList makes, so a shader enters the list only if its patches
    // were seen to give its hash.
    if (kind != ProgramDifference::Kind::Patchable || ProgramHash(ApplyPatches(candidate, patches)) != shader.hash)
      continue;
    // With candidates that need 4, 2 and 2 fields, the second is taken.
    if (best && PatchedFieldCount(patches) >= PatchedFieldCount(best->patches)) continue;
    best = Unpatched(shader);
    best->gameKey = ProgramHash(candidate);
    best->patches = std::move(patches);
    // No later candidate can need fewer fields than none.
    if (best->patches.empty()) break;
  }

  if (best) {
    ++counts.vertexShadersFound;
    // Adds one for the shader, however many of its patches are of ALU instructions.
    counts.withLinkedExports += std::ranges::count(best->patches, ShaderPatch::Kind::Alu, &ShaderPatch::kind) != 0;
  } else {
    counts.patchedBeyondLayout += patchedBeyondLayout;
  }
  return best;
}

// Gives the keys of the shaders listed.
KeySet ListShaders(std::span<const StoredShader> shaders, GameShaders& index, PipelineList& list,
                   MakeListCounts& counts) {
  KeySet seen, listed;
  for (const StoredShader& shader : shaders) {
    // Shaders that were left out are remembered too, so a repeat from another storage is neither
    // counted nor warned about again.
    if (!seen.insert(shader.Key()).second) continue;
    ++counts.shaders;
    auto found = shader.type == ShaderType::Vertex ? ListVertexShader(shader, index, counts)
                                                   : ListPixelShader(shader, index, counts);
    if (found) {
      listed.insert(shader.Key());
      list.shaders.push_back(std::move(*found));
    } else {
      ++counts.shadersLeftOut;
      rex::LogWarning(
          "[lumabridge] pipeline list: {} shader {:016X} ({} dwords) left out: not in the game's shader files",
          ShaderTypeName(shader.type), shader.hash, shader.microcode.size());
    }
  }
  return listed;
}

template <typename Record>
std::vector<Record> Distinct(std::vector<Record> records) {
  // The first record with a key stays, and the order is kept.
  KeySet seen;
  std::erase_if(records, [&](const Record& record) { return !seen.insert(record.Key()).second; });
  return records;
}

// Appends the records that have their shaders, and gives their number.
template <typename Record>
uint32_t KeepWithShaders(const std::vector<Record>& records, const KeySet& shaderKeys, std::vector<Record>& kept) {
  // ApplyPipelineList passes records that may already hold others, so only the growth is counted.
  const size_t before = kept.size();
  std::ranges::copy_if(records, std::back_inserter(kept),
                       [&](const Record& record) { return record.HasShadersAmong(shaderKeys); });
  return static_cast<uint32_t>(kept.size() - before);
}

}  // namespace

bool MakePipelineList(GameShaders& index, uint32_t id, std::span<const std::filesystem::path> inputs,
                      PipelineList& list, MakeListCounts& counts) {
  list = {.id = id};
  StoredRecords records;
  for (const std::filesystem::path& input : inputs) {
    // All inputs are read before anything is listed, so a failure leaves no records from the
    // earlier ones in the list.
    if (!ReadStoredPipelines(input, records)) {
      rex::LogError("[lumabridge] pipeline list: {} is missing or of another version", platform::ToUtf8(input));
      return false;
    }
    ++counts.storages;
  }

  const KeySet listed = ListShaders(records.shaders, index, list, counts);
  // Repeats go before the counting, so the numbers left out are of distinct records: 1000 of which
  // 940 are kept give 60.
  const auto translations = Distinct(std::move(records.translations));
  const auto pipelines = Distinct(std::move(records.pipelines));
  counts.translations = KeepWithShaders(translations, listed, list.translations);
  counts.pipelines = KeepWithShaders(pipelines, listed, list.pipelines);
  counts.translationsLeftOut = static_cast<uint32_t>(translations.size()) - counts.translations;
  counts.pipelinesLeftOut = static_cast<uint32_t>(pipelines.size()) - counts.pipelines;
  return true;
}

void ApplyPipelineList(const PipelineList& list, GameShaders& index, StoredRecords& records, ApplyListCounts& counts) {
  KeySet rebuilt;
  for (const ListedShader& listed : list.shaders) {
    const auto original = index.Find(listed.type, listed.wordCount, listed.gameKey);
    // A missing program gives an empty span, on which the patches have no effect; the empty shader
    // is then dropped below.
    StoredShader shader{listed.type, listed.hash, ApplyPatches(original, listed.patches)};
    if (original.empty()) {
      ++counts.notFound;
    } else if (ProgramHash(shader.microcode) != listed.hash) {
      ++counts.withAnotherHash;
    } else {
      ++counts.rebuilt;
      // The key is taken before the shader is moved away.
      rebuilt.insert(shader.Key());
      records.shaders.push_back(std::move(shader));
    }
  }
  // Looks only at shaders rebuilt in this call. A record whose shader was already in `records`,
  // but could not be rebuilt from the list, is not added.
  counts.translations = KeepWithShaders(list.translations, rebuilt, records.translations);
  counts.pipelines = KeepWithShaders(list.pipelines, rebuilt, records.pipelines);
}

}  // namespace lumabridge
