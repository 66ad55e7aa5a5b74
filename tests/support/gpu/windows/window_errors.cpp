/*
 * Does nothing, so that tests can call it on either platform.
 */
#include "tests/support/gpu/window_errors.h"

namespace test {

void IgnoreErrorsOfGoneWindows() {}

}  // namespace test
