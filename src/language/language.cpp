#include "language/language.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

namespace lxa {
namespace {

Language current = Language::German;

bool IsCLocale(const QString& name) {
  return name == QLatin1String("C") || name == QLatin1String("POSIX") ||
         name.startsWith(QLatin1String("C.")) || name.startsWith(QLatin1String("POSIX."));
}

// The locale that decides message texts for the C library: the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty.
QString MessagesLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QString value = qEnvironmentVariable(name);
    if (!value.isEmpty()) return value;
  }
  return QString();
}

}  // namespace

Language LanguageFor(const QStringList& uiLanguages) {
  for (const QString& entry : uiLanguages) {
    const QString language = entry.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0);
    if (language.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0) return Language::English;
    if (language.compare(QLatin1String("de"), Qt::CaseInsensitive) == 0) return Language::German;
  }
  return Language::German;
}

Language SystemLanguage() {
  // In the C locale the C library ignores LANGUAGE; so do the programs, and "C" means German.
  const QString messages = MessagesLocale();
  if (messages.isEmpty() || IsCLocale(messages)) return Language::German;
  return LanguageFor(QLocale::system().uiLanguages());
}

std::optional<Language> LanguageNamed(const QString& name) {
  if (name == QLatin1String("de")) return Language::German;
  if (name == QLatin1String("en")) return Language::English;
  return std::nullopt;
}

Language ChooseLanguage(int argc, const char* const* argv) {
  // The last --lang counts, as with the programs' parsers.
  std::optional<QString> value;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) break;
    if (std::strcmp(arg, "--lang") == 0 || std::strcmp(arg, "-lang") == 0) {
      value =
          i + 1 < argc && argv[i + 1] != nullptr ? QString::fromLocal8Bit(argv[++i]) : QString();
    } else if (std::strncmp(arg, "--lang=", 7) == 0) {
      value = QString::fromLocal8Bit(arg + 7);
    } else if (std::strncmp(arg, "-lang=", 6) == 0) {
      value = QString::fromLocal8Bit(arg + 6);
    }
  }
  if (value) {
    if (const auto language = LanguageNamed(*value)) return *language;
  }
  return SystemLanguage();
}

QString LanguageOptionError(const QString& value) {
  return QCoreApplication::translate("lxa::Language", "unbekannte Sprache %1 (de oder en)")
      .arg(value);
}

bool InstallLanguage(QCoreApplication& app, Language language) {
  // Both translators live as long as the program; installing again replaces the earlier choice.
  static QTranslator own;
  static QTranslator toolkit;
  QCoreApplication::removeTranslator(&own);
  QCoreApplication::removeTranslator(&toolkit);
  current = Language::German;
  if (language == Language::German) {
    // Qt's own dialogs and messages (file dialogs, message boxes, edit menus) in German, like the
    // programs; without Debian's qt6-translations-l10n they stay English.
    if (toolkit.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qt"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      app.installTranslator(&toolkit);
    }
    return true;
  }
  if (!own.load(QStringLiteral(":/lxa/i18n/lxa_en.qm")) || !app.installTranslator(&own)) {
    return false;
  }
  current = Language::English;
  return true;
}

Language CurrentLanguage() { return current; }

}  // namespace lxa
