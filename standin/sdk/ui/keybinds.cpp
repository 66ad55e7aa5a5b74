/*
 * Keeps a table of named key binds and runs the callbacks of those that list a pressed key. A
 * mutex guards the table during registration, removal and lookup, but is released before the
 * callbacks run.
 */
#include <rex/flags.h>
#include <rex/ui/keybinds.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "base/text.h"

namespace rex::ui {
namespace {

struct Bind {
  std::string keys;
  std::function<void()> callback;
  bool forDevelopers = false;
  std::optional<cvar::FlagRegistrar> flag;
};

struct BindTable {
  std::mutex mutex;
  std::map<std::string, Bind, std::less<>> binds;
};

BindTable& Table() {
  static BindTable table;
  return table;
}

}  // namespace

void RegisterBind(std::string name, std::string defaultKeys, std::string description, std::function<void()> callback,
                  bool forDevelopers) {
  const std::scoped_lock lock(Table().mutex);
  // Registering a known name again reuses its entry and replaces the contents.
  auto& [storedName, bind] = *Table().binds.try_emplace(std::move(name)).first;
  bind.keys = std::move(defaultKeys);
  bind.callback = std::move(callback);
  bind.forDevelopers = forDevelopers;
  // The name and keys come from the map node, whose address stays the same while other binds are
  // added or removed.
  bind.flag.emplace(storedName.c_str(), bind.keys, "Binds", description.c_str());
}

void UnregisterBind(std::string_view name) {
  const std::scoped_lock lock(Table().mutex);
  Table().binds.erase(std::string(name));
}

bool DispatchKey(std::string_view key) {
  // Callbacks are copied out so that one may register or remove binds without locking the mutex a
  // second time.
  std::vector<std::function<void()>> callbacks;
  {
    const std::scoped_lock lock(Table().mutex);
    for (const auto& [name, bind] : Table().binds) {
      const bool active = !bind.forDevelopers || REX_FLAG(debug_hotkeys);
      if (active && KeyListHas(bind.keys, key)) callbacks.push_back(bind.callback);
    }
  }
  for (const auto& callback : callbacks) callback();
  return !callbacks.empty();
}

bool KeyListHas(std::string_view keys, std::string_view key) {
  // For the list "F3, Escape" the key "escape" matches. An empty key is refused first, or it would
  // match the empty entry in "F3,".
  return !key.empty() && std::ranges::any_of(base::Split(keys, ','), [&](std::string_view listed) {
    return base::EqualsIgnoringCase(base::Trim(listed), key);
  });
}

}  // namespace rex::ui
