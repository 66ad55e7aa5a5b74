#pragma once

#include <optional>

#include "base/task.h"
#include "launcher/updates/update.h"

namespace launcher {

// The App's state of the update check and the update job.
struct Updates {
  base::Task<UpdateCheck> updateCheckTask;
  std::optional<UpdateCheck> updateCheck;  // the last result
  Update update;
};

}  // namespace launcher
