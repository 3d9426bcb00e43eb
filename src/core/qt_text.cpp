#include "core/qt_text.h"

#include "text/codepage.h"

namespace qinglan {

QString FromCodePage(std::string_view text) {
  const std::u16string utf16 = AnsiToUtf16(text);
  return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

Text ToCodePage(QStringView text) {
  return Utf16ToAnsi(std::u16string_view(text.utf16(), static_cast<std::size_t>(text.size())));
}

QString FoldedAccountName(QStringView name) {
  QString folded = name.toString();
  for (QChar& c : folded) {
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
  }
  return folded;
}

bool SameAccountName(QStringView a, QStringView b) {
  return a.size() == b.size() && FoldedAccountName(a) == FoldedAccountName(b);
}

QString EscapeControls(QStringView text, bool keep_tabs) {
  const QByteArray utf8 = text.toUtf8();
  return QString::fromStdString(
      EscapeControls(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), keep_tabs));
}

}  // namespace qinglan
