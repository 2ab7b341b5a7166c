#include <server/chronicle_log.h>

#include <server/server_texts.h>

#include <posix/run_directory.h>

#include <dlfcn.h>

namespace server {

std::vector<std::string> ChronicleLog::default_candidates() {
  return {posix::run_directory().string() + "/" + std::string(chronicle_library),
          std::string(chronicle_library)};
}

std::string ChronicleLog::missing_message() {
  std::string message(texts::missing_library);
  message.append(chronicle_library).append(texts::missing_function).append(chronicle_function);
  return message.append(texts::program_ends);
}

ChronicleLog::ChronicleLog(std::vector<std::string> candidates, MissingHandler on_missing)
    : candidates_(std::move(candidates)), on_missing_(std::move(on_missing)) {}

void ChronicleLog::log(std::string_view text, int category) {
  if (state_ == State::unbound) bind();
  if (state_ != State::bound) return;
  terminated_.assign(text);  // zero-terminated for the C function
  function_(terminated_.c_str(), category);
}

// The first candidate that loads is the library; it stays loaded until the program ends.
void ChronicleLog::bind() {
  for (const std::string& candidate : candidates_) {
    void* library = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) continue;
    function_ =
        reinterpret_cast<Function>(::dlsym(library, std::string(chronicle_function).c_str()));
    break;
  }
  // Marked before the handler runs: a handler that waits in a message box may see more log
  // calls, and those are dropped instead of asking again.
  state_ = function_ != nullptr ? State::bound : State::missing;
  if (state_ == State::missing && on_missing_) on_missing_(missing_message());
}

}  // namespace server
