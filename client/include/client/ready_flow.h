#pragma once
// 按钮_准备: the nickname goes to the server with "NC" and the controls are locked.
#include <client/seams.h>

#include <string>
#include <string_view>

namespace client {

class Practice;

// The GBK text without leading and trailing ASCII spaces and ideographic spaces (A1 A1);
// tabs, line breaks and everything else stay.
std::string trim_spaces(std::string_view text);

// The window caption naming the player once: `caption` up to the first "  我的昵称：" it holds,
// then that suffix and the box text.
std::string caption_with_nickname(std::string_view caption, std::string_view box_text);

class ReadyFlow {
 public:
  ReadyFlow(Controls& controls, Connection& connection, Dialogs& dialogs);

  void press();
  // A practice game in play goes on while the player waits for a rival; an ended one leaves.
  void set_practice(Practice* practice) { practice_ = practice; }
  // The ready message then carries the mark of the protocol extension.
  void set_offers_extension(bool offers) { offers_extension_ = offers; }

 private:
  Controls& controls_;
  Connection& connection_;
  Dialogs& dialogs_;
  Practice* practice_ = nullptr;
  bool offers_extension_ = false;
};

}  // namespace client
