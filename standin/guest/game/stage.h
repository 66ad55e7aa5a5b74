// What moves on the stage in each frame, its cameras and its post-processing, the note highway and the menus' panels.
#pragma once

#include <span>

#include "standin/guest/game/cpu.h"

namespace guest::game {

inline constexpr Field<uint32_t> kVenueLook{0x82A5DDB4}, kGameClock{0x82B092D8};
inline constexpr Field<float> kBlurWidth{0x82A05534};
inline constexpr Field<uint32_t> kScreenTransition{0x82A62FA8}, kPushedScreens{0x82A62FB0}, kCurrentScreen{0x82A62FC0};

namespace game_clock {
inline constexpr Field<float> kNow{16}, kPrevious{20};
}

// The venue's post-processing settings.
namespace look {
inline constexpr uint32_t kSize = 340;
inline constexpr Field<float> kBloom{28}, kGrain{252}, kTrails{312}, kFilmRate{336};
inline constexpr Field<float> kStageRate{340};  // how often the stage is drawn; 0 for every frame
inline constexpr uint32_t kAppliedCopy = 512;   // the settings as the last frame was processed with them

inline constexpr uint32_t kPostProcess = 0x8297FA28;
inline constexpr uint32_t kChooseStageRate = 0x821E3A58;
}  // namespace look

// Moves each of its items by one unit along x in a step. It lies 8 bytes into its owner.
namespace mover {
inline constexpr uint32_t kOffsetInOwner = 8;
inline constexpr Field<uint32_t> kGroupsBegin{40}, kGroupsEnd{44};
inline constexpr Field<uint8_t> kFollowsFilm{61};
inline constexpr Field<int32_t> kCalls{64};
inline constexpr Field<float> kDrawnX{68};  // of its first item

inline constexpr uint32_t kGroupSize = 136, kItemSize = 112;
inline constexpr Field<uint32_t> kGroupActive{8}, kItemsBegin{16}, kItemsEnd{20};
inline constexpr Field<float> kItemX{0};

inline constexpr uint32_t kStep = 0x823E06E8;
}  // namespace mover

namespace lights {
inline constexpr Field<float> kBrightness{0}, kFramesLit{4};
inline constexpr Field<int32_t> kFlickers{8};

inline constexpr uint32_t kFadeIn = 0x82328590;  // by a twentieth of the way to 1
inline constexpr uint32_t kFlicker = 0x824DFFF8;
}  // namespace lights

namespace view {
inline constexpr Field<float> kFieldOfView{700}, kProjectionX{704};
inline constexpr Field<uint32_t> kTargetTexture{736};

inline constexpr uint32_t kSetUp = 0x821E1470;
}  // namespace view

namespace focus {
inline constexpr Field<uint8_t> kEnabled{4};
inline constexpr Field<float> kLeastBlur{8}, kMostBlur{12}, kSidewaysBlur{16}, kUpwardsBlur{20};  // as last drawn

inline constexpr uint32_t kDraw = 0x822F7CC0;
}  // namespace focus

namespace highway {
inline constexpr Field<float> kCameraY{0}, kCameraZ{4}, kFov{8}, kFadeStart{12}, kFadeLength{16}, kTrackSpeed{20};
inline constexpr Field<float> kPitch{24};
inline constexpr Field<float> kNoteSpeed{584}, kLength{588};
inline constexpr Field<uint32_t> kGemTracksBegin{600}, kGemTracksEnd{604};
inline constexpr uint32_t kGemTrackSize = 12;

inline constexpr uint32_t kBuildCamera = 0x823A97A0;   // highway, configuration
inline constexpr uint32_t kUpdate = 0x823AA428;        // highway; f1 the notes' time on it
inline constexpr uint32_t kSetNoteSpeed = 0x822B05A0;  // highway; f1
}  // namespace highway

// Scripting data: a configuration holds an array of nodes, in which each symbol is followed by its value.
namespace data {
inline constexpr uint32_t kConfigType = 0x8205A108, kNodeSize = 8;
enum class NodeType : uint32_t { Integer = 0, Float = 1, Symbol = 5 };
inline constexpr Field<uint32_t> kType{4}, kArray{8}, kNodes{0}, kNodeSymbol{0};
inline constexpr Field<int16_t> kNodeCount{8};
inline constexpr Field<int32_t> kNodeInteger{0};
inline constexpr Field<float> kNodeFloat{0};
inline constexpr Field<NodeType> kNodeType{4};
}  // namespace data

namespace panel {
inline constexpr Field<uint32_t> kBaseTable{4}, kNamedObjectOffset{4}, kName{28}, kScreenName{24};
inline constexpr Field<uint32_t> kMovie{8};
inline constexpr Field<int32_t> kLogoWaits{12}, kUpdates{16};
inline constexpr Field<uint8_t> kShowsSong{45};

inline constexpr uint32_t kWaitForLogos = 0x822B6BF0;
inline constexpr uint32_t kEnter = 0x825687C8;  // starts its movie
inline constexpr uint32_t kUpdateGamePanel = 0x829BC048;
}  // namespace panel

[[nodiscard]] std::span<const rex::GuestFunctionEntry> StageFunctions();

}  // namespace guest::game
