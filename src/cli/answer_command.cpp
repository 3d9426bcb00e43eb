#include "cli/answer_command.h"

#include <QDir>

#include "cli/schedule.h"
#include "runs/run_tally.h"

namespace qinglan::cli {
namespace {

// A value as one shell word: bare when it holds only characters no shell reads otherwise, else in
// single quotes.
QString ShellWord(const QString& value) {
  bool bare = !value.isEmpty();
  for (const QChar c : value) {
    const char16_t u = c.unicode();
    bare = bare && ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                    u == u'/' || u == u'.' || u == u'_' || u == u'-' || u == u'+' || u == u'@' || u == u',' ||
                    u == u':' || u >= 0xa0);
  }
  if (bare) return value;
  QString quoted = value;
  return u'\'' + quoted.replace(u'\'', QStringLiteral(u"'\\''")) + u'\'';
}

// What a variable means when it is not set.
QString DefaultOf(const QString& name, const QProcessEnvironment& env) {
  const QString home = env.value(QStringLiteral(u"HOME"));
  if (name == u"XDG_CONFIG_HOME") return home + QStringLiteral(u"/.config");
  if (name == u"XDG_DATA_HOME") return home + QStringLiteral(u"/.local/share");
  if (name == u"XDG_STATE_HOME") return home + QStringLiteral(u"/.local/state");
  // QINGLAN_SETTINGS: the settings file in the configuration folder in force.
  QString config = env.value(QStringLiteral(u"XDG_CONFIG_HOME"));
  if (QDir::isRelativePath(config)) config = DefaultOf(QStringLiteral(u"XDG_CONFIG_HOME"), env);
  return config + QStringLiteral(u"/qinglan/settings.ini");
}

}  // namespace

QString SettingsPrefix(const QProcessEnvironment& env, const QString& working_dir) {
  // The variables a scheduled run carries, found the same way; no folder is refused here.
  const CarriedEnvironment carried = EnvironmentToCarry(env, {}, working_dir);
  QString prefix;
  for (const auto& [name, value] : carried.variables) {
    if (!env.value(QStringLiteral(u"HOME")).isEmpty() && QDir::cleanPath(DefaultOf(name, env)) == value)
      continue;
    prefix += name + u'=' + ShellWord(value) + u' ';
  }
  return prefix;
}

QString AnswerCommand(QStringView account) {
  return SettingsPrefix(QProcessEnvironment::systemEnvironment(), QDir::currentPath()) +
         LoginCommand(account);
}

}  // namespace qinglan::cli
