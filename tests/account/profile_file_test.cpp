#include "account/profile_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <functional>
#include <optional>
#include <string>

#include "account/private_home.h"
#include "core/folders.h"

namespace qinglan {
namespace {

using namespace std::string_literals;
using test_support::ModeOf;
using test_support::PrivateHome;
using test_support::ReadFileBytes;
using test_support::WriteFileBytes;

class ProfileFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(home_.valid()); }
  [[nodiscard]] QString File() const { return home_.root() + QStringLiteral(u"/test.ini"); }

  PrivateHome home_;
};

struct ReadCase {
  const char* what;
  std::optional<std::string> file;  // nothing: no file at all
  std::string section;
  std::string key;
  std::string expected;  // with fallback "fb"
};

TEST_F(ProfileFile, ReadsLikeThePlatformProfileReader) {
  const ReadCase cases[] = {
      {"no file", std::nullopt, "s", "k", "fb"},
      {"section and key ignore ASCII case", std::string("[Alice]\r\nKey=v\r\n"), "aLICE", "KEY", "v"},
      {"blanks around names and value dropped", std::string("  [ alice ]  \r\n \t key \t=  v w  \r\n"),
       " alice\t", "key ", "v w"},
      {"one pair of quotes dropped", std::string("[s]\r\nk=  \"a b\"  \r\nq='x\"\r\n"), "s", "k", "a b"},
      {"unmatched quotes kept", std::string("[s]\r\nk='x\"\r\n"), "s", "k", "'x\""},
      {"bare LF lines", std::string("[a]\nk=1\n[b]\nk=2\n"), "b", "k", "2"},
      {"last line without line end", std::string("[a]\r\nk=1"), "a", "k", "1"},
      {"empty value is a value", std::string("[a]\r\nk=\r\n"), "a", "k", ""},
      {"missing section", std::string("[a]\r\nk=1\r\n"), "b", "k", "fb"},
      {"missing key", std::string("[a]\r\nx=1\r\n[b]\r\nk=2\r\n"), "a", "k", "fb"},
      {"keys before any section belong to none", std::string("k=top\r\n[s]\r\nk=in\r\n"), "s", "k", "in"},
      {"a line without = is no key", std::string("[s]\r\nk\r\nk=v\r\n"), "s", "k", "v"},
      {"first duplicate wins", std::string("[s]\r\nk=1\r\nk=2\r\n[S]\r\nk=3\r\n"), "s", "k", "1"},
      {"a later duplicate section still counts", std::string("[s]\r\nx=1\r\n[t]\r\n[s]\r\nk=3\r\n"), "s", "k",
       "3"},
      // 0x81 0x5D is one character whose trail byte is "]": it does not end the name.
      {"trail byte ] stays in the name",
       std::string("[a\x81\x5D"
                   "b]\r\nk=v\r\n[a\x81]\r\nk=w\r\n"),
       "a\x81\x5D"
       "b",
       "k", "v"},
      // 0x81 0x41 and 0x81 0x61 are two different characters, not two cases of one.
      {"trail bytes never fold", std::string("[\x81\x41]\r\nk=v\r\n"), "\x81\x61", "k", "fb"},
      {"two-byte names match exactly", std::string("[\xD5\xC5\xC8\xFD]\r\n\xC3\xDC\xC2\xEB=v\r\n"),
       "\xD5\xC5\xC8\xFD", "\xC3\xDC\xC2\xEB", "v"},
      {"= inside the value kept", std::string("[s]\r\nk=a=b\r\n"), "s", "k", "a=b"},
      {"[ without ] names a section to the line end", std::string("[open\r\nk=v\r\n"), "open", "k", "v"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(File());
    if (c.file) {
      ASSERT_TRUE(WriteFileBytes(File(), *c.file));
    }
    EXPECT_EQ(ReadProfileString(File(), c.section, c.key, "fb"), c.expected);
    // The one-pass reader of many sections reads each the same, a name asked twice and beside a missing one.
    EXPECT_EQ(ReadProfileStrings(File(), {c.section, "no such section", c.section}, c.key, "fb"),
              (TextList{c.expected, "fb", c.expected}));
  }
}

TEST_F(ProfileFile, ValueIsCutToTheBuffer) {
  const std::string long_value(20000, 'x');
  ASSERT_TRUE(WriteFileBytes(File(), "[s]\r\nk=" + long_value + "\r\n"));
  EXPECT_EQ(ReadProfileString(File(), "s", "k"), std::string(10239, 'x'));
  EXPECT_EQ(ReadProfileString(File(), "s", "k", {}, 4), "xxx");
  EXPECT_EQ(ReadProfileString(File(), "s", "k", {}, 0), "");
  EXPECT_EQ(ReadProfileString(File(), "s", "none", "default", 4), "def");
  EXPECT_EQ(ReadProfileStrings(File(), {"s", "none"}, "k", "default", 4), (TextList{"xxx", "def"}));
  EXPECT_EQ(ReadProfileStrings(File(), {"s"}, "k", {}, 0), TextList{""});
}

struct WriteCase {
  const char* what;
  std::optional<std::string> before;
  std::string section;
  std::string key;
  std::string value;
  std::string after;
};

TEST_F(ProfileFile, WritesInPlaceAndKeepsEveryOtherByte) {
  const WriteCase cases[] = {
      {"creates the file", std::nullopt, "s", "k", "v", "[s]\r\nk=v\r\n"},
      {"replaces the value only, other bytes untouched",
       "junk\0\xFF\r\n[S]\r\n  K = old  \r\nother=x\n\r\n[t]\r\nk=1"s, "s", "k", "new",
       "junk\0\xFF\r\n[S]\r\n  K =new\r\nother=x\n\r\n[t]\r\nk=1"s},
      {"keeps a bare LF line end", std::string("[a]\nk=old\nz=1\n"), "a", "k", "new", "[a]\nk=new\nz=1\n"},
      {"blanks the value, keeps the key", std::string("[a]\r\nk=old\r\n"), "a", "k", "", "[a]\r\nk=\r\n"},
      {"adds a key after the section's last line, before blank lines",
       std::string("[a]\r\nx=1\r\n\r\n[b]\r\n"), "A", "k", "v", "[a]\r\nx=1\r\nk=v\r\n\r\n[b]\r\n"},
      {"adds a key to a last section without line end", std::string("[a]\r\nx=1"), "a", "k", "v",
       "[a]\r\nx=1\r\nk=v\r\n"},
      {"adds a key under a bare header", std::string("[a]"), "a", "k", "v", "[a]\r\nk=v\r\n"},
      {"appends a missing section", std::string("[a]\r\nx=1\r\n"), "b", "k", "v",
       "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
      {"appends after a last line without line end", std::string("[a]\r\nx=1"), "b", "k", "v",
       "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
      {"finds a name with a ] trail byte", std::string("[a\x81\x5D]\r\nk=1\r\n"), "a\x81\x5D", "k", "2",
       "[a\x81\x5D]\r\nk=2\r\n"},
      {"replaces in the section that holds the key", std::string("[s]\r\nx=1\r\n[s]\r\nk=1\r\n"), "s", "k",
       "2", "[s]\r\nx=1\r\n[s]\r\nk=2\r\n"},
      {"empty file", std::string(), "s", "k", "v", "[s]\r\nk=v\r\n"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(File());
    if (c.before) {
      ASSERT_TRUE(WriteFileBytes(File(), *c.before));
    }
    EXPECT_TRUE(WriteProfileString(File(), c.section, c.key, c.value));
    EXPECT_EQ(ReadFileBytes(File()), c.after);
    EXPECT_EQ(ReadProfileString(File(), c.section, c.key, "fb"), c.value);
  }
}

TEST_F(ProfileFile, RefusesWhatWouldReshapeTheFile) {
  const std::string before = "[s]\r\nk=1\r\n";
  const WriteCase cases[] = {
      {"line break in the value", {}, "s", "k", "x\r\n[t]\r\nk=2", {}},
      {"bare LF in the value", {}, "s", "k", "x\n[t]", {}},
      {"line break in the section", {}, "s\r\n[t]", "k", "v", {}},
      {"zero byte in the key", {}, "s", "k\0x"s, "v", {}},
      {"empty key", {}, "s", "  ", "v", {}},
  };
  ASSERT_TRUE(WriteFileBytes(File(), before));
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(WriteProfileString(File(), c.section, c.key, c.value));
    EXPECT_EQ(ReadFileBytes(File()), before);
  }
}

TEST_F(ProfileFile, NewFileIsOwnerOnlyAndAnExistingOneKeepsItsMode) {
  ASSERT_TRUE(WriteProfileString(File(), "s", "k", "v"));
  EXPECT_EQ(ModeOf(File()), 0600);
  ASSERT_TRUE(QFile::setPermissions(
      File(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
  ASSERT_TRUE(WriteProfileString(File(), "s", "k", "w"));
  EXPECT_EQ(ModeOf(File()), 0640);
}

TEST_F(ProfileFile, UnreadableTargetIsNotReplaced) {
  // A folder where the file should be cannot be read as a profile file; it must survive.
  ASSERT_TRUE(QDir().mkdir(File()));
  EXPECT_FALSE(WriteProfileString(File(), "s", "k", "v"));
  EXPECT_TRUE(QFileInfo(File()).isDir());
  EXPECT_EQ(ReadProfileString(File(), "s", "k", "fb"), "fb");
}

TEST_F(ProfileFile, LinkIsNeverWrittenThrough) {
  const QString target = home_.root() + QStringLiteral(u"/elsewhere.ini");
  for (const bool target_there : {true, false}) {
    SCOPED_TRACE(target_there ? "a link to a file" : "a dangling link");
    QFile::remove(File());
    QFile::remove(target);
    if (target_there) {
      ASSERT_TRUE(WriteFileBytes(target, "[s]\r\nk=v\r\n"));
    }
    ASSERT_TRUE(QFile::link(target, File()));
    EXPECT_FALSE(WriteProfileString(File(), "s", "k", "w"));
    EXPECT_EQ(ReadFileBytes(target),
              target_there ? std::optional<std::string>("[s]\r\nk=v\r\n") : std::nullopt);
    EXPECT_EQ(QFileInfo(File()).symLinkTarget(), target);
  }
}

TEST_F(ProfileFile, PerUserFoldersFollowTheEnvironment) {
  EXPECT_EQ(DataFolder(), home_.data_home() + QStringLiteral(u"/qinglan"));
  EXPECT_EQ(ConfigFolder(), home_.config_home() + QStringLiteral(u"/qinglan"));
  // A relative setting is not a valid base folder; the home folder's defaults apply.
  qputenv("XDG_DATA_HOME", "relative/data");
  qputenv("XDG_CONFIG_HOME", "");
  EXPECT_EQ(DataFolder(), QDir::homePath() + QStringLiteral(u"/.local/share/qinglan"));
  EXPECT_EQ(ConfigFolder(), QDir::homePath() + QStringLiteral(u"/.config/qinglan"));
}

TEST_F(ProfileFile, PrivateFoldersAreCreatedOwnerOnly) {
  const QString existing = home_.root() + QStringLiteral(u"/shared");
  ASSERT_TRUE(QDir().mkdir(existing));
  ASSERT_TRUE(QFile::setPermissions(existing, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
  const QString nested = existing + QStringLiteral(u"/a/b");
  ASSERT_TRUE(EnsurePrivateFolder(nested));
  EXPECT_EQ(ModeOf(existing), 0705);
  EXPECT_EQ(ModeOf(existing + QStringLiteral(u"/a")), 0700);
  EXPECT_EQ(ModeOf(nested), 0700);
  EXPECT_TRUE(EnsurePrivateFolder(nested));

  const QString blocked = home_.root() + QStringLiteral(u"/file");
  ASSERT_TRUE(WriteFileBytes(blocked, "x"));
  EXPECT_FALSE(EnsurePrivateFolder(blocked + QStringLiteral(u"/sub")));
}

// The folder itself as it may be found: used when it is fit for private files (a folder of ours,
// made owner-only when it was open to others), refused otherwise. A link in its place is the user's
// arrangement: used as it is while it leads to a folder of ours that no one else may write.
TEST_F(ProfileFile, ExistingFolderIsMadeOwnerOnlyAndALinkIsLeftAsItIs) {
  const QString folder = home_.root() + QStringLiteral(u"/folder");
  const QString target = home_.root() + QStringLiteral(u"/target");
  const auto with_mode = [](const QString& path, int mode) {
    return ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0;
  };
  const auto folder_with_mode = [&](const QString& path, int mode) {
    return QDir().mkdir(path) && with_mode(path, mode);
  };
  const auto file_with_mode = [&](const QString& path, int mode) {
    return WriteFileBytes(path, "x") && with_mode(path, mode);
  };
  const struct {
    const char* what;
    std::function<bool()> make;
    bool fit;
    const QString& checked;  // the folder whose mode is checked afterwards
    int mode;
  } cases[] = {
      {"a folder open to all", [&] { return folder_with_mode(folder, 0777); }, true, folder, 0700},
      {"a folder readable by all", [&] { return folder_with_mode(folder, 0755); }, true, folder, 0700},
      {"an owner-only folder", [&] { return folder_with_mode(folder, 0700); }, true, folder, 0700},
      {"a link to a folder of ours readable by all",
       [&] { return folder_with_mode(target, 0755) && QFile::link(target, folder); }, true, target, 0755},
      {"a link to a folder others may write",
       [&] { return folder_with_mode(target, 0775) && QFile::link(target, folder); }, false, target, 0775},
      {"a link to a file", [&] { return file_with_mode(target, 0644) && QFile::link(target, folder); }, false,
       target, 0644},
      {"a dangling link", [&] { return QFile::link(target, folder); }, false, target, -1},
      {"a file", [&] { return file_with_mode(folder, 0644); }, false, folder, 0644},
      {"another user's folder",
       [&] {
         return folder_with_mode(folder, 0700) &&
                ::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0;
       },
       false, folder, 0700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& path : {folder, target}) {
      QFile::remove(path);
      QDir(path).removeRecursively();
    }
    if (std::string_view(c.what) == "another user's folder" && ::geteuid() != 0)
      continue;  // only root can give it away
    ASSERT_TRUE(c.make());
    EXPECT_EQ(EnsurePrivateFolder(folder), c.fit);
    EXPECT_EQ(ModeOf(c.checked), c.mode);
  }
}

}  // namespace
}  // namespace qinglan
