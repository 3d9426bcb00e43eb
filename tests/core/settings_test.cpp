// Settings: built-in defaults, the file's place, and the keys it may override.
#include "core/settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/url.h"

namespace qinglan {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void Set(const std::string& name, const char* value) {
    if (saved_.count(name) == 0) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name.c_str(), value, 1);
    } else {
      unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST(Settings, DefaultsAreCompleteAndShapedAsTheirUsersExpect) {
  const Settings s = DefaultSettings();
  for (const Text* host : {&s.community_host, &s.mall_host, &s.portal_host}) {
    EXPECT_FALSE(host->empty());
    EXPECT_EQ(host->find("://"), Text::npos) << *host;  // hosts carry no scheme
    EXPECT_EQ(host->find('/'), Text::npos) << *host;
  }
  // The password goes to the login service in the form body: over TLS.
  EXPECT_EQ(s.login_host, "https://ptlogin.4399.com");
  EXPECT_EQ(UrlPort(s.login_host + "/ptlogin/login.do?v=1 "), 443);
  EXPECT_EQ(UrlHost(s.login_host + "/ptlogin/login.do?v=1 "), "ptlogin.4399.com");
  // No maker's server is this program's to name: no source, so no check at start.
  for (const Text& source : s.server_info_sources) EXPECT_EQ(source, "");
  EXPECT_EQ(s.project_home, "https://github.com/qinglan/qinglan");
  for (const Text& id : s.visited_member_ids) {
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(id.find_first_not_of("0123456789"), Text::npos);
  }
  EXPECT_FALSE(s.maker_site.empty());
  EXPECT_FALSE(s.update_disk_link1.empty());
  EXPECT_FALSE(s.update_disk_link2.empty());
}

TEST(Settings, FileIsFoundThroughTheEnvironment) {
  const struct {
    const char* qinglan_settings;
    const char* xdg_config_home;
    const char* home;
    std::optional<fs::path> expected;
  } cases[] = {
      {"/etc/q.ini", "/xdg", "/home/u", fs::path("/etc/q.ini")},
      {"", "/xdg", "/home/u", fs::path("/xdg/qinglan/settings.ini")},
      {nullptr, "/xdg", nullptr, fs::path("/xdg/qinglan/settings.ini")},
      {nullptr, nullptr, "/home/u", fs::path("/home/u/.config/qinglan/settings.ini")},
      {nullptr, "", "/home/u", fs::path("/home/u/.config/qinglan/settings.ini")},
      {nullptr, "relative/dir", "/home/u", fs::path("/home/u/.config/qinglan/settings.ini")},
      {nullptr, nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    ScopedEnv env;
    env.Set("QINGLAN_SETTINGS", c.qinglan_settings);
    env.Set("XDG_CONFIG_HOME", c.xdg_config_home);
    env.Set("HOME", c.home);
    EXPECT_EQ(SettingsFilePath(), c.expected) << (c.qinglan_settings ? c.qinglan_settings : "-") << " "
                                              << (c.xdg_config_home ? c.xdg_config_home : "-");
  }
}

TEST(Settings, EveryKeyAtTheTopOverridesItsDefault) {
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "settings.ini";
  WriteFile(file,
            "\xEF\xBB\xBF; the practice site\r\n"
            "CommunityHost = 127.0.0.1:8080\r\n"
            "LoginHost=127.0.0.1:8081\r\n"
            "MallHost=mall.local\n"
            "PortalHost=portal.local\n"
            "ServerInfoSource1=http://127.0.0.1:8082/a\n"
            "ServerInfoSource2=http://127.0.0.1:8082/b\n"
            "ServerInfoSource3=http://127.0.0.1:8082/c?x=1&y=2\n"
            "# maker\n"
            "MakerSite=\xE9\x9D\x92\xE5\xB2\x9A.example/\xE4\xB8\xBB\xE9\xA1\xB5\n"  // UTF-8
            "UpdateDiskLink1=http://disk.local/1\n"
            "UpdateDiskLink2=http://disk.local/2\n"
            "VisitedMemberIds= 123 , 456 \n"
            "HistoryKeepDays= 30\n"
            "AccountGap=0\n");
  const Settings s = ReadSettingsFile(file);
  EXPECT_EQ(s.community_host, "127.0.0.1:8080");
  EXPECT_EQ(s.login_host, "127.0.0.1:8081");
  EXPECT_EQ(s.mall_host, "mall.local");
  EXPECT_EQ(s.portal_host, "portal.local");
  EXPECT_EQ(s.server_info_sources[0], "http://127.0.0.1:8082/a");
  EXPECT_EQ(s.server_info_sources[1], "http://127.0.0.1:8082/b");
  EXPECT_EQ(s.server_info_sources[2], "http://127.0.0.1:8082/c?x=1&y=2");
  EXPECT_EQ(s.maker_site, "青岚.example/主页");  // UTF-8 in the file, code page 936 in the program
  EXPECT_EQ(s.update_disk_link1, "http://disk.local/1");
  EXPECT_EQ(s.update_disk_link2, "http://disk.local/2");
  EXPECT_EQ(s.visited_member_ids[0], "123");
  EXPECT_EQ(s.visited_member_ids[1], "456");
  EXPECT_EQ(s.history_keep_days, 30);
  EXPECT_EQ(s.account_gap_seconds, 0);
}

TEST(Settings, WhatIsNotAValidTopLevelValueKeepsTheDefault) {
  using namespace std::string_literals;
  const Settings defaults = DefaultSettings();
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "settings.ini";
  const std::string contents[] = {
      "[Hosts]\nCommunityHost=elsewhere\n",  // inside a section
      "communityhost=elsewhere\n",           // names are exact
      "CommunityHost=\n",                    // empty
      "CommunityHost\n",                     // no '='
      "CommunityHost= \0elsewhere\n"s,       // no text before the zero byte
      "VisitedMemberIds=123\n",
      "VisitedMemberIds=123,abc\n",
      "VisitedMemberIds=,456\n",
      "HistoryKeepDays=0\n",
      "HistoryKeepDays=-5\n",
      "HistoryKeepDays=36501\n",
      "HistoryKeepDays=1.5\n",
      "HistoryKeepDays=forever\n",
      "AccountGap=-1\n",
      "AccountGap=3601\n",
      "AccountGap=half a minute\n",
  };
  for (const std::string& content : contents) {
    WriteFile(file, content);
    const Settings s = ReadSettingsFile(file);
    EXPECT_EQ(s.community_host, defaults.community_host) << content;
    EXPECT_EQ(s.visited_member_ids, defaults.visited_member_ids) << content;
    EXPECT_EQ(s.history_keep_days, 400) << content;
    EXPECT_EQ(s.account_gap_seconds, 40) << content;
  }
  WriteFile(file, "MallHost=a\n[x]\nMallHost=b\n");
  EXPECT_EQ(ReadSettingsFile(file).mall_host, "a");
  EXPECT_EQ(ReadSettingsFile(fs::path(dir.path().toStdString()) / "missing.ini").login_host,
            defaults.login_host);
}

// The file is an INI file as Qt reads one; reading it never writes beside it.
TEST(Settings, ValuesReadAsAnIniFileAndTheFileIsLeftAlone) {
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "settings.ini";
  const struct {
    const char* content;
    const char* mall_host;  // expected
  } cases[] = {
      {"MallHost=http://m.local/a?x=1,2,3\n", "http://m.local/a?x=1,2,3"},  // commas kept
      {"MallHost=\"m.local/a, b\"\n", "m.local/a, b"},                      // quoted as written
      {"MallHost=first\nMallHost=second\n", "second"},                      // the last one counts
      {"[General]\nMallHost=general\n", "general"},                         // Qt's top level
      {"MallHost=\"\"\n", "mall.4399.com"},                                 // empty: the default
  };
  for (const auto& c : cases) {
    WriteFile(file, c.content);
    EXPECT_EQ(ReadSettingsFile(file).mall_host, c.mall_host) << c.content;
  }
  WriteFile(file, "VisitedMemberIds=\"7,8\"\n");
  EXPECT_EQ(ReadSettingsFile(file).visited_member_ids, (std::array<Text, 2>{"7", "8"}));
  const QStringList entries =
      QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  EXPECT_EQ(entries, QStringList{QStringLiteral("settings.ini")});
}

// A value that cannot be used is named, with its key and the default that stays; every other value is
// used as written, a host with its scheme too.
TEST(Settings, UnusableValuesAreNamedAndKeepTheirDefault) {
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "settings.ini";
  const Settings defaults = DefaultSettings();
  const struct {
    const char* line;
    const char* key;        // the key named, nullptr: no warning
    const char* fallback;   // named as what stays
    Text Settings::*field;  // the field read
    const char* expected;   // its value then
  } cases[] = {
      // Used as written.
      {"CommunityHost=https://my.example", nullptr, nullptr, &Settings::community_host, "https://my.example"},
      {"CommunityHost=HTTP://My.Example:8080", nullptr, nullptr, &Settings::community_host,
       "HTTP://My.Example:8080"},
      {"CommunityHost=https://my.example/", nullptr, nullptr, &Settings::community_host,
       "https://my.example"},
      {"LoginHost=127.0.0.1:65535", nullptr, nullptr, &Settings::login_host, "127.0.0.1:65535"},
      {"MallHost=[::1]:8080", nullptr, nullptr, &Settings::mall_host, "[::1]:8080"},
      {"PortalHost=portal.example/with space in the path", nullptr, nullptr, &Settings::portal_host,
       "portal.example/with space in the path"},
      {"ProjectHome=https://qinglan.example/news", nullptr, nullptr, &Settings::project_home,
       "https://qinglan.example/news"},
      // Cannot be used: the default stays, and the line names key and default.
      {"CommunityHost=my host.example", "CommunityHost", "my.4399.com", &Settings::community_host,
       "my.4399.com"},
      {"CommunityHost=my.example\t", nullptr, nullptr, &Settings::community_host, "my.example"},  // trimmed
      {"LoginHost=https://login example", "LoginHost", "https://ptlogin.4399.com", &Settings::login_host,
       "https://ptlogin.4399.com"},
      {"MallHost=mall.example:0", "MallHost", "mall.4399.com", &Settings::mall_host, "mall.4399.com"},
      {"MallHost=mall.example:65536", "MallHost", "mall.4399.com", &Settings::mall_host, "mall.4399.com"},
      {"MallHost=mall.example:http", "MallHost", "mall.4399.com", &Settings::mall_host, "mall.4399.com"},
      {"MallHost=mall.example:", "MallHost", "mall.4399.com", &Settings::mall_host, "mall.4399.com"},
      {"PortalHost=ftp://portal.example", "PortalHost", "www.4399.com", &Settings::portal_host,
       "www.4399.com"},
      {"PortalHost=https://", "PortalHost", "www.4399.com", &Settings::portal_host, "www.4399.com"},
      {"MakerSite=javascript:alert(1)", "MakerSite", "www.qinglan.example", &Settings::maker_site,
       "www.qinglan.example"},
      {"ProjectHome=https://qinglan example", "ProjectHome", "https://github.com/qinglan/qinglan",
       &Settings::project_home, "https://github.com/qinglan/qinglan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    WriteFile(file, std::string(c.line) + "\n");
    std::vector<SettingWarning> warnings;
    const Settings s = ReadSettingsFile(file, DefaultSettings(), &warnings);
    EXPECT_EQ(s.*c.field, c.expected);
    if (c.key == nullptr) {
      EXPECT_TRUE(warnings.empty()) << warnings.front().key.toStdString();
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].key, QString::fromLatin1(c.key));
    EXPECT_EQ(warnings[0].fallback, QString::fromLatin1(c.fallback));
    EXPECT_EQ(warnings[0].file, QString::fromStdString(file.string()));
    EXPECT_NE(warnings[0].problem, SettingProblem::kNone);
  }

  // A source that cannot be used stays unset; member ids that are not two numbers keep theirs.
  WriteFile(file,
            "ServerInfoSource2=http://info .example/a\n"
            "VisitedMemberIds=123,abc\n"
            "UpdateDiskLink1=\n");  // empty: the default, silently
  std::vector<SettingWarning> warnings;
  const Settings s = ReadSettingsFile(file, DefaultSettings(), &warnings);
  EXPECT_EQ(s.server_info_sources, defaults.server_info_sources);
  EXPECT_EQ(s.visited_member_ids, defaults.visited_member_ids);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].key, QStringLiteral("ServerInfoSource2"));
  EXPECT_TRUE(warnings[0].fallback.isEmpty());  // it stays unset
  EXPECT_EQ(warnings[0].problem, SettingProblem::kBlankInHost);
  EXPECT_EQ(warnings[1].key, QStringLiteral("VisitedMemberIds"));
  EXPECT_EQ(warnings[1].value, QStringLiteral("123,abc"));
  EXPECT_EQ(warnings[1].fallback, QStringLiteral("2000000001,2000000002"));
  EXPECT_EQ(warnings[1].problem, SettingProblem::kNotMemberIds);
}

