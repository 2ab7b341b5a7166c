#include "log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <posix/run_directory.h>

#include <cerrno>
#include <climits>

namespace chronicle {
namespace {

constexpr const char* log_name = "Log.txt";

ssize_t write_once(int fd, std::string_view bytes) {
  ssize_t written;
  do written = ::write(fd, bytes.data(), bytes.size());
  while (written < 0 && errno == EINTR);
  return written;
}

// A short write means the disk is full or the file-size limit was reached. With O_APPEND our
// bytes went to the end, so the descriptor's offset is right behind them: if the file still
// ends there, it is cut back to where they began and the log holds whole entries only. Another
// process appending between the write and the cut would lose its bytes with ours; the server is
// the only writer in practice, and the window is a few system calls on a full disk.
void take_back(int fd, ssize_t written) {
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  struct stat status {};
  if (end < written || ::fstat(fd, &status) != 0 || status.st_size != end) return;
  (void)::ftruncate(fd, end - written);
}

}  // namespace

posix::UniqueFd open_directory(const std::filesystem::path& path) {
  if (path.empty()) return posix::UniqueFd();
  return posix::UniqueFd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Resolving /proc/self/exe for every entry cost a path walk on every relayed move. The handle is
// the one thing the library keeps between calls: it holds no file open, no buffer and nothing
// of any entry, so every call still opens, appends and closes Log.txt. Through the handle the
// entries stay beside the executable even when its directory is renamed while the host runs.
int host_directory() {
  static posix::UniqueFd directory;
  if (!directory) directory = open_directory(posix::run_directory());
  return directory.get();
}

namespace {

// Symbolic links on the way to the log: the packaged one and one an administrator adds.
constexpr int link_hops = 4;

// A file with more than one name may be another file entirely, linked here by whoever can write
// the directory: a file of the writer's own included, so the rule holds for root as well.
bool one_name(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && (!S_ISREG(status.st_mode) || status.st_nlink == 1);
}

// Nothing at the name can hold the host: a FIFO without a reader or a directory fails to open,
// O_NONBLOCK keeps a FIFO with a reader from waiting when it is full, and O_NOCTTY keeps a
// terminal from becoming the host's. What an administrator links the name to on purpose (a FIFO
// being read, /dev/null) takes the entries.
//
// A symbolic link is followed only when root or the writer itself made it: one made by another
// user (a service's user that can write its log directory) could otherwise lead root, running
// the server by hand, into any file root may write. The packaged link is root's, and the file it
// leads to may belong to the service's user: appending to it gives that user nothing it has not.
// Each link is read through a handle on the link itself, so it cannot be swapped between the
// check and the read.
posix::UniqueFd open_log(int directory, const char* name, int hops) {
  posix::UniqueFd file(::openat(
      directory, name,
      O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
  if (file) return one_name(file.get()) ? std::move(file) : posix::UniqueFd();
  if (errno != ELOOP || hops == 0) return {};
  const posix::UniqueFd link(::openat(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!link || ::fstat(link.get(), &status) != 0 || !S_ISLNK(status.st_mode) ||
      (status.st_uid != 0 && status.st_uid != ::geteuid())) {
    return {};
  }
  char target[PATH_MAX];
  const ssize_t length = ::readlinkat(link.get(), "", target, sizeof target - 1);
  if (length <= 0) return {};
  target[length] = '\0';
  const std::filesystem::path path(target);
  if (!path.has_parent_path()) return open_log(directory, target, hops - 1);
  const posix::UniqueFd parent(
      ::openat(directory, path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!parent) return {};
  return open_log(parent.get(), path.filename().c_str(), hops - 1);
}

}  // namespace

bool append_entry(int directory, std::string_view entry) {
  if (directory < 0) return false;
  const posix::UniqueFd file = open_log(directory, log_name, link_hops);
  if (!file) return false;
  const ssize_t written = write_once(file.get(), entry);
  if (written == static_cast<ssize_t>(entry.size())) return true;
  if (written > 0) take_back(file.get(), written);
  return false;
}

}  // namespace chronicle
