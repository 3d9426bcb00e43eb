// The window's and the command line's side of text: code page 936 to and from Qt's strings, the
// one rule by which two account names are the same, and outside text made safe to show.
#pragma once

#include <QString>
#include <string_view>

#include "text/text.h"

namespace qinglan {

// Code-page-936 text (the program's own, an account's name) as characters.
QString FromCodePage(std::string_view text);

// Characters as code page 936: a character the code page lacks takes its best fit, else "?".
Text ToCodePage(QStringView text);

// An account name with its ASCII letters in lower case. Names are one account exactly when these
// are equal, as in the account file, the history (SQLite's NOCASE) and the run locks.
QString FoldedAccountName(QStringView name);
bool SameAccountName(QStringView a, QStringView b);

// EscapeControls over characters: every control character written as \xHH.
QString EscapeControls(QStringView text, bool keep_tabs = false);

}  // namespace qinglan
