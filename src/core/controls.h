// The operations through which login and task logic act on the window, always by control name.
// Names and texts are code-page-936 text; the window converts at its edge. A change made through
// these operations never raises a user event of the control.
#pragma once

#include <string_view>

#include "text/text.h"

namespace qinglan {

class Controls {
 public:
  virtual ~Controls() = default;

  // Caption of a label or button, content of an edit box or of the combo box's edit field.
  virtual void SetText(std::string_view control, const Text& text) = 0;
  [[nodiscard]] virtual Text ReadText(std::string_view control) const = 0;

  [[nodiscard]] virtual bool IsTicked(std::string_view control) const = 0;
  virtual void SetTicked(std::string_view control, bool ticked) = 0;

  virtual void SetEnabled(std::string_view control, bool enabled) = 0;

  // The control's own shown/hidden state, whether or not its window or page is on screen.
  [[nodiscard]] virtual bool IsShown(std::string_view control) const = 0;
  virtual void SetShown(std::string_view control, bool shown) = 0;

  // An image file given as bytes; empty or unreadable bytes leave the control without a picture.
  virtual void SetPicture(std::string_view control, const Bytes& image) = 0;

  virtual void SelectPage(std::string_view control, int index) = 0;

  virtual void AddItem(std::string_view control, const Text& item) = 0;
  virtual void SelectItem(std::string_view control, int index) = 0;

  // Part 0 or 1 of the status line; any other index does nothing.
  virtual void SetStatusPart(int part, const Text& text) = 0;

  // Modal, OK only, no owner window; returns when the user closes it.
  virtual void ShowMessage(const Text& text, const Text& title) = 0;
  void ShowMessage(const Text& text) { ShowMessage(text, "信息："); }
};

// Writes "辅助状态：" + message into status part 0.
inline void SetStatus(Controls& controls, std::string_view message) {
  Text text = "辅助状态：";
  text += message;
  controls.SetStatusPart(0, text);
}

}  // namespace qinglan
