/*
 * Tells whether a process listens on a TCP port: it collects the socket inodes of listening
 * entries for the port in the process's own /proc net/tcp table, then checks whether any of its
 * open descriptors links to one of them.
 */
#include <test_support/process_port.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

namespace fs = std::filesystem;

bool process_listens_on(pid_t pid, std::uint16_t port) {
  // The process's own view, which is that of its network namespace.
  std::ifstream table("/proc/" + std::to_string(pid) + "/net/tcp");
  std::string line;
  // Skips the header line.
  std::getline(table, line);
  std::vector<std::string> inodes;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode;
    const std::size_t colon = local.find(':');
    // State 0A is LISTEN; the local field is hex "address:port", so "0100007F:1F90" is port 8080.
    if (state == "0A" && colon != std::string::npos &&
        std::stoul(local.substr(colon + 1), nullptr, 16) == port) {
      inodes.push_back("socket:[" + inode + "]");
    }
  }
  std::error_code error;
  // With the error_code overload, a process that is gone yields no entries and the answer is
  // false.
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code ignored;
    const std::string target = fs::read_symlink(fd.path(), ignored).string();
    for (const std::string& inode : inodes) {
      if (target == inode) return true;
    }
  }
  return false;
}

}  // namespace test_support
