/*
 * Tells from the flags whether a tool is to run in place of the game, and runs it.
 * ToolModeRequested has to be asked first, because RunTools takes it that one of the two tool
 * flags is set. Making a list gathers stored pipelines whose shaders are found in the game's
 * files; preparing takes such a list in and compiles it. Either tool's success becomes the exit
 * code.
 */
#include "lumabridge/src/tools/tool_modes.h"

#include <rex/filesystem.h>
#include <rex/logging.h>

#include <cstdlib>

#include "base/text.h"
#include "lumabridge/src/flags.h"
#include "lumabridge/src/tools/pipeline_list/pipeline_list.h"
#include "lumabridge/src/tools/prepare.h"

// When lumabridge_prepare_pipelines is set as well, this flag wins and nothing is prepared.
REX_DEFINE_FLAG(std::string, lumabridge_make_pipeline_list, "", lumabridge::kFlagCategory,
                "Tool mode (D129): write a pipeline list to this file from the stored pipelines named by "
                "lumabridge_pipeline_list_inputs, and quit without starting the game");
// Read only while a list is made; it does not start a tool by itself.
REX_DEFINE_FLAG(
    std::string, lumabridge_pipeline_list_inputs, "", lumabridge::kFlagCategory,
    "The stored pipelines (<TITLEID>.pipelines files) a pipeline list is made from, separated by '|' (D129)");
REX_DEFINE_FLAG(std::string, lumabridge_prepare_pipelines, "", lumabridge::kFlagCategory,
                "Tool mode (D129): compile the pipeline list beside the executable and the stored pipelines for this "
                "GPU and driver, write the progress to this file, and quit without starting the game (the launcher's "
                "\"Compiling shaders\")");

namespace lumabridge {
namespace {

// Empty pieces are dropped, so "a||b|" gives a and b, and an unset flag gives no inputs, which
// MakeList refuses.
std::vector<std::filesystem::path> ListInputs() {
  std::vector<std::filesystem::path> inputs;
  for (const std::string_view piece : base::Split(REX_FLAG(lumabridge_pipeline_list_inputs), '|')) {
    if (!piece.empty()) inputs.push_back(rex::to_path(piece));
  }
  return inputs;
}

bool MakeList(const Profile& profile, const std::filesystem::path& gameDataRoot) {
  const std::vector<std::filesystem::path> inputs = ListInputs();
  // Shaders may come from named files or through the archive reader, so one of the two is enough.
  // The title is needed because a preparation turns away a list whose title is not its own.
  if (inputs.empty() || profile.title_id == 0 || (profile.shader_files.empty() && !profile.shader_reader)) {
    rex::LogError(
        "[lumabridge] make_pipeline_list: no inputs, or the profile names no title, no shader files and no archive "
        "reader");
    return false;
  }
  GameShaders index;
  if (!index.Load(gameDataRoot, profile)) {
    rex::LogError("[lumabridge] make_pipeline_list: no shader found in the game's files");
    return false;
  }

  PipelineList list;
  MakeListCounts counts;
  // A shader that is not in the game's files is left out, and the translations and pipelines that
  // use it go with it. The counts keep track of both for the log.
  if (!MakePipelineList(index, profile.title_id, inputs, list, counts)) return false;
  const std::string& output = REX_FLAG(lumabridge_make_pipeline_list);
  if (!WritePipelineList(list, rex::to_path(output))) {
    rex::LogError("[lumabridge] make_pipeline_list: cannot write {}", output);
    return false;
  }
  rex::LogInfo(
      "[lumabridge] make_pipeline_list: {} from {} storages: {} of {} shaders ({} pixel, {} vertex of which {} with "
      "their exports linked to a pixel shader; {} not in the game's files, {} of them vertex shaders patched beyond "
      "their vertex layout and exports), {} translations and {} pipelines ({} and {} left out with their shaders)",
      output, counts.storages, list.shaders.size(), counts.shaders, counts.pixelShadersFound, counts.vertexShadersFound,
      counts.withLinkedExports, counts.shadersLeftOut, counts.patchedBeyondLayout, counts.translations,
      counts.pipelines, counts.translationsLeftOut, counts.pipelinesLeftOut);
  return true;
}

}  // namespace

// Each flag holds the path of an output file, so an empty one means that its tool is not wanted.
bool ToolModeRequested() {
  return !REX_FLAG(lumabridge_prepare_pipelines).empty() || !REX_FLAG(lumabridge_make_pipeline_list).empty();
}

int RunTools(const Profile& profile, const std::filesystem::path& gameDataRoot,
             const std::filesystem::path& cacheRoot) {
  // The list flag alone decides. With neither flag set this would prepare with an empty progress
  // path, which reports to no file.
  const bool succeeded =
      REX_FLAG(lumabridge_make_pipeline_list).empty()
          ? Prepare(profile, gameDataRoot, cacheRoot, rex::to_path(REX_FLAG(lumabridge_prepare_pipelines)))
          : MakeList(profile, gameDataRoot);
  return succeeded ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace lumabridge
