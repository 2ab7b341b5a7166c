#include <server/qt/server_window.h>
#include <server/window_library.h>

// Looked up by name (server::window_entry) when the program loads this library.
extern "C" int fiar_run_server_window(int* argc, char** argv,
                                      const server::ServerOptions* options) {
  static_assert(std::is_same_v<decltype(&fiar_run_server_window), server::WindowEntry>);
  return server::run_with_window(*argc, argv, *options);
}
