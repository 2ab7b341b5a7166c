#pragma once
// The secrets that let a dropped player take its seat back: 128 bits from the system's
// cryptographic generator, written as 32 lower-case hex digits.
#include <string>
#include <string_view>

namespace server::extension {

class SeatSecrets {
 public:
  std::string next() const;
  // Compares in time independent of where the texts differ, so timing tells a guesser nothing.
  static bool same(std::string_view a, std::string_view b);
};

}  // namespace server::extension
