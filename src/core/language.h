// The member's language for the texts of our own (the command line, the history dialog): Chinese
// under a zh locale, English otherwise. The window's own captions and status texts are not
// translated: they are the site's and the program's words as they stand.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace qinglan {

// Whether a locale speaks Chinese (zh, whatever the script or territory).
[[nodiscard]] bool SpeaksChinese(const QLocale& locale);

// The folders the translations are looked for in: the installed program's share/qinglan/translations
// beside its bin folder, then where the build wrote them.
[[nodiscard]] QStringList TranslationFolders();

// Installs the translation for the locale into the running application (QCoreApplication must
// exist); true when one was installed. English needs none: it is the texts' own language.
bool UseLanguage(const QLocale& locale = QLocale::system());

}  // namespace qinglan
