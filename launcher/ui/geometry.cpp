/*
 * Holds the UI scale that Scaled() multiplies by, 1 until SetScale() runs.
 */
#include "launcher/ui/geometry.h"

namespace launcher::ui {
namespace {

float uiScale = 1;

}  // namespace

void SetScale(float scale) { uiScale = scale; }

float Scale() { return uiScale; }

}  // namespace launcher::ui
