#pragma once
// How long a connection whose peer has vanished without a word (a laptop's Wi-Fi dropped, a
// machine lost power, a NAT forgot the flow) is kept before it is given up, and how long a
// connect may wait for an answer. Nothing of it shows on the wire but TCP's own probes.
#include <chrono>

namespace protocol {

struct Liveness {
  // Silence before the first keepalive probe. It also refreshes NAT mappings long before the
  // few minutes after which some NATs forget an idle flow.
  std::chrono::seconds idle{30};
  std::chrono::seconds probe_interval{3};
  int probes = 5;
  // A connect that gets no answer fails after this (the system would wait about two minutes).
  std::chrono::milliseconds connect_within{10'000};

  // How long a connection lives once the peer stops answering: silence, or sent data that is
  // never acknowledged, alike. Linux lets the user timeout, not the probe count, end an idle
  // connection once it is set, so it spans the idle time and every probe: one lost probe on a
  // lossy path does not end a live connection.
  std::chrono::milliseconds give_up_after() const { return idle + probe_interval * probes; }
};

}  // namespace protocol
