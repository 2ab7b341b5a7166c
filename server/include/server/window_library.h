#pragma once
// The server's window lives in a library of its own, beside the program, which loads it only
// where there is a display: the service then maps no widget library at all. The library takes
// what it needs of the server from the program itself.
#include <server/command_line.h>

#include <string_view>

namespace server {

inline constexpr std::string_view window_library = "libmatch_server_window.so";
inline constexpr std::string_view window_entry = "fiar_run_server_window";

// The entry: a QApplication, the server and its window until the window closes; the exit status.
using WindowEntry = int (*)(int* argc, char** argv, const ServerOptions* options);

}  // namespace server
