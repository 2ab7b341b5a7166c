#pragma once
// What the fault scenarios share: the server process of the test support under the scenarios' own
// names, and a network namespace of their own.
#include <test_support/files.h>
#include <test_support/match_server_process.h>
#include <test_support/network_isolation.h>
#include <test_support/process_memory.h>

namespace faults {

using test_support::isolate_network;
using test_support::MatchServerProcess;
using test_support::memory_bound_kib;
using test_support::process_memory_kib;
using test_support::read_file;
using test_support::server_port;
using test_support::ServerOptions;
using test_support::wait_for;

}  // namespace faults
