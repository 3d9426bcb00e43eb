#include "core/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>
#include <memory>

namespace qinglan {

bool SpeaksChinese(const QLocale& locale) {
  return locale.language() == QLocale::Chinese;
}

QStringList TranslationFolders() {
  QStringList folders;
  if (QCoreApplication::instance() != nullptr) {
    folders << QDir(QCoreApplication::applicationDirPath() +
                    QStringLiteral(u"/../share/qinglan/translations"))
                   .absolutePath();
  }
#ifdef QINGLAN_BUILD_TRANSLATIONS
  folders << QStringLiteral(QINGLAN_BUILD_TRANSLATIONS);
#endif
  return folders;
}

bool UseLanguage(const QLocale& locale) {
  static QTranslator* installed = nullptr;
  if (installed != nullptr) {
    QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
  }
  if (!SpeaksChinese(locale) || QCoreApplication::instance() == nullptr) return false;
  auto translator = std::make_unique<QTranslator>();
  for (const QString& folder : TranslationFolders()) {
    if (translator->load(QStringLiteral(u"qinglan_zh_CN"), folder) &&
        QCoreApplication::installTranslator(translator.get())) {
      installed = translator.release();
      return true;
    }
  }
  return false;
}

}  // namespace qinglan
