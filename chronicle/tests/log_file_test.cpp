#include <gtest/gtest.h>

#include <test_support/files.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <functional>
#include <string>

#include "log_file.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// Appends through a handle on the directory, as the library does.
bool append_in(const fs::path& directory, std::string_view entry) {
  return chronicle::append_entry(chronicle::open_directory(directory).get(), entry);
}

// Runs the attempt in a child that is killed after a few seconds, so an open that blocks shows
// as a failure instead of a hung suite. Returns what the attempt returned.
bool run_in_child(const std::function<bool()>& attempt) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(5);
    ::_exit(attempt() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) throw std::runtime_error("the attempt did not end by itself");
  return WEXITSTATUS(status) == 1;
}

// Root writes through read-only permissions, so the attempt runs in a child that has given up
// root. Returns what the attempt returned.
bool run_unprivileged(const std::function<bool()>& attempt) {
  if (::geteuid() != 0) return attempt();
  const pid_t child = ::fork();
  if (child == 0) {
    const uid_t nobody = 65534;
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
    ::_exit(attempt() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 2)
    throw std::runtime_error("no unprivileged child");
  return WEXITSTATUS(status) == 1;
}

TEST(ChronicleLogFile, FirstCallCreatesTheFileLaterCallsOnlyAppend) {
  TempDir dir;
  const fs::path path = dir.path() / "Log.txt";
  ASSERT_TRUE(append_in(dir.path(), "first\r\n\r\n"));
  EXPECT_EQ(read_file(path), "first\r\n\r\n");
  ASSERT_TRUE(append_in(dir.path(), "second\r\n\r\n"));
  EXPECT_EQ(read_file(path), "first\r\n\r\nsecond\r\n\r\n");
}

TEST(ChronicleLogFile, ExistingContentIsNeverRewritten) {
  TempDir dir;
  const fs::path path = dir.path() / "Log.txt";
  const std::string old(
      "\xEF\xBB\xBF"
      "old bytes\n\0kept",
      18);
  write_file(path, old);
  ASSERT_TRUE(append_in(dir.path(), "new"));
  EXPECT_EQ(read_file(path), old + "new");
}

TEST(ChronicleLogFile, ReadOnlyFileStaysUnchanged) {
  TempDir dir;
  fs::permissions(dir.path(),
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  const fs::path path = dir.path() / "Log.txt";
  write_file(path, "before");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(run_unprivileged([&] { return append_in(dir.path(), "entry"); }));
  EXPECT_EQ(read_file(path), "before");
}

// Whatever sits at the name, the call returns promptly and leaves it as it was.
TEST(ChronicleLogFile, NothingAtTheNameBlocksTheCall) {
  const struct Case {
    const char* what;
    std::function<void(const fs::path& dir, const fs::path& log)> make;
    bool written;
    const char* target;  // where a written entry can be read back, if anywhere
  } cases[] = {
      {"FIFO without a reader",
       [](const fs::path&, const fs::path& log) { ::mkfifo(log.c_str(), 0644); }, false, nullptr},
      {"link to a FIFO without a reader",
       [](const fs::path& dir, const fs::path& log) {
         ::mkfifo((dir / "target").c_str(), 0644);
         fs::create_symlink(dir / "target", log);
       },
       false, nullptr},
      {"directory", [](const fs::path&, const fs::path& log) { fs::create_directory(log); }, false,
       nullptr},
      {"link to a full device",
       [](const fs::path&, const fs::path& log) { fs::create_symlink("/dev/full", log); }, false,
       nullptr},
      {"link to /dev/null, the log turned off",
       [](const fs::path&, const fs::path& log) { fs::create_symlink("/dev/null", log); }, true,
       nullptr},
      {"link to a regular file",
       [](const fs::path& dir, const fs::path& log) {
         write_file(dir / "target", "");
         fs::create_symlink(dir / "target", log);
       },
       true, "target"},
      {"dangling link",
       [](const fs::path& dir, const fs::path& log) { fs::create_symlink(dir / "target", log); },
       true, "target"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path log = dir.path() / "Log.txt";
    c.make(dir.path(), log);
    const fs::file_type kind = fs::symlink_status(log).type();
    EXPECT_EQ(run_in_child([&] { return append_in(dir.path(), "entry"); }), c.written) << c.what;
    if (c.target != nullptr) {
      EXPECT_EQ(read_file(dir.path() / c.target), "entry") << c.what;
    }
    EXPECT_EQ(fs::symlink_status(log).type(), kind) << c.what;
    if (fs::is_directory(log)) {
      EXPECT_TRUE(fs::is_empty(log)) << c.what;
    }
  }
}

// A FIFO somebody reads (a live view of the log) gets whole entries; once it is full, further
// entries are dropped instead of waiting for the reader.
TEST(ChronicleLogFile, FIFOWithAReaderGetsWholeEntriesAndNeverWaits) {
  TempDir dir;
  const fs::path log = dir.path() / "Log.txt";
  ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
  const posix::UniqueFd reader(::open(log.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader);
  EXPECT_TRUE(run_in_child([&] { return append_in(dir.path(), "entry"); }));
  char bytes[16] = {};
  EXPECT_EQ(::read(reader.get(), bytes, sizeof bytes), 5);
  EXPECT_EQ(std::string(bytes, 5), "entry");

  const std::string big(4000, 'e');  // a pipe takes writes of this size whole or not at all
  EXPECT_TRUE(run_in_child([&] {
    int taken = 0;
    while (append_in(dir.path(), big)) ++taken;
    return taken > 0 && !append_in(dir.path(), big);
  }));
  std::string drained;
  char chunk[65536];
  ssize_t got;
  while ((got = ::read(reader.get(), chunk, sizeof chunk)) > 0) drained.append(chunk, got);
  EXPECT_FALSE(drained.empty());
  EXPECT_EQ(drained.size() % big.size(), 0u) << "no part of an entry";
}

// A full disk, made by a file-size limit in a child: an entry that does not fit leaves no part
// of itself behind, and the entries before it stay as they were.
TEST(ChronicleLogFile, WriteThatFailsPartWayLeavesNoPartOfTheEntry) {
  const std::string before = "whole entry\r\n\r\n";
  const std::string entry(100, 'e');
  const struct {
    std::size_t room;  // bytes the limit allows after the existing content
    bool written;
  } cases[] = {{0, false}, {1, false}, {entry.size() - 1, false}, {entry.size(), true}};
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path log = dir.path() / "Log.txt";
    write_file(log, before);
    const bool written = run_in_child([&] {
      std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead of a kill
      const rlimit limit{before.size() + c.room, before.size() + c.room};
      return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 && append_in(dir.path(), entry);
    });
    EXPECT_EQ(written, c.written) << c.room;
    EXPECT_EQ(read_file(log), c.written ? before + entry : before) << c.room;
  }
}

TEST(ChronicleLogFile, MissingDirectoryIsNotCreated) {
  TempDir dir;
  EXPECT_FALSE(append_in(dir.path() / "gone", "entry"));
  EXPECT_FALSE(fs::exists(dir.path() / "gone"));
}

TEST(ChronicleLogFile, NoDirectoryWritesNothing) {
  EXPECT_FALSE(chronicle::append_entry(-1, "entry"));
}

TEST(ChronicleLogFile, HostDirectoryIsTheOneOfThisExecutable) {
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  struct stat expected {
  }, actual{};
  ASSERT_EQ(::stat(exe.parent_path().c_str(), &expected), 0);
  ASSERT_EQ(::fstat(chronicle::host_directory(), &actual), 0);
  EXPECT_EQ(actual.st_dev, expected.st_dev);
  EXPECT_EQ(actual.st_ino, expected.st_ino);
  EXPECT_EQ(chronicle::host_directory(), chronicle::host_directory());
}

constexpr uid_t service_user = 65534;  // nobody, standing in for the service's own user

// The packaged layout: Log.txt beside the program is root's link into a log directory the
// service's user owns. Whoever writes, and whatever that user put in its directory, a link is
// followed only when root or the writer made it, and a file with a second name is not written:
// the root-only file never gains a byte.
TEST(ChronicleLogFile, LinksLeadTheLogOnlyWhereTheirMakerMay) {
  const struct Case {
    const char* what;
    uid_t writer;
    // Given the program's directory, its log directory and the root-only file.
    std::function<void(const fs::path& dir, const fs::path& logs, const fs::path& secret)> make;
    bool written;
  } cases[] = {
      {"root by hand, through the packaged link into the service's file", 0,
       [](const fs::path& dir, const fs::path& logs, const fs::path&) {
         write_file(logs / "Log.txt", "");
         ASSERT_EQ(::chown((logs / "Log.txt").c_str(), service_user, service_user), 0);
         fs::create_symlink(logs / "Log.txt", dir / "Log.txt");
       },
       true},
      {"the service's user, through the packaged link, creating its file", service_user,
       [](const fs::path& dir, const fs::path& logs, const fs::path&) {
         fs::create_symlink(logs / "Log.txt", dir / "Log.txt");
       },
       true},
      {"root by hand after the service's user made its file a link to root's", 0,
       [](const fs::path& dir, const fs::path& logs, const fs::path& secret) {
         fs::create_symlink(secret, logs / "Log.txt");
         ASSERT_EQ(::lchown((logs / "Log.txt").c_str(), service_user, service_user), 0);
         fs::create_symlink(logs / "Log.txt", dir / "Log.txt");
       },
       false},
      {"root by hand, another user's link at the name itself", 0,
       [](const fs::path& dir, const fs::path&, const fs::path& secret) {
         fs::create_symlink(secret, dir / "Log.txt");
         ASSERT_EQ(::lchown((dir / "Log.txt").c_str(), service_user, service_user), 0);
       },
       false},
      {"root by hand, a second name of root's own file", 0,
       [](const fs::path& dir, const fs::path&, const fs::path& secret) {
         fs::create_hard_link(secret, dir / "Log.txt");
       },
       false},
  };
  if (::geteuid() != 0) GTEST_SKIP() << "files of other users need root to make";
  for (const Case& c : cases) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    const fs::path logs = dir.path() / "logs", secret = dir.path() / "secret";
    fs::create_directory(logs);
    ASSERT_EQ(::chown(logs.c_str(), service_user, service_user), 0);
    write_file(secret, "root only\n");
    fs::permissions(secret, fs::perms(0600));
    c.make(dir.path(), logs, secret);
    const bool written = run_in_child([&] {
      if (c.writer != 0 && (::setgid(c.writer) != 0 || ::setuid(c.writer) != 0)) return false;
      return append_in(dir.path(), "entry");
    });
    EXPECT_EQ(written, c.written) << c.what;
    EXPECT_EQ(read_file(secret), "root only\n") << c.what;
    if (c.written) {
      EXPECT_EQ(read_file(logs / "Log.txt"), "entry") << c.what;
    }
  }
}

}  // namespace