TEST(Settings, LoadSettingsReadsTheFileTheEnvironmentNames) {
  QTemporaryDir dir;
  const fs::path root(dir.path().toStdString());
  WriteFile(root / "named.ini", "LoginHost=named.local\n");
  WriteFile(root / "xdg" / "qinglan" / "settings.ini", "LoginHost=xdg.local\n");
  ScopedEnv env;
  env.Set("QINGLAN_SETTINGS", (root / "named.ini").c_str());
  env.Set("XDG_CONFIG_HOME", (root / "xdg").c_str());
  EXPECT_EQ(LoadSettings().login_host, "named.local");
  env.Set("QINGLAN_SETTINGS", nullptr);
  EXPECT_EQ(LoadSettings().login_host, "xdg.local");
  env.Set("XDG_CONFIG_HOME", (root / "nowhere").c_str());
  EXPECT_EQ(LoadSettings().login_host, DefaultSettings().login_host);
}

// The notice keys: each channel set by its key, values used as written; a value that cannot be used
// leaves its channel unset, and the warning never shows a token, a key, a password or an address.
TEST(Settings, NoticeKeysSetTheirChannelsAndHideTheirSecrets) {
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "settings.ini";
  WriteFile(file,
            "Notify=ALWAYS\n"
            "NotifyDesktop=off\n"
            "NotifyWebhook=https://hooks.example/in/abc?token=1\n"
            "NotifyNtfy=https://ntfy.example/qinglan-topic\n"
            "NotifyServerChan=SCT123abcXYZ\n"
            "NotifyPushPlus=0123abcd\n"
            "NotifyWeCom=693a91f6-7xxx-4bc4\n"
            "NotifyDingTalk=dt0token\n"
            "NotifyDingTalkSecret=SECc0ffee\n"
            "NotifyTelegram=123456:ABC-def_ghi\n"
            "NotifyTelegramChat=-100200300\n"
            "NotifySmtp=smtps://smtp.example:465/\n"
            "NotifySmtpUser=qinglan@example.com\n"
            "NotifySmtpPassword=\"p;ss w,rd\"\n"
            "NotifyMailFrom=qinglan@example.com\n"
            "NotifyMailTo=me@example.com, you@example.org\n");
  std::vector<SettingWarning> warnings;
  const NotifySettings n = ReadSettingsFile(file, DefaultSettings(), &warnings).notify;
  EXPECT_TRUE(warnings.empty()) << warnings.front().key.toStdString();
  EXPECT_EQ(n.when, NotifySettings::When::kAlways);
  EXPECT_FALSE(n.desktop);
  EXPECT_EQ(n.webhook, QStringLiteral("https://hooks.example/in/abc?token=1"));
  EXPECT_EQ(n.ntfy, QStringLiteral("https://ntfy.example/qinglan-topic"));
  EXPECT_EQ(n.server_chan, QStringLiteral("SCT123abcXYZ"));
  EXPECT_EQ(n.push_plus, QStringLiteral("0123abcd"));
  EXPECT_EQ(n.wecom, QStringLiteral("693a91f6-7xxx-4bc4"));
  EXPECT_EQ(n.dingtalk, QStringLiteral("dt0token"));
  EXPECT_EQ(n.dingtalk_secret, QStringLiteral("SECc0ffee"));
  EXPECT_EQ(n.telegram, QStringLiteral("123456:ABC-def_ghi"));
  EXPECT_EQ(n.telegram_chat, QStringLiteral("-100200300"));
  EXPECT_EQ(n.smtp, QStringLiteral("smtps://smtp.example:465/"));
  EXPECT_EQ(n.smtp_user, QStringLiteral("qinglan@example.com"));
  EXPECT_EQ(n.smtp_password, QStringLiteral("p;ss w,rd"));
  EXPECT_EQ(n.mail_from, QStringLiteral("qinglan@example.com"));
  EXPECT_EQ(n.mail_to, (QStringList{QStringLiteral("me@example.com"), QStringLiteral("you@example.org")}));
  EXPECT_TRUE(n.HoldsSecrets());

  const NotifySettings defaults = DefaultSettings().notify;
  EXPECT_EQ(defaults.when, NotifySettings::When::kProblems);
  EXPECT_TRUE(defaults.desktop);
  EXPECT_FALSE(defaults.HoldsSecrets());

  const struct {
    const char* lines;
    const char* key;     // the key the warning names
    const char* shown;   // the value it shows; nullptr: none (hidden, or not checked)
    const char* secret;  // what must not appear in it; nullptr: nothing secret
  } cases[] = {
      {"Notify=sometimes\n", "Notify", "sometimes", nullptr},
      {"NotifyDesktop=maybe\n", "NotifyDesktop", "maybe", nullptr},
      {"NotifyWebhook=ftp://hooks.example/s3cr3t\n", "NotifyWebhook", nullptr, "s3cr3t"},
      {"NotifyWebhook=hooks.example/s3cr3t\n", "NotifyWebhook", nullptr, "s3cr3t"},
      {"NotifyWebhook=https://user:s3cr3t@hooks.example/x\n", "NotifyWebhook", nullptr, "s3cr3t"},
      {"NotifyNtfy=https://ntfy.example/s3cr3t topic\n", "NotifyNtfy", nullptr, "s3cr3t"},
      {"NotifyServerChan=SCT s3cr3t\n", "NotifyServerChan", nullptr, "s3cr3t"},
      {"NotifyWeCom=s3cr3t/../x\n", "NotifyWeCom", nullptr, "s3cr3t"},
      {"NotifyDingTalk=s3cr3t&sign=x\n", "NotifyDingTalk", nullptr, "s3cr3t"},
      {"NotifyTelegram=1:s3cr3t\n", "NotifyTelegram", nullptr, "s3cr3t"},  // no chat
      {"NotifyTelegramChat=some chat\n", "NotifyTelegramChat", "some chat", nullptr},
      {"NotifySmtp=http://mail.example\n", "NotifySmtp", "http://mail.example", nullptr},
      {"NotifySmtp=smtps://u:s3cr3t@mail.example\n", "NotifySmtp", nullptr, "s3cr3t"},
      {"NotifySmtp=smtps://mail.example\n", "NotifySmtp", "smtps://mail.example", nullptr},  // no from, no to
      {"NotifyMailFrom=qinglan\n", "NotifyMailFrom", "qinglan", nullptr},
      {"NotifyMailTo=me@example.com, nobody\n", "NotifyMailTo", "me@example.com,nobody", nullptr},
      {"NotifyMailTo=\"me@example.com\\r\\nBcc: x@example.com\"\n", "NotifyMailTo", nullptr, nullptr},
      {"NotifySmtpCaFile=relative.pem\n", "NotifySmtpCaFile", "relative.pem", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    WriteFile(file, c.lines);
    warnings.clear();
    const NotifySettings read = ReadSettingsFile(file, DefaultSettings(), &warnings).notify;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].key, QString::fromLatin1(c.key));
    if (c.shown != nullptr) {
      EXPECT_EQ(warnings[0].value, QString::fromLatin1(c.shown));
    }
    EXPECT_EQ(warnings[0].hidden, c.secret != nullptr);
    if (c.secret != nullptr) {
      EXPECT_TRUE(warnings[0].value.isEmpty()) << warnings[0].value.toStdString();
      EXPECT_FALSE(warnings[0].fallback.contains(QString::fromLatin1(c.secret)));
    }
    EXPECT_EQ(read.when, NotifySettings::When::kProblems);
    EXPECT_TRUE(read.desktop);
    EXPECT_FALSE(read.HoldsSecrets());
    EXPECT_TRUE(read.smtp.isEmpty() && read.telegram.isEmpty());
  }
}
// A push service's server of one's own: https anywhere, plain http only to this machine (the token
// goes in the request); a value refused keeps the service's own address, and is said.
TEST(Settings, APushServerOfOnesOwnIsHttpsOrOnThisMachine) {
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "settings.ini";
  const QString telegram = DefaultSettings().notify.servers.telegram;
  EXPECT_EQ(telegram, QStringLiteral("https://api.telegram.org"));
  const struct {
    const char* written;
    const char* taken;  // nullptr: refused, the default stays
  } cases[] = {
      {"https://bots.example", "https://bots.example"},
      {"https://bots.example:8443/telegram/", "https://bots.example:8443/telegram"},
      {"HTTP://127.0.0.1:8081", "HTTP://127.0.0.1:8081"},
      {"http://127.1.2.3:1/", "http://127.1.2.3:1"},
      {"http://[::1]:8081", "http://[::1]:8081"},
      {"http://localhost:8081", "http://localhost:8081"},
      {"http://10.0.0.1:8081", nullptr},
      {"http://127.0.0.1.evil:80", nullptr},
      {"http://128.0.0.1", nullptr},
      {"http://127.0.0.1@evil.example", nullptr},
      {"https://bots.example/?x=1", nullptr},
      {"ftp://127.0.0.1", nullptr},
      {"bots.example", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    WriteFile(file, std::string("NotifyTelegramServer=") + c.written + "\n");
    std::vector<SettingWarning> warnings;
    const NotifySettings n = ReadSettingsFile(file, DefaultSettings(), &warnings).notify;
    EXPECT_EQ(n.servers.telegram, c.taken != nullptr ? QString::fromLatin1(c.taken) : telegram);
    EXPECT_EQ(warnings.size(), c.taken != nullptr ? 0u : 1u);
    if (!warnings.empty()) {
      EXPECT_EQ(warnings[0].key, QStringLiteral("NotifyTelegramServer"));
    }
  }
  WriteFile(file,
            "NotifyServerChanServer=https://a.example\nNotifyPushPlusServer=https://b.example\n"
            "NotifyWeComServer=https://c.example\nNotifyDingTalkServer=https://d.example\n");
  const NotifySettings::Servers servers = ReadSettingsFile(file, DefaultSettings(), nullptr).notify.servers;
  EXPECT_EQ(servers.server_chan, QStringLiteral("https://a.example"));
  EXPECT_EQ(servers.push_plus, QStringLiteral("https://b.example"));
  EXPECT_EQ(servers.wecom, QStringLiteral("https://c.example"));
  EXPECT_EQ(servers.dingtalk, QStringLiteral("https://d.example"));
}

}  // namespace
}  // namespace qinglan
