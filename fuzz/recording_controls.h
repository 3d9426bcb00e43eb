// Just enough of the window for the account listing: the account box's items and text, the other
// boxes' texts and ticks. Selecting an item puts its text into the box, as the window does.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tasks/controls.h"

namespace qinglan::fuzz {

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
    if (index >= 0 && static_cast<std::size_t>(index) < list.size()) texts[std::string(control)] = list[static_cast<std::size_t>(index)];
  }
  void SetStatusPart(int, const Text&) override {}
  void ShowMessage(const Text&, const Text&) override {}

  std::map<std::string, Text> texts;
  std::map<std::string, bool> ticks;
  std::map<std::string, std::vector<Text>> items;
};

}  // namespace qinglan::fuzz
