#include "core/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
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

namespace {

// The translators this file installed are children of the application, known by their names, so a
// second call replaces them and the application's end frees them.
constexpr char16_t kOurs[] = u"qinglan-translation";

void RemoveOurTranslators() {
  for (QTranslator* old : QCoreApplication::instance()->findChildren<QTranslator*>(
           QString::fromUtf16(kOurs), Qt::FindDirectChildrenOnly)) {
    QCoreApplication::removeTranslator(old);
    delete old;
  }
}

bool Install(std::unique_ptr<QTranslator> translator) {
  if (!QCoreApplication::installTranslator(translator.get())) return false;
  translator->setObjectName(QString::fromUtf16(kOurs));
  translator->setParent(QCoreApplication::instance());
  (void)translator.release();
  return true;
}

}  // namespace

bool UseLanguage(const QLocale& locale) {
  if (QCoreApplication::instance() == nullptr) return false;
  RemoveOurTranslators();
  if (!SpeaksChinese(locale)) return false;
  // Qt's own words too (the parser's "Usage:" and "Options:", its option texts), so that help reads
  // in one language; where Qt's translations are not installed they stay English.
  auto qt = std::make_unique<QTranslator>();
  if (qt->load(QStringLiteral(u"qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    Install(std::move(qt));
  }
  for (const QString& folder : TranslationFolders()) {
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QStringLiteral(u"qinglan_zh_CN"), folder) && Install(std::move(translator)))
      return true;
  }
  return false;
}

}  // namespace qinglan
