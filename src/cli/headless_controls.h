// The window's controls without a window, for the unattended front end: what the handlers write is
// kept, and the status line's writes and the messages are handed on as they come.
#pragma once

#include <array>
#include <functional>

#include "core/controls.h"

namespace qinglan::cli {

class HeadlessControls final : public Controls {
 public:
  std::function<void(int part, const Text& text)> on_status;
  std::function<void(const Text& text, const Text& title)> on_message;

  void SetText(Ctl control, const Text& text) override { texts_[Index(control)] = text; }
  [[nodiscard]] Text ReadText(Ctl control) const override { return texts_[Index(control)]; }
  [[nodiscard]] bool IsTicked(Ctl control) const override { return ticked_[Index(control)]; }
  void SetTicked(Ctl control, bool ticked) override { ticked_[Index(control)] = ticked; }
  void SetEnabled(Ctl /*control*/, bool /*enabled*/) override {}
  [[nodiscard]] bool IsShown(Ctl control) const override { return shown_[Index(control)]; }
  void SetShown(Ctl control, bool shown) override { shown_[Index(control)] = shown; }
  void SetPicture(Ctl /*control*/, const Bytes& /*image*/) override {}
  void SelectPage(Ctl /*control*/, int /*index*/) override {}
  void AddItem(Ctl /*control*/, const Text& /*item*/) override {}
  void SelectItem(Ctl /*control*/, int /*index*/) override {}
  void SetStatusPart(int part, const Text& text) override {
    if (part < 0 || part > 1) return;
    status_[static_cast<std::size_t>(part)] = text;
    if (on_status) on_status(part, text);
  }
  void ShowMessage(const Text& text, const Text& title) override {
    if (on_message) on_message(text, title);
  }
  using Controls::ShowMessage;

  [[nodiscard]] const Text& StatusPart(int part) const { return status_[part == 0 ? 0 : 1]; }

 private:
  static std::size_t Index(Ctl control) { return static_cast<std::size_t>(control); }

  std::array<Text, kControlCount> texts_;
  std::array<bool, kControlCount> ticked_{};
  // Every control but the captcha picture starts shown, as in the window.
  std::array<bool, kControlCount> shown_ = [] {
    std::array<bool, kControlCount> shown{};
    shown.fill(true);
    shown[static_cast<std::size_t>(Ctl::图片框1)] = false;
    return shown;
  }();
  std::array<Text, 2> status_;
};

}  // namespace qinglan::cli
