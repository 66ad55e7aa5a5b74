#pragma once

#include <gtest/gtest.h>
#include <rex/cvar.h>

#include <string>
#include <string_view>

namespace test {

// Sets a flag of the game program, as the command line would spell it, until the end of the scope.
class ScopedFlag {
 public:
  ScopedFlag(std::string_view name, std::string_view text) : name_(name), former_(rex::cvar::GetFlagByName(name)) {
    EXPECT_TRUE(rex::cvar::SetFlagByName(name, text)) << "--" << name << "=" << text;
  }
  ~ScopedFlag() { rex::cvar::SetFlagByName(name_, former_); }
  ScopedFlag(const ScopedFlag&) = delete;
  ScopedFlag& operator=(const ScopedFlag&) = delete;

 private:
  std::string name_;
  std::string former_;
};

}  // namespace test
