#pragma once
// Where a program keeps per-user files, by the XDG base-directory rules: settings under
// $XDG_CONFIG_HOME (else ~/.config), data under $XDG_DATA_HOME (else ~/.local/share), and the
// system's default settings in $XDG_CONFIG_DIRS (else /etc/xdg). A relative or empty value
// counts as unset. Free of Qt, so that every part can use it.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace posix::xdg {

// Reads one environment variable; null when unset. Tests pass their own.
using Environment = std::function<const char*(const char*)>;

inline const char* process_environment(const char* name) { return std::getenv(name); }

namespace detail {

inline std::filesystem::path absolute_or_empty(const char* value) {
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

// $HOME, else the home of the account the process runs as; empty when neither is known.
inline std::filesystem::path home(const Environment& environment) {
  if (std::filesystem::path from_environment = absolute_or_empty(environment("HOME"));
      !from_environment.empty())
    return from_environment;
  std::string buffer(16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return {};
  return absolute_or_empty(found->pw_dir);
}

inline std::filesystem::path home_or_fallback(const Environment& environment, const char* variable,
                                              const char* below_home) {
  if (std::filesystem::path set = absolute_or_empty(environment(variable)); !set.empty())
    return set;
  const std::filesystem::path base = home(environment);
  return base.empty() ? base : base / below_home;
}

}  // namespace detail

// Empty when neither the variable nor a home directory is known.
inline std::filesystem::path config_home(const Environment& environment = process_environment) {
  return detail::home_or_fallback(environment, "XDG_CONFIG_HOME", ".config");
}

inline std::filesystem::path data_home(const Environment& environment = process_environment) {
  return detail::home_or_fallback(environment, "XDG_DATA_HOME", ".local/share");
}

// Most important first; relative entries are left out.
inline std::vector<std::filesystem::path> config_dirs(
    const Environment& environment = process_environment) {
  const char* value = environment("XDG_CONFIG_DIRS");
  std::string_view list = value != nullptr && value[0] != '\0' ? value : "/etc/xdg";
  std::vector<std::filesystem::path> dirs;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string entry(list.substr(0, colon));
    if (!entry.empty() && entry.front() == '/') dirs.emplace_back(entry);
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  return dirs;
}

// Creates `dir` and any missing parents with mode 0700, as the rules ask of a base directory
// that does not exist yet. True when `dir` is a directory afterwards.
inline bool make_private_directories(const std::filesystem::path& dir) {
  struct stat info;
  if (::stat(dir.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  if (dir.empty() || dir == dir.parent_path()) return false;
  if (!make_private_directories(dir.parent_path())) return false;
  return ::mkdir(dir.c_str(), 0700) == 0 ||
         (errno == EEXIST && ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

}  // namespace posix::xdg
