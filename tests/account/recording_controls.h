// Stands in for the main window until the store is tested through the real one: keeps what the
// store writes to the controls, and behaves like the window where the store relies on it (selecting
// an item puts its text into the box).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/controls.h"

namespace qinglan::test_support {

class RecordingControls final : public Controls {
 public:
  using Controls::ShowMessage;

  void SetText(std::string_view control, const Text& text) override { texts[std::string(control)] = text; }
  [[nodiscard]] Text ReadText(std::string_view control) const override {
    const auto it = texts.find(std::string(control));
    return it == texts.end() ? Text() : it->second;
  }
  [[nodiscard]] bool IsTicked(std::string_view control) const override {
    const auto it = ticks.find(std::string(control));
    return it != ticks.end() && it->second;
  }
  void SetTicked(std::string_view control, bool ticked) override { ticks[std::string(control)] = ticked; }
  void SetEnabled(std::string_view, bool) override {}
  [[nodiscard]] bool IsShown(std::string_view) const override { return true; }
  void SetShown(std::string_view, bool) override {}
  void SetPicture(std::string_view, const Bytes&) override {}
  void SelectPage(std::string_view, int) override {}
  void AddItem(std::string_view control, const Text& item) override { items[std::string(control)].push_back(item); }
  void SelectItem(std::string_view control, int index) override {
    const auto& list = items[std::string(control)];
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return;
    selected[std::string(control)] = index;
    texts[std::string(control)] = list[static_cast<std::size_t>(index)];
  }
  void SetStatusPart(int part, const Text& text) override { status[part] = text; }
  void ShowMessage(const Text& text, const Text&) override { messages.push_back(text); }

  // The user picks item index of the box's list.
  void Pick(std::string_view control, int index) { SelectItem(control, index); }

  std::map<std::string, Text> texts;
  std::map<std::string, bool> ticks;
  std::map<std::string, std::vector<Text>> items;
  std::map<std::string, int> selected;
  std::map<int, Text> status;  // the last text written to each status part
  std::vector<Text> messages;
};

}  // namespace qinglan::test_support
