/*
 * Gives each run a private temporary tree: the root holds the program's output, its XDG data and
 * config folders and scratch files, while the client folder beneath holds a copy of the program
 * and its files. The constructor has prepared all this before start; the destructor releases the
 * process before deleting the tree.
 */
#include "board_client_run.h"

#include <test_support/process_memory.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace faults {

namespace fs = std::filesystem;

BoardClientRun::BoardClientRun() {
  std::string pattern = (fs::temp_directory_path() / "client-faults-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, hence a mutable string.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
  root_ = pattern;
  directory_ = root_ / "client";
  fs::create_directory(directory_);
  fs::copy_file(BOARD_CLIENT, directory_ / "board_client");
}

BoardClientRun::~BoardClientRun() {
  // The program is released before its files are removed.
  process_.reset();
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

fs::path BoardClientRun::config_path() const { return directory_ / "SConfig.ini"; }

fs::path BoardClientRun::background_path() const { return directory_ / "背景2.png"; }

void BoardClientRun::write_config(std::uint16_t port, std::string_view host) const {
  std::ofstream(config_path(), std::ios::binary)
      << "[SCG]\r\nIP=" << host << "\r\nDK=" << port << "\r\n";
}

void BoardClientRun::start() {
  // Games and settings the client keeps stay in the run's own directory.
  setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  process_ = std::make_unique<end_to_end::ChildProcess>(
      std::vector<std::string>{(directory_ / "board_client").string()}, root_.string(),
      (root_ / "client.out").string());
}

long BoardClientRun::memory_kib(std::string_view field) const {
  return test_support::process_memory_kib(process_->pid(), field);
}

std::string BoardClientRun::output() const {
  std::ifstream file(root_ / "client.out", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

std::string BoardClientRun::scratch_file(std::string_view name) const {
  return (root_ / name).string();
}

bool answer_box(const end_to_end::XSession& x, pid_t pid, const std::string& title,
                std::chrono::milliseconds timeout) {
  // Anchored at both ends so the title must match whole; it is still read as a regular expression.
  const auto box = x.find_window(pid, "^" + title + "$", timeout);
  if (!box) return false;
  x.bring_to_front(box->id);
  x.key("Return");
  return true;
}

}  // namespace faults
