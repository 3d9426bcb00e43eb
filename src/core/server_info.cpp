#include "core/server_info.h"

#include <algorithm>

#include "net/request.h"
#include "text/codepage.h"

namespace qinglan {
namespace {

Text Version(std::string_view text) {
  return TextBetween(text, "版本【", "】");
}

// What one source gave, for the line that names them all.
class SourcesTried {
 public:
  explicit SourcesTried(const std::array<Text, 3>& sources) : sources_(sources) {}

  // The body of source i (0-based); an unset source is not asked and gives nothing.
  Text Ask(const WebClient& web, std::size_t i) {
    if (sources_[i].empty()) {
      Note(i, "not set");
      return {};
    }
    Text body = BytesToText(web.Send(sources_[i]).body);
    if (body.empty()) Note(i, "no reply");
    return body;
  }
  void Note(std::size_t i, std::string_view what) {
    if (!said_.empty()) said_ += "; ";
    said_ += "ServerInfoSource" + std::to_string(i + 1);
    if (!sources_[i].empty()) said_ += " " + AnsiToUtf8(sources_[i]);
    said_ += ": " + std::string(what);
  }
  std::string Said() const { return "no server-info text from " + said_; }

 private:
  const std::array<Text, 3>& sources_;
  std::string said_;
};

}  // namespace

ServerInfo ReadServerInfo(const WebClient& web, const std::array<Text, 3>& sources) {
  SourcesTried tried(sources);
  ServerInfo result;
  Text info = tried.Ask(web, 0);
  if (!info.empty() && Version(info).empty()) tried.Note(0, AnsiToUtf8("a text without 版本【…】"));
  if (Version(info).empty()) {
    info = tried.Ask(web, 1);
    if (!info.empty() && Version(info).empty()) tried.Note(1, AnsiToUtf8("a text without 版本【…】"));
  }
  if (Version(info).empty()) {
    const Text page = tried.Ask(web, 2);
    info = TextBetween(page, "青岚游戏助手", "-------------------------");
    if (!page.empty() && info.empty()) {
      tried.Note(2, AnsiToUtf8("a page without the block from 青岚游戏助手 to a row of 25 hyphens"));
    }
  }
  if (info.empty()) {
    result.outcome = ServerInfoOutcome::Ended;
    result.none_found = tried.Said();
  } else if (Version(info) != kProgramVersion) {
    result.outcome = ServerInfoOutcome::Locked;
  } else {
    result.outcome = ServerInfoOutcome::Open;
    result.announcement = TextBetween(info, "公告【", "】");
  }
  return result;
}

ServerInfo StartupServerInfo(const WebClient& web, const Settings& settings) {
  if (!HasServerInfoSource(settings))
    return ServerInfo{ServerInfoOutcome::Open, ProjectAnnouncement(settings), {}};
  return ReadServerInfo(web, settings.server_info_sources);
}

bool HasServerInfoSource(const Settings& settings) {
  return std::any_of(settings.server_info_sources.begin(), settings.server_info_sources.end(),
                     [](const Text& source) { return !source.empty(); });
}

Text ProjectAnnouncement(const Settings& settings) {
  return "青岚助手 " QINGLAN_VERSION "：公告与更新发布在 " + settings.project_home;
}

}  // namespace qinglan
