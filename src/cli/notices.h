// The notice at the end of `qinglan-cli run`, and `qinglan-cli notify --test`: which channels the
// settings set, what each one's failure says on stderr, and their record in the history.
#pragma once

#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/settings.h"
#include "history/history.h"
#include "notify/notice.h"
#include "notify/send.h"

namespace qinglan::cli {

using Say = std::function<void(const std::string& utf8_line)>;

// "FILE holds notice tokens or passwords and others may read it; ... chmod 600 FILE" when the
// settings hold a secret and the file is open to its group or to others; nothing otherwise.
std::optional<std::string> SettingsPrivacyWarning(const NotifySettings& settings,
                                                  const std::filesystem::path& file);

// What a channel's failure was and what to mend, in the member's language; empty for a channel that
// delivered.
QString ChannelWhy(const notify::ChannelResult& result);

// Sends the run's notice when the settings want one for this summary: each channel that fails says
// so in one line, and every channel tried is recorded in history (when there is one). Never changes
// how the run ended.
void NoticeRunEnd(const NotifySettings& settings, const notify::RunSummary& summary, HistoryDb* history,
                  const notify::SendOptions& options, const Say& err);

// What `qinglan-cli notify --test` sends.
notify::Notice TestNotice();

// `qinglan-cli notify --test`: a test notice by every channel set, a line per channel on out ("sent" or
// "failed: why"); 0 when every one was sent, 1 when one failed, 2 when no channel is set.
int TestNotices(const NotifySettings& settings, const notify::SendOptions& options, const Say& out,
                const Say& err);

}  // namespace qinglan::cli
