#include <rex/flags.h>
#include <rex/logging.h>
#include <rex/ui/windowed_app.h>

#include <cstdlib>

#include "platform/command_line.h"

namespace rex::ui {

int RunWindowedApp(WindowedApp::Creator create) {
  cvar::Init(platform::Arguments());
  cvar::ApplyEnvironment();
  SetLogLevel(REX_FLAG(log_level));

  // Never destroyed: a renderer's threads post to it until they are stopped at exit.
  static WindowedAppContext* const context = WindowedAppContext::Create().release();
  if (!context) return EXIT_FAILURE;

  const std::unique_ptr<WindowedApp> app = create(*context);
  const int exitCode = app->OnInitialize() ? context->RunMainMessageLoop() : EXIT_FAILURE;
  app->OnDestroy();
  FlushLog();
  return exitCode;
}

}  // namespace rex::ui
