/*
 * Keeps the flags by name and sets them from text. The values stay in their owners' variables; the
 * registry reaches them through each entry's parse and format callbacks. Init is meant to come
 * first, then ApplyEnvironment, then LoadConfig: a value accepted from an earlier source pins its
 * flag, and the later ones pass over it. Text for a name not yet registered waits until
 * RegisterFlag picks it up. One mutex guards all of this.
 */
#include <rex/cvar.h>
#include <rex/logging.h>
#include <toml++/toml.h>

#include <charconv>
#include <map>
#include <mutex>

#include "base/text.h"
#include "base/whole_file.h"
#include "platform/path.h"
#include "platform/system.h"

namespace rex::cvar {
namespace {

struct Flag {
  FlagEntry entry;
  // Set by the command line, the environment or Pin. It holds off the environment and
  // configuration files, but not SetFlagByName.
  bool pinned = false;
};

// What was said of a name that no flag had yet. Key binds, for one, are registered after the files are read.
struct EarlyValue {
  std::string text;
  bool pinned = false;
};

// Find doesn't lock, so its caller must hold the mutex for as long as it uses the pointer. The
// mutex isn't recursive: a callback or log call made under it must not come back to these
// functions.
struct Registry {
  Flag* Find(std::string_view name) {
    const auto found = flags.find(name);
    return found == flags.end() ? nullptr : &found->second;
  }

