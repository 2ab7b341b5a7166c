/*
 * Starts a private Xvfb display, optionally openbox on it, and reaches its windows by running
 * xdotool, xprop, xwininfo and ImageMagick's import as shell commands, plus one Xlib connection
 * for closing. The constructor must succeed first: the xdotool calls name no display and rely on
 * the DISPLAY it sets for this process, and the others name display_. find_window polls
 * visible_window, which takes the size from xdotool and the position from xwininfo; has_window is
 * its no-wait form. Input calls pause briefly after acting, so the next step sees the effect.
 */
#include "x_session.h"

#include <test_support/files.h>
#include <test_support/network_isolation.h>
#include <test_support/wait.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace end_to_end {

namespace {

// Runs xdotool through the shell with stderr dropped and returns its output as run_command gives
// it.
std::string xdotool(const std::string& arguments, int* exit_code = nullptr) {
  return run_command("xdotool " + arguments + " 2>/dev/null", exit_code);
}

}  // namespace

// Each single quote inside becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

XSession::XSession(int width, int height) {
  // Xvfb picks a free display itself and tells which through descriptor 3, so two suites
  // running side by side never share one.
  if (!start_server(width, height)) throw std::runtime_error("no X display could be started");
  // Overwriting any inherited DISPLAY sends xdotool and every later child to this server;
  // QT_QPA_PLATFORM=xcb makes Qt programs use X.
  setenv("DISPLAY", display_.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
}

bool XSession::start_server(int width, int height) {
  char pattern[] = "/tmp/five-xvfb-XXXXXX";
  // Only the unique name is wanted, so the descriptor is closed at once; the name goes to
  // ChildProcess beside -displayfd 3.
  const int fd = mkstemp(pattern);
  if (fd < 0) throw std::runtime_error("no file for the display number");
  ::close(fd);
  const std::string number_file = pattern;
  // Without -noreset the server starts afresh whenever its last client leaves (each xdotool call
  // is one), and a program that connects just then is refused.
  // Started where every test's X server is, so that no two choose the same display.
  const test_support::OutsideIsolation outside;
  server_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0",
                               std::to_string(width) + "x" + std::to_string(height) + "x24",
                               "-nolisten", "tcp", "-noreset"},
      "/", "/dev/null", number_file);
  // About 10 s in all, stopping early if Xvfb exits. file.good() is false when getline met end of
  // file before a newline, so a half-written number such as the 1 of 12 is not taken.
  for (int tries = 0; tries < 100 && server_->running(); ++tries) {
    std::ifstream file(number_file);
    std::string number;
    if (std::getline(file, number) && !number.empty() && file.good()) {
      ::unlink(number_file.c_str());
      // A file holding 12 and a newline gives ":12".
      display_ = ":" + number;
      return true;
    }
    std::this_thread::sleep_for(100ms);
  }
  ::unlink(number_file.c_str());
  return false;
}

// Ended with SIGTERM, Xvfb removes its lock and socket, which a killed one leaves behind.
XSession::~XSession() {
  if (window_manager_) window_manager_->stop(2s);
  if (server_) server_->stop(2s);
}

bool XSession::start_window_manager() {
  window_manager_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"}, "/", "/dev/null");
  // A window manager that has taken over names itself on the root window.
  return test_support::wait_for(
      [&] {
        // xprop prints "window id" only once the property is set; errors folded in by 2>&1 simply
        // lack the phrase.
        return run_command("xprop -display " + display_ + " -root _NET_SUPPORTING_WM_CHECK 2>&1")
                   .find("window id") != std::string::npos;
      },
      10s, 100ms);
}

std::vector<int> XSession::frame_extents(unsigned long window) const {
  // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 6"
  std::string text = run_command("xprop -display " + display_ + " -id " + std::to_string(window) +
                                 " _NET_FRAME_EXTENTS 2>/dev/null");
  // Commas become spaces so >> reads each number. With no '=' (property unset), find gives npos,
  // min picks size()-1, the substring is empty and the vector comes back empty.
  std::replace(text.begin(), text.end(), ',', ' ');
  std::istringstream values(text.substr(std::min(text.find('='), text.size() - 1) + 1));
  std::vector<int> extents;
  for (int v = 0; values >> v;) extents.push_back(v);
  return extents;
}

std::string XSession::window_state(unsigned long window) const {
  return run_command("xprop -display " + display_ + " -id " + std::to_string(window) +
                     " _NET_WM_STATE 2>/dev/null");
}

