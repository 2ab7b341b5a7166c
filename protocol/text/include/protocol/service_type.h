#pragma once
// The DNS-SD service type under which match servers announce themselves on the local network and
// clients look for them.
#include <string_view>

namespace protocol {
inline constexpr std::string_view dns_sd_service_type = "_five-in-a-row._tcp";
}
