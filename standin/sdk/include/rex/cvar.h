// The flag registry: every setting of the game program, by name.
//
//   REX_DEFINE_FLAG(bool, sl2_autoplay, false, "SL2", "Play every note");   // in one source file
//   REX_DECLARE_FLAG(bool, sl2_autoplay);                                   // in its header, if others read it
//   if (REX_FLAG(sl2_autoplay)) ...                                         // a reference to the value
//
// Flags are written during start-up, before other threads exist, and read without locks afterwards.
#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rex::cvar {

enum class FlagType { Boolean = 0, Int32 = 1, Double = 5, String = 6 };

template <typename T>
concept FlagValue =
    std::same_as<T, bool> || std::same_as<T, int32_t> || std::same_as<T, double> || std::same_as<T, std::string>;

struct FlagEntry {
  std::string name;
  FlagType type = FlagType::Boolean;
  std::string category;
  std::string help;
  std::function<bool(std::string_view)> parse;  // false leaves the value as it was
  std::function<std::string()> format;
  std::string defaultText;
};

// Gives the registration's number, or nothing when the name is taken. A flag that is registered late takes what the
// command line and the files have already said of its name.
std::optional<uint64_t> RegisterFlag(FlagEntry entry);
void UnregisterFlag(std::string_view name);
[[nodiscard]] std::optional<FlagEntry> FindFlag(std::string_view name);

// Applies every "--name=value" ("--name" alone is "true") and returns the other arguments. No file overrides them.
std::vector<std::string> Init(std::span<const std::string> arguments);
// Applies each variable REX_<NAME> to its flag, unless the command line gave it. No file overrides these either.
void ApplyEnvironment();
// Keeps configuration files from changing the flag from now on.
void Pin(std::string_view name);
// Applies every top-level key that names a flag. A file that can't be read or parsed is logged and changes nothing.
bool LoadConfig(const std::filesystem::path& path);

// The value as text; empty when no flag has that name.
[[nodiscard]] std::string GetFlagByName(std::string_view name);
// Wins over everything set before. False for an unknown name or a text the flag refuses.
bool SetFlagByName(std::string_view name, std::string_view text);

[[nodiscard]] bool ParseValue(std::string_view text, bool& value);
[[nodiscard]] bool ParseValue(std::string_view text, int32_t& value);
[[nodiscard]] bool ParseValue(std::string_view text, uint32_t& value);
[[nodiscard]] bool ParseValue(std::string_view text, double& value);
[[nodiscard]] bool ParseValue(std::string_view text, std::string& value);
[[nodiscard]] std::string FormatValue(bool value);
[[nodiscard]] std::string FormatValue(int32_t value);
[[nodiscard]] std::string FormatValue(double value);
[[nodiscard]] std::string FormatValue(const std::string& value);

// Another module's flag by name (bool, int, unsigned, double or std::string); T{} when there is none. Takes a lock.
template <typename T>
[[nodiscard]] T Query(std::string_view name) {
  T value{};
  return ParseValue(GetFlagByName(name), value) ? value : T{};
}

// Keeps a variable registered as a flag for its own lifetime; the variable's present value is the default.
class FlagRegistrar {
 public:
  template <FlagValue T>
  FlagRegistrar(const char* name, T& storage, const char* category, const char* help);
  ~FlagRegistrar();
  FlagRegistrar(const FlagRegistrar&) = delete;
  FlagRegistrar& operator=(const FlagRegistrar&) = delete;

 private:
  const char* registeredName_ = nullptr;
};

}  // namespace rex::cvar

#define REX_FLAG(name) FLAGS_##name##_storage_()

#define REX_DECLARE_FLAG(type, name) type& REX_FLAG(name)

#define REX_DEFINE_FLAG(type, name, defaultValue, category, help) \
  type& REX_FLAG(name) {                                          \
    static type value = defaultValue;                             \
    return value;                                                 \
  }                                                               \
  static const ::rex::cvar::FlagRegistrar kFlagRegistrar_##name(#name, REX_FLAG(name), category, help)
