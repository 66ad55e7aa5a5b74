/*
 * Gives tests the built launcher and test child, whose paths the build passes in as macros, and
 * runs them from a test's own folder.
 */
#pragma once

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/process.h"

namespace test {

inline const std::filesystem::path kLauncherProgram = platform::ToPath(SL2_LAUNCHER_PROGRAM);
inline const std::filesystem::path kTestChild = platform::ToPath(SL2_TEST_CHILD);

// A failed assertion returns only from here, and the caller goes on.
inline void Install(const std::filesystem::path& program, const std::filesystem::path& as) {
  ASSERT_TRUE(platform::Copy(program, as) && platform::MakeExecutable(as));
}

// Runs a copy of the program, since the launcher lives in the folder of its executable.
inline platform::Process RunIn(const std::filesystem::path& folder, const std::filesystem::path& program,
                               const std::string& commandLine) {
  const std::filesystem::path copy = folder / program.filename();
  Install(program, copy);
  auto process =
      platform::Process::Start({.program = copy, .commandLine = commandLine, .lifetime = platform::Lifetime::Tied});
  // Throws because assertions can't leave a function that returns a value.
  if (!process) throw std::runtime_error(process.GetStatus().Message());
  return *std::move(process);
}

}  // namespace test
