#pragma once

#include <rex/system/graphics_system.h>

#include "lumabridge/src/profile.h"
#include "lumabridge/src/tools/verification_findings.h"

namespace lumabridge::observer {

// Compares one execution of a draw's packet with what was captured at its call. Every execution adds to the tallies;
// the first also decides whether the draw fully matches.
void CompareDraw(CapturedDraw& draw, const rex::system::ObservedDraw& packet, const Profile& profile,
                 VerificationFindings& findings);

}  // namespace lumabridge::observer