  std::mutex mutex;
  std::map<std::string, Flag, std::less<>> flags;
  std::map<std::string, EarlyValue> earlyValues;
  // Only goes up, even when flags are removed, so a registration's number is not given out twice.
  uint64_t registrations = 0;
};

// Made by the first registration, so it outlives every registrar.
Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

template <FlagValue T>
constexpr FlagType kTypeOf = std::same_as<T, bool>      ? FlagType::Boolean
                             : std::same_as<T, int32_t> ? FlagType::Int32
                             : std::same_as<T, double>  ? FlagType::Double
                                                        : FlagType::String;

// Reports whether the text was accepted, so that callers pin a flag only for a value it really
// took.
bool Apply(Flag& flag, std::string_view text, std::string_view source) {
  const bool accepted = flag.entry.parse(text);
  if (!accepted) LogWarning("[config] {}: \"{}\" is not a value of {}", source, text, flag.entry.name);
  return accepted;
}

// None for a table, an array or a date, which no flag takes.
std::optional<std::string> ValueText(const toml::node& node) {
  if (const auto* text = node.as_string()) return text->get();
  if (const auto* boolean = node.as_boolean()) return FormatValue(boolean->get());
  // Numbers go through text like all other sources, so 3000000000 for an int32 flag is rejected by
  // its parser instead of wrapping.
  if (const auto* integer = node.as_integer()) return fmt::to_string(integer->get());
  if (const auto* number = node.as_floating_point()) return fmt::to_string(number->get());
  return std::nullopt;
}

// Digits at the start are enough: "12px" gives 12 and "1.5" gives 1. A leading space or plus sign,
// or a number out of range, fails and leaves the value alone.
template <typename Integer>
bool ParseLeadingInteger(std::string_view text, Integer& value) {
  return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
}

}  // namespace

std::optional<uint64_t> RegisterFlag(FlagEntry entry) {
  Registry& registry = GetRegistry();
  const std::scoped_lock lock(registry.mutex);
  // A copy, as the entry is moved into the map before the name is needed again.
  const std::string name = entry.name;
  const auto [place, added] = registry.flags.try_emplace(name, Flag{std::move(entry)});
  // The first flag of a name stays as it is; the caller learns from the empty result that it has
  // registered nothing.
  if (!added) return std::nullopt;
  // Taken out, so it serves one registration only; if the flag is removed and registered again, it
  // starts from its own value.
  if (const auto early = registry.earlyValues.extract(name)) {
    place->second.pinned = place->second.entry.parse(early.mapped().text) && early.mapped().pinned;
  }
  return ++registry.registrations;
}

// Must happen before the flag's variable goes away, as the entry's callbacks refer to it.
void UnregisterFlag(std::string_view name) {
  const std::scoped_lock lock(GetRegistry().mutex);
  GetRegistry().flags.erase(std::string(name));
}

// The entry is a copy, but its callbacks still reach the flag's own variable. They must not
// outlive it, and calling them doesn't take the lock.
std::optional<FlagEntry> FindFlag(std::string_view name) {
  const std::scoped_lock lock(GetRegistry().mutex);
  const Flag* flag = GetRegistry().Find(name);
  return flag ? std::optional(flag->entry) : std::nullopt;
}

std::vector<std::string> Init(std::span<const std::string> arguments) {
  constexpr std::string_view kPrefix = "--";
  const std::scoped_lock lock(GetRegistry().mutex);
  std::vector<std::string> positional;
  for (const std::string_view argument : arguments) {
    if (!argument.starts_with(kPrefix)) {
      positional.emplace_back(argument);
      continue;
    }
    const std::string_view setting = argument.substr(kPrefix.size());
    const size_t equals = setting.find('=');
    // "--monitor=2" gives monitor and "2"; "--fullscreen" has no equals sign, so the whole of it
    // is the name and the text is "true". Only the first equals sign splits.
    const std::string_view name = setting.substr(0, equals);
    const std::string_view text = equals == std::string_view::npos ? "true" : setting.substr(equals + 1);
    if (Flag* flag = GetRegistry().Find(name)) {
      // With or, a bad repetition doesn't undo a good one: after "--monitor=2 --monitor=x" the
      // value is still 2 and pinned.
      flag->pinned |= Apply(*flag, text, "The command line");
    } else {
      LogInfo("[config] The command line: {} is not a flag at start-up", name);
      GetRegistry().earlyValues[std::string(name)] = {std::string(text), /*pinned=*/true};
    }
  }
  return positional;
}

void ApplyEnvironment() {
  const std::scoped_lock lock(GetRegistry().mutex);
  for (auto& [name, flag] : GetRegistry().flags) {
    // The flag log_level is read from REX_LOG_LEVEL. Only flags registered by now are looked up.
    const std::string variable = "REX_" + base::AsciiUpper(name);
    const auto text = platform::GetEnvironment(variable.c_str());
    // A rejected text leaves the flag unpinned, so a configuration file can still set it.
    if (text && !flag.pinned) flag.pinned = Apply(flag, *text, variable);
  }
}

// Keeps whatever value the flag has now; a name without a flag is ignored.
void Pin(std::string_view name) {
  const std::scoped_lock lock(GetRegistry().mutex);
  if (Flag* flag = GetRegistry().Find(name)) flag->pinned = true;
}

bool LoadConfig(const std::filesystem::path& path) {
  const std::string name = platform::ToUtf8(path);
  const auto contents = base::ReadWholeText(path);
  if (!contents) {
    LogError("[config] {} could not be read: {}", name, contents.GetStatus().Message());
    return false;
  }

  toml::table table;
  try {
    // Parsed in full before any flag is touched, so a file with a syntax error changes nothing.
    table = toml::parse(*contents);
  } catch (const toml::parse_error& error) {
    LogError("[config] {} is not used: line {}: {}", name, error.source().begin.line, error.description());
    return false;
  }

  const std::scoped_lock lock(GetRegistry().mutex);
  for (const auto& [key, node] : table) {
    const auto text = ValueText(node);
    if (!text) continue;
    if (Flag* flag = GetRegistry().Find(key.str())) {
      // Not pinned, so a file loaded later can replace the value.
      if (!flag->pinned) Apply(*flag, *text, name);
    } else if (EarlyValue& early = GetRegistry().earlyValues[std::string(key.str())]; !early.pinned) {
      // Reached only if the command line gave no text for this name, which would have pinned it.
      early.text = *text;
    }
  }
  // Values that were skipped or rejected don't count as a failure.
  return true;
}

// An unknown name gives an empty string, just like a string flag that is empty.
std::string GetFlagByName(std::string_view name) {
  const std::scoped_lock lock(GetRegistry().mutex);
  const Flag* flag = GetRegistry().Find(name);
  return flag ? flag->entry.format() : std::string();
}

// Sets pinned flags too and pins none, so a file loaded afterwards may overwrite the value.
bool SetFlagByName(std::string_view name, std::string_view text) {
  const std::scoped_lock lock(GetRegistry().mutex);
  const Flag* flag = GetRegistry().Find(name);
  return flag && flag->entry.parse(text);
}

// Accepts everything: what isn't one of these three spellings is false, "on" and "True" included.
bool ParseValue(std::string_view text, bool& value) {
  value = text == "1" || text == "yes" || text == "true";
  return true;
}

bool ParseValue(std::string_view text, int32_t& value) { return ParseLeadingInteger(text, value); }
bool ParseValue(std::string_view text, uint32_t& value) { return ParseLeadingInteger(text, value); }

bool ParseValue(std::string_view text, double& value) {
  // from_chars takes no plus sign.
  if (text.starts_with('+')) text.remove_prefix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Unlike integers, the whole text must be a number: "1.5x" is rejected, and the value is
  // untouched because the result went into a local first.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  value = number;
  return true;
}

bool ParseValue(std::string_view text, std::string& value) {
  value = text;
  return true;
}

std::string FormatValue(bool value) { return value ? "true" : "false"; }
std::string FormatValue(int32_t value) { return fmt::to_string(value); }
std::string FormatValue(double value) { return fmt::format("{:f}", value); }
std::string FormatValue(const std::string& value) { return value; }

template <FlagValue T>
FlagRegistrar::FlagRegistrar(const char* name, T& storage, const char* category, const char* help) {
  // The default's text is formatted before RegisterFlag runs, so it shows the variable's initial
  // value even if an early value replaces that at once.
  const auto registration = RegisterFlag({
      .name = name,
      .type = kTypeOf<T>,
      .category = category,
      .help = help,
      .parse = [&storage](std::string_view text) { return ParseValue(text, storage); },
      .format = [&storage] { return FormatValue(storage); },
      .defaultText = FormatValue(storage),
  });
  // Left unset for a duplicate, whose destructor would otherwise remove the first flag of that
  // name.
  if (registration) registeredName_ = name;
}

// The constructor's body is only in this file, so each type a flag may have needs its line here.
template FlagRegistrar::FlagRegistrar(const char*, bool&, const char*, const char*);
template FlagRegistrar::FlagRegistrar(const char*, int32_t&, const char*, const char*);
template FlagRegistrar::FlagRegistrar(const char*, double&, const char*, const char*);
template FlagRegistrar::FlagRegistrar(const char*, std::string&, const char*, const char*);

FlagRegistrar::~FlagRegistrar() {
  if (registeredName_) UnregisterFlag(registeredName_);
}

}  // namespace rex::cvar
