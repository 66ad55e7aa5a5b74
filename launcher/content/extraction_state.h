/*
 * Tells the stages of an extraction run apart: not begun, under way, or ended in one of three
 * ways.
 */
#pragma once

namespace launcher {

enum class ExtractionState { Idle, Running, Done, Failed, Cancelled };

}  // namespace launcher
