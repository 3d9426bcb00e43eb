// The operations through which login and task logic act on the window, always by control
// identifier (control_ids.h).
// Names and texts are code-page-936 text; the window converts at its edge. A change made through
// these operations never raises a user event of the control.
#pragma once

#include <string_view>

#include "app/control_ids.h"
#include "text/text.h"

namespace qinglan {

class Controls {
 public:
  virtual ~Controls() = default;

  // Caption of a label or button, content of an edit box or of the combo box's edit field.
  virtual void SetText(Ctl control, const Text& text) = 0;
  [[nodiscard]] virtual Text ReadText(Ctl control) const = 0;

  [[nodiscard]] virtual bool IsTicked(Ctl control) const = 0;
  virtual void SetTicked(Ctl control, bool ticked) = 0;

  virtual void SetEnabled(Ctl control, bool enabled) = 0;

  // The control's own shown/hidden state, whether or not its window or page is on screen.
  [[nodiscard]] virtual bool IsShown(Ctl control) const = 0;
  virtual void SetShown(Ctl control, bool shown) = 0;

  // An image file given as bytes; empty or unreadable bytes leave the control without a picture.
  virtual void SetPicture(Ctl control, const Bytes& image) = 0;

  virtual void SelectPage(Ctl control, int index) = 0;

  virtual void AddItem(Ctl control, const Text& item) = 0;
  virtual void SelectItem(Ctl control, int index) = 0;

  // Part 0 or 1 of the status line; any other index does nothing.
  virtual void SetStatusPart(int part, const Text& text) = 0;

  // Modal, OK only, no owner window; returns when the user closes it.
  virtual void ShowMessage(const Text& text, const Text& title) = 0;
  void ShowMessage(const Text& text) { ShowMessage(text, "信息："); }
};

// Controls that pass every operation on to others; a subclass watches what it overrides.
class ForwardingControls : public Controls {
 public:
  explicit ForwardingControls(Controls& inner) : inner_(inner) {}

  void SetText(Ctl c, const Text& t) override { inner_.SetText(c, t); }
  [[nodiscard]] Text ReadText(Ctl c) const override { return inner_.ReadText(c); }
  [[nodiscard]] bool IsTicked(Ctl c) const override { return inner_.IsTicked(c); }
  void SetTicked(Ctl c, bool t) override { inner_.SetTicked(c, t); }
  void SetEnabled(Ctl c, bool e) override { inner_.SetEnabled(c, e); }
  [[nodiscard]] bool IsShown(Ctl c) const override { return inner_.IsShown(c); }
  void SetShown(Ctl c, bool s) override { inner_.SetShown(c, s); }
  void SetPicture(Ctl c, const Bytes& b) override { inner_.SetPicture(c, b); }
  void SelectPage(Ctl c, int i) override { inner_.SelectPage(c, i); }
  void AddItem(Ctl c, const Text& t) override { inner_.AddItem(c, t); }
  void SelectItem(Ctl c, int i) override { inner_.SelectItem(c, i); }
  void SetStatusPart(int part, const Text& text) override { inner_.SetStatusPart(part, text); }
  void ShowMessage(const Text& t, const Text& title) override { inner_.ShowMessage(t, title); }
  using Controls::ShowMessage;

 private:
  Controls& inner_;
};

// Writes "辅助状态：" + message into status part 0.
inline void SetStatus(Controls& controls, std::string_view message) {
  Text text = "辅助状态：";
  text += message;
  controls.SetStatusPart(0, text);
}

}  // namespace qinglan
