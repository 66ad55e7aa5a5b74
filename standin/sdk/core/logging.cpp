/*
 * Sends formatted lines to stderr, to a log file once one is open, and to registered listeners.
 * All categories share one distributing sink, so a sink added there serves every logger at once.
 * Until OpenLogFile succeeds, a ring buffer keeps the latest lines, which are then copied into the
 * file. One mutex orders all of this, and only the level is read without it.
 */
#include <rex/logging.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"

namespace rex {

class Logger : public spdlog::logger {
 public:
  using spdlog::logger::logger;
};

namespace {

// With 300 lines logged before the file opens, the first 44 are missing from it.
constexpr size_t kLinesKeptForTheFile = 256;

struct LevelName {
  std::string_view name;
  LogLevel level;
};
constexpr LevelName kLevelNames[] = {
    {"trace", LogLevel::Trace},     {"debug", LogLevel::Debug}, {"info", LogLevel::Info}, {"warn", LogLevel::Warning},
    {"warning", LogLevel::Warning}, {"error", LogLevel::Error}, {"off", LogLevel::Off},
};
static_assert(static_cast<int>(LogLevel::Error) == spdlog::level::err, "the levels convert by number");

// Unbuffered: the lines before a crash are the ones that matter.
class FileSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
 public:
  explicit FileSink(platform::File file) : file_(std::move(file)) {}

 private:
  // The base class has a null mutex, so callers must hold LogState::mutex.
  void sink_it_(const spdlog::details::log_msg& message) override {
    spdlog::memory_buf_t line;
    formatter_->format(message, line);
    (void)file_.Write(std::string_view(line.data(), line.size()));  // there is nowhere to report a failure
  }
  void flush_() override {}

  platform::File file_;
};

struct LogState {
  LogState() {
    sinks->add_sink(std::make_shared<spdlog::sinks::stderr_sink_st>());
    sinks->add_sink(earlyLines);
  }

  // Atomic, so that VLog can drop a line without taking the mutex.
  std::atomic<LogLevel> level = LogLevel::Info;

  std::mutex mutex;  // guards everything below, the sinks included
  std::shared_ptr<spdlog::sinks::dist_sink_st> sinks = std::make_shared<spdlog::sinks::dist_sink_st>();
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_st> earlyLines =
      std::make_shared<spdlog::sinks::ringbuffer_sink_st>(kLinesKeptForTheFile);
  // A deque, because growing at the end leaves the existing elements in place: the pointers that
  // GetLoggerRaw hands out stay valid when categories are added.
  std::deque<Logger> loggers;  // by category
  std::vector<const LogListener::Callback*> listeners;
};

// Never destroyed: destructors of other static objects log too.
LogState& State() {
  static LogState& state = *new LogState;
  return state;
}

}  // namespace

// The category is the index in the deque, and a name registered twice gets the same one.
LogCategory RegisterLogCategory(std::string_view name) {
  LogState& state = State();
  const std::scoped_lock lock(state.mutex);
  for (size_t index = 0; index < state.loggers.size(); ++index) {
    if (state.loggers[index].name() == name) return static_cast<LogCategory>(index);
  }
  // The logger itself lets everything through, since VLog has already compared the level.
  state.loggers.emplace_back(std::string(name), state.sinks).set_level(spdlog::level::trace);
  return static_cast<LogCategory>(state.loggers.size() - 1);
}

Logger* GetLoggerRaw(LogCategory category) {
  LogState& state = State();
  const std::scoped_lock lock(state.mutex);
  const auto index = static_cast<size_t>(category);
  return index < state.loggers.size() ? &state.loggers[index] : nullptr;
}

Logger& CoreLogger() {
  static Logger& logger = *GetLoggerRaw(RegisterLogCategory("core"));
  return logger;
}

void VLog(Logger& logger, LogLevel level, fmt::string_view format, fmt::format_args arguments) {
  LogState& state = State();
  if (level < state.level) return;
  // Formatted before the lock is taken, so a slow formatter holds up no other thread.
  const std::string line = fmt::vformat(format, arguments);

  const std::scoped_lock lock(state.mutex);
  // Passed as a finished string, so braces in the text are not read as placeholders.
  logger.log(static_cast<spdlog::level::level_enum>(level), spdlog::string_view_t(line));
  // Listeners run with the mutex held. A callback that logs, or that creates or destroys a
  // LogListener, would deadlock.
  for (const LogListener::Callback* listener : state.listeners) (*listener)(level, line);
}

bool OpenLogFile(const std::filesystem::path& path) {
  if (path.has_parent_path() && !platform::CreateFolders(path.parent_path())) return false;
  auto file = platform::File::Open(path, platform::File::Mode::Create);
  if (!file) return false;
  const auto sink = std::make_shared<FileSink>(std::move(*file));

  LogState& state = State();
  const std::scoped_lock lock(state.mutex);
  // Replay and exchange of the sinks happen under one lock, so no line falls between them or
  // reaches the file twice.
  for (const auto& line : state.earlyLines->last_raw()) sink->log(line);
  state.sinks->remove_sink(state.earlyLines);
  state.sinks->add_sink(sink);
  return true;
}

bool SetLogLevel(std::string_view name) {
  for (const LevelName& row : kLevelNames) {
    if (row.name == name) {
      State().level = row.level;
      return true;
    }
  }
  return false;
}

void FlushLog() {
  const std::scoped_lock lock(State().mutex);
  State().sinks->flush();
}

// The list holds the address of callback_, so the object has to stay where it is until it is
// destroyed.
LogListener::LogListener(Callback callback) : callback_(std::move(callback)) {
  const std::scoped_lock lock(State().mutex);
  State().listeners.push_back(&callback_);
}

LogListener::~LogListener() {
  // Waits for a VLog that is calling the listeners; after the removal the callback can no longer
  // be running.
  const std::scoped_lock lock(State().mutex);
  std::erase(State().listeners, &callback_);
}

}  // namespace rex
