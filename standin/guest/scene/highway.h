// What is drawn over the finished stage: the note highway, through a camera of its own, and the score.
#pragma once

#include "standin/guest/game/cpu.h"
#include "standin/guest/scene/painter.h"

namespace guest::scene {

// `track` is the game's highway, and gives the camera, the length and the notes' speed.
void DrawHighway(Painter& painter, game::Object track, const Moment& moment);
void DrawScore(Painter& painter, const Moment& moment);

}  // namespace guest::scene
