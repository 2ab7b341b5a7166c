#pragma once
// Temporary directories, and files read and written whole.
#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  // Named "<prefix>-XXXXXX"; throws when it cannot be made.
  explicit TempDir(std::string_view prefix = "fiar-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Replaces the file's bytes (creating it).
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace test_support
