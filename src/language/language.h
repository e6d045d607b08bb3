#pragma once
// The language of every program's words: German or English. The German texts are the source texts
// of the programs; English comes from the catalogue built from translations/lxa_en.ts, which every
// program carries in itself. The user's locale picks the language (English when the user's
// languages name English before German, German otherwise), and --lang de|en overrides it.
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>

namespace lxa {

enum class Language { German, English };

// The language a list of the user's languages asks for, most wanted first (as
// QLocale::uiLanguages() gives it: "en-GB", "de-DE", "C", ...): English when an English entry
// comes before any German one, German otherwise — for German, "C", "POSIX", an empty list and
// languages that are neither.
Language LanguageFor(const QStringList& uiLanguages);
// The language of the user's locale as Qt reads it from the environment. A locale of "C" or
// "POSIX" (LC_ALL, LC_MESSAGES or LANG) means German, whatever LANGUAGE lists.
Language SystemLanguage();
// The value of --lang: "de" or "en"; unset for anything else.
std::optional<Language> LanguageNamed(const QString& name);

// The --lang option of a raw command line (argv[1..]), looked at before any parser runs so that the
// parser's messages and the help come in the chosen language: "--lang X" or "--lang=X", the last
// one counting. Options after "--" are not looked at. A missing or unknown value leaves the
// system's language, and the program's own parser reports it (LanguageOptionError).
Language ChooseLanguage(int argc, const char* const* argv);
// The refusal of a bad --lang value, in the current language.
QString LanguageOptionError(const QString& value);

// Makes `language` the words of the running application: English installs the project's
// catalogue; German installs Qt's own German translations (its dialogs and messages) when Debian's
// qt6-translations-l10n is there. Call once, after the application object exists. False when the
// English catalogue could not be loaded (the programs then speak German).
bool InstallLanguage(QCoreApplication& app, Language language);
// The language installed last (German before any was installed).
Language CurrentLanguage();

}  // namespace lxa
