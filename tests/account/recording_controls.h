// Stands in for the main window until the store is tested through the real one: keeps what the
// store writes to the controls, and behaves like the window where the store relies on it (selecting
// an item puts its text into the box).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/controls.h"

namespace qinglan::test_support {

class RecordingControls final : public Controls {
 public:
  using Controls::ShowMessage;

  void SetText(Ctl control, const Text& text) override { texts[control] = text; }
  [[nodiscard]] Text ReadText(Ctl control) const override {
    const auto it = texts.find(control);
    return it == texts.end() ? Text() : it->second;
  }
  [[nodiscard]] bool IsTicked(Ctl control) const override {
    const auto it = ticks.find(control);
    return it != ticks.end() && it->second;
  }
  void SetTicked(Ctl control, bool ticked) override { ticks[control] = ticked; }
  void SetEnabled(Ctl, bool) override {}
  [[nodiscard]] bool IsShown(Ctl) const override { return true; }
  void SetShown(Ctl, bool) override {}
  void SetPicture(Ctl, const Bytes&) override {}
  void SelectPage(Ctl, int) override {}
  void AddItem(Ctl control, const Text& item) override { items[control].push_back(item); }
  void SelectItem(Ctl control, int index) override {
    const auto& list = items[control];
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return;
    selected[control] = index;
    texts[control] = list[static_cast<std::size_t>(index)];
  }
  void SetStatusPart(int part, const Text& text) override { status[part] = text; }
  void ShowMessage(const Text& text, const Text&) override { messages.push_back(text); }

  // The user picks item index of the box's list.
  void Pick(Ctl control, int index) { SelectItem(control, index); }

  std::map<Ctl, Text> texts;
  std::map<Ctl, bool> ticks;
  std::map<Ctl, std::vector<Text>> items;
  std::map<Ctl, int> selected;
  std::map<int, Text> status;  // the last text written to each status part
  std::vector<Text> messages;
};

}  // namespace qinglan::test_support
