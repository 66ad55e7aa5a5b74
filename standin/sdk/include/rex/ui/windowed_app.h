#pragma once

#include <rex/ui/windowed_app_context.h>

#include <memory>
#include <string>

namespace rex::ui {

class WindowedApp {
 public:
  using Creator = std::unique_ptr<WindowedApp> (*)(WindowedAppContext& context);

  virtual ~WindowedApp() = default;

  // False ends the process with exit code 1, without a message loop.
  [[nodiscard]] virtual bool OnInitialize() = 0;
  // Runs last, whatever OnInitialize returned.
  virtual void OnDestroy() = 0;

  [[nodiscard]] WindowedAppContext& app_context() const { return context_; }
  [[nodiscard]] const std::string& name() const { return name_; }

 protected:
  WindowedApp(WindowedAppContext& context, std::string name) : context_(context), name_(std::move(name)) {}

 private:
  WindowedAppContext& context_;
  std::string name_;
};

// The program's entry point: applies the command line and the environment to the flags, runs the application and
// returns the exit code.
[[nodiscard]] int RunWindowedApp(WindowedApp::Creator create);

}  // namespace rex::ui
