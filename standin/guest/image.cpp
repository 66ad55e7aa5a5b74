/*
 * Joins the function tables of the title, the song, the stage, the sound and the D3D library into
 * one. It is built on the first call and kept in a static, so the pointer handed out stays valid.
 */
#include "standin/guest/image.h"

#include <span>
#include <vector>

#include "standin/guest/d3d/entry_points.h"
#include "standin/guest/game/song.h"
#include "standin/guest/game/sound.h"
#include "standin/guest/game/stage.h"
#include "standin/guest/title.h"

namespace guest {

const rex::GuestFunctionEntry* GuestFunctionMap() {
  static const auto map = [] {
    std::vector<rex::GuestFunctionEntry> rows;
    for (const std::span<const rex::GuestFunctionEntry> functions :
         {TitleFunctions(), game::SongFunctions(), game::StageFunctions(), game::SoundFunctions(),
          d3d::LibraryFunctions()}) {
      rows.insert(rows.end(), functions.begin(), functions.end());
    }
    rows.emplace_back();
    return rows;
  }();
  return map.data();
}

}  // namespace guest
