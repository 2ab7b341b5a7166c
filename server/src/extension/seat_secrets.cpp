/*
 * Makes random secrets written as lowercase hex and compares two such texts. random_bytes gathers
 * secret_hex_length / 2 bytes and next writes each one as two digits, so a secret is
 * secret_hex_length characters long.
 */
#include <server/extension/seat_secrets.h>

#include <protocol/extension.h>

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <random>

namespace server::extension {

namespace {

std::array<unsigned char, protocol::extension::secret_hex_length / 2> random_bytes() {
  std::array<unsigned char, protocol::extension::secret_hex_length / 2> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may fill fewer bytes than asked for, so the loop goes on from where it stopped;
    // EINTR simply retries.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      // Without getrandom (a very old kernel) the library's device is read instead.
      std::random_device device;
      for (; filled < bytes.size(); ++filled) bytes[filled] = static_cast<unsigned char>(device());
    }
  }
  return bytes;
}

}  // namespace

std::string SeatSecrets::next() const {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : random_bytes()) {
    text += digits[byte >> 4];
    text += digits[byte & 0x0F];
  }
  return text;
}

bool SeatSecrets::same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Every position is compared, with no early exit, so the time taken depends on the length
    // alone; any differing bit leaves difference non-zero.
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

}  // namespace server::extension