std::optional<WindowPlace> XSession::find_window(pid_t pid, const std::string& title_regex,
                                                 std::chrono::milliseconds timeout) const {
  std::optional<WindowPlace> place;
  // The assignment inside the lambda keeps the last search's result for after the wait.
  test_support::wait_for([&] { return (place = visible_window(pid, title_regex)).has_value(); },
                         timeout, 100ms);
  if (place && window_manager_) {
    // A window manager frames and places a new window after it has been mapped.
    std::this_thread::sleep_for(500ms);
    // Searched again so the place reflects the frame and position the manager gave.
    place = visible_window(pid, title_regex);
  }
  return place;
}

std::optional<WindowPlace> XSession::visible_window(pid_t pid,
                                                    const std::string& title_regex) const {
  std::istringstream ids(xdotool("search --all --onlyvisible --pid " + std::to_string(pid) +
                                 " --name " + shell_quote(title_regex)));
  unsigned long id = 0;
  // Only the first id xdotool lists is used; no output means no window.
  if (!(ids >> id)) return std::nullopt;
  WindowPlace place{id};
  std::istringstream shell(xdotool("getwindowgeometry --shell " + std::to_string(id)));
  std::string line;
  // --shell prints KEY=VALUE lines; only WIDTH and HEIGHT are taken from them.
  while (std::getline(shell, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "WIDTH") place.width = value;
    if (key == "HEIGHT") place.height = value;
  }
  // xdotool counts a window manager's frame twice in the position; xwininfo does not.
  std::istringstream info(
      run_command("xwininfo -display " + display_ + " -id " + std::to_string(id) + " 2>/dev/null"));
  // Lines like "Absolute upper-left X:  105"; atoi reads the number after the colon.
  while (std::getline(info, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const int value = std::atoi(line.c_str() + colon + 1);
    if (line.find("Absolute upper-left X") != std::string::npos) place.x = value;
    if (line.find("Absolute upper-left Y") != std::string::npos) place.y = value;
  }
  return place;
}

bool XSession::has_window(pid_t pid, const std::string& title_regex) const {
  return find_window(pid, title_regex, 0ms).has_value();
}

std::vector<std::string> XSession::window_titles(pid_t pid) const {
  std::istringstream ids(
      xdotool("search --all --onlyvisible --pid " + std::to_string(pid) + " --name ''"));
  std::vector<std::string> titles;
  for (unsigned long id = 0; ids >> id;) titles.push_back(title_of(id));
  return titles;
}

std::string XSession::title_of(unsigned long window) const {
  std::string title = xdotool("getwindowname " + std::to_string(window));
  while (!title.empty() && title.back() == '\n') title.pop_back();
  return title;
}

void XSession::click(int x, int y) const {
  // --sync waits until the pointer has arrived before clicking; the pause gives the program time
  // to handle the click.
  xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  std::this_thread::sleep_for(50ms);
}

void XSession::focus(unsigned long window) const {
  xdotool("windowfocus --sync " + std::to_string(window));
  std::this_thread::sleep_for(100ms);
}

void XSession::bring_to_front(unsigned long window) const {
  xdotool("windowraise " + std::to_string(window));
  focus(window);
}

void XSession::type(const std::string& text) const {
  // 40 ms between keystrokes.
  xdotool("type --delay 40 " + shell_quote(text));
}

void XSession::key(const std::string& name) const { xdotool("key " + shell_quote(name)); }

void XSession::close_window(unsigned long window) const {
  // A connection of its own, opened and closed per call.
  Display* connection = XOpenDisplay(display_.c_str());
  if (!connection) throw std::runtime_error("cannot open " + display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask and no propagation, X delivers the event to the client that created
  // the window, as a window manager's close does; the program may still decline to close.
  XSendEvent(connection, window, False, NoEventMask, &event);
  XFlush(connection);
  XCloseDisplay(connection);
}

board::Picture XSession::screenshot(const std::string& path) const {
  int code = -1;
  // -window root captures the whole screen.
  run_command("import -display " + display_ + " -window root " + shell_quote(path) + " 2>/dev/null",
              &code);
  const std::string bytes = test_support::read_file(path);
  auto picture =
      board::decode_png({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  // Throws when import failed or the PNG did not decode, so callers never get an empty picture.
  if (code != 0 || !picture) throw std::runtime_error("no screenshot at " + path);
  return *picture;
}

void XSession::save_window_picture(unsigned long window, const std::string& path) const {
  bring_to_front(window);  // without a compositor only what is on screen can be read
  std::this_thread::sleep_for(300ms);
  run_command("import -display " + display_ + " -window " + std::to_string(window) + " " +
              shell_quote(path) + " 2>/dev/null");
}

Rgb pixel_at(const board::Picture& picture, int x, int y) {
  // Outside the picture gives black (0, 0, 0) rather than failing.
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return {};
  // Rows of RGBA, four bytes each: (2, 1) in a picture 10 wide starts at (1*10+2)*4 = 48.
  const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 4;
  return {picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2]};
}

}  // namespace end_to_end
