// A child process for tests. It talks through files in its working folder.
//   --ANY ARGUMENT...       writes the arguments, a line each, to "echo" and exits with 7
//   serve NAME              writes "NAME.ready", waits for "go", then writes "NAME.done"
//   parent                  starts "serve tied" and "serve detached", and waits for "go"

#include <thread>

#include "base/whole_file.h"
#include "platform/command_line.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/system.h"

namespace {

using namespace std::chrono_literals;

bool WaitForGo() {
  for (auto waited = 0ms; waited < 120s && !platform::Exists("go"); waited += 5ms) std::this_thread::sleep_for(5ms);
  return platform::Exists("go");
}

bool Write(const std::string& name, std::string_view text = {}) {
  return static_cast<bool>(base::WriteWholeFile(platform::ToPath(name), text));
}

}  // namespace

int main() {
  const std::vector<std::string> arguments = platform::Arguments();
  if (arguments.at(0).starts_with("--")) {
    std::string lines;
    for (const std::string& argument : arguments) lines += argument + '\n';
    return Write("echo", lines) ? 7 : 1;
  }
  if (arguments[0] == "serve") {
    const std::string& name = arguments.at(1);
    return Write(name + ".ready") && WaitForGo() && Write(name + ".done") ? 0 : 1;
  }
  using platform::Lifetime, platform::Process;
  const auto tied = Process::Start({platform::ExecutablePath(), " serve tied", {}, Lifetime::Tied});
  const auto detached = Process::Start({platform::ExecutablePath(), " serve detached", {}, Lifetime::Detached});
  return tied && detached && WaitForGo() ? 0 : 1;
}
