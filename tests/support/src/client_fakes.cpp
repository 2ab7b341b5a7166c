#include <test_support/client_fakes.h>

#include <utility>

namespace test_support {

namespace {

std::string joined(std::string_view verb, std::initializer_list<std::int32_t> numbers) {
  std::string line(verb);
  for (std::int32_t n : numbers) line += " " + std::to_string(n);
  return line;
}

}  // namespace

void FakeDialogs::inform(std::string_view text, std::string_view caption, client::BoxIcon icon) {
  boxes.push_back({std::string(text), std::string(caption), false, icon});
  // std::exchange clears while_open before the hook runs, so the hook fires for one box only, and
  // a box the hook itself opens does not run it again.
  if (auto hook = std::exchange(while_open, nullptr)) hook();
}

bool FakeDialogs::ask_yes_no(std::string_view text, std::string_view caption) {
  boxes.push_back({std::string(text), std::string(caption), true, client::BoxIcon::none});
  if (auto hook = std::exchange(while_open, nullptr)) hook();
  // With no answers queued, every question reads as "no".
  if (answers.empty()) return false;
  const bool answer = answers.front();
  answers.pop_front();
  return answer;
}

void FakeDialogs::inform_passing(std::string_view text, std::string_view caption) {
  // Open until withdrawn: a test sees whether what happened while it was open closed it.
  ++passing_open;
  inform(text, caption, client::BoxIcon::none);
}

void FakeDialogs::withdraw_passing() {
  // Every passing box open now counts as withdrawn: two inform_passing calls and then one withdraw
  // add 2 to withdrawn.
  withdrawn += passing_open;
  passing_open = 0;
}

bool FakeConnection::connect(std::string_view address, std::int32_t port) {
  connects.emplace_back(std::string(address), port);
  // Returns accept_connect, so a test can make connecting fail.
  return accept_connect;
}

void FakeConnector::connect_to(const client::ServerAddress& address) {
  attempts.push_back(address);
  // Keeps controls_.status as it stands at the attempt, so a test can check what status was shown
  // while connecting.
  status_during.push_back(controls_.status);
}

bool FakeConnection::send(std::string_view text) {
  sent.emplace_back(text);
  // Sending always reports success.
  return true;
}

void FakeControls::set_ready_button(std::string_view caption, bool enabled) {
  ready_caption = caption;
  ready_enabled = enabled;
}

void RecordingLayer::set_background_picture(std::span<const std::uint8_t> bytes) {
  // picture keeps a copy of the bytes, while the call line holds only their count.
  picture.assign(bytes.begin(), bytes.end());
  calls.push_back("picture " + std::to_string(bytes.size()));
}
void RecordingLayer::set_pen_width(std::int32_t width) {
  calls.push_back(joined("pen_width", {width}));
}
void RecordingLayer::set_brush_style(std::int32_t style) {
  calls.push_back(joined("brush_style", {style}));
}
void RecordingLayer::set_brush_color(std::int32_t rgb) {
  calls.push_back(joined("brush_color", {rgb}));
}
void RecordingLayer::draw_line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  calls.push_back(joined("line", {x1, y1, x2, y2}));
}
void RecordingLayer::draw_rectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                                    std::int32_t bottom) {
  calls.push_back(joined("rectangle", {left, top, right, bottom}));
}
void RecordingLayer::draw_ellipse(std::int32_t left, std::int32_t top, std::int32_t right,
                                  std::int32_t bottom) {
  calls.push_back(joined("ellipse", {left, top, right, bottom}));
}

}  // namespace test_support
