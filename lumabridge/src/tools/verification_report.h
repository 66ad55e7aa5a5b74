#pragma once

#include "lumabridge/src/tools/verification_findings.h"

namespace lumabridge::observer {

// Writes a finished verification to the log.
void Report(const VerificationFindings& findings);

}  // namespace lumabridge::observer
