#include "cli/notices.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDateTime>

#include "cli/daily_run.h"

namespace qinglan::cli {

namespace {

// A path as a shell reads it back: in single quotes when it holds anything but the usual characters.
std::string ShellWord(const std::string& text) {
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789/._-+,:@%") == std::string::npos;
  if (plain) return text;
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::optional<std::string> SettingsPrivacyWarning(const NotifySettings& settings,
                                                  const std::filesystem::path& file) {
  struct stat status {};
  if (!settings.HoldsSecrets() || ::stat(file.c_str(), &status) != 0) return std::nullopt;
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) == 0) return std::nullopt;
  return "qinglan-cli: " +
         QCoreApplication::translate("qinglan-cli",
                                     "%1 holds notice tokens or passwords and other users may "
                                     "read it; make it yours alone: chmod 600 %2")
             .arg(QString::fromStdString(file.string()), QString::fromStdString(ShellWord(file.string())))
             .toStdString();
}

void NoticeRunEnd(const NotifySettings& settings, const notify::RunSummary& summary, HistoryDb* history,
                  const notify::SendOptions& options, const Say& err) {
  if (!notify::Wanted(settings.when, summary)) return;
  const notify::Notice notice = notify::ComposeNotice(summary);
  for (const notify::ChannelResult& result : notify::SendNotice(notice, settings, options)) {
    if (result.delivery == notify::Delivery::kAbsent) continue;  // no desktop here: nothing to say
    const QString name = notify::ChannelName(result.channel);
    const bool sent = result.delivery == notify::Delivery::kSent;
    if (!sent)
      err("qinglan-cli: " + QCoreApplication::translate("qinglan-cli", "the notice by %1 failed: %2")
                                .arg(name, result.why)
                                .toStdString());
    if (history != nullptr &&
        !history->AddNotice({QDateTime::currentDateTimeUtc(), name, sent, result.why})) {
      err("qinglan-cli: " +
          QCoreApplication::translate("qinglan-cli", "the history lost the record of the notice by %1: %2")
              .arg(name, history->LastError())
              .toStdString());
    }
  }
}

int TestNotices(const NotifySettings& settings, const notify::SendOptions& options, const Say& out,
                const Say& err) {
  if (notify::ChannelsSet(settings).empty()) {
    err("qinglan-cli notify: " +
        QCoreApplication::translate("qinglan-cli",
                                    "no channel is set (the keys Notify... of the settings "
                                    "file; NotifyDesktop=false switches the desktop's off)")
            .toStdString());
    return kExitUsage;
  }
  int tried = 0;
  int failed = 0;
  for (const notify::ChannelResult& result : notify::SendNotice(notify::TestNotice(), settings, options)) {
    const std::string name = notify::ChannelName(result.channel).toStdString();
    switch (result.delivery) {
      case notify::Delivery::kSent:
        ++tried;
        out(name + ": " + QCoreApplication::translate("qinglan-cli", "sent").toStdString());
        break;
      case notify::Delivery::kFailed:
        ++tried;
        ++failed;
        out(name + ": " +
            QCoreApplication::translate("qinglan-cli", "failed: %1").arg(result.why).toStdString());
        break;
      case notify::Delivery::kAbsent:
        // The desktop's channel is on by default; without a bus or a service it is simply not there.
        err("qinglan-cli notify: " + name + ": " +
            QCoreApplication::translate("qinglan-cli", "not there (%1)").arg(result.why).toStdString());
        break;
    }
  }
  if (tried == 0) {
    err("qinglan-cli notify: " +
        QCoreApplication::translate("qinglan-cli",
                                    "no channel is set but the desktop's, and no desktop answers here")
            .toStdString());
    return kExitUsage;
  }
  return failed == 0 ? kExitDone : kExitFailed;
}

}  // namespace qinglan::cli
