/*
 * A process-wide atomic flag that an ExitCodeFault raises for its lifetime and ExitCodeHidden
 * reports.
 */
#include "platform/process.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> hidden = false;

}  // namespace

ExitCodeFault::ExitCodeFault() { hidden = true; }

ExitCodeFault::~ExitCodeFault() { hidden = false; }

bool ExitCodeHidden() { return hidden; }

}  // namespace platform
