/*
 * Chooses the program's language and checks its translations. LanguageFor picks English only when
 * an English entry comes before any German one in the user's list, and German in every other case.
 * ChooseLanguage lets a known --lang option override the system language. InstallLanguage switches
 * the catalogue that CurrentLanguage and translated texts such as LanguageOptionError then use.
 */
#include "language/language.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace lxa {
namespace {

TEST(Language, TheUsersLanguagesDecideEnglishOnlyBeforeGerman) {
  struct Case {
    QStringList languages;
    Language expected;
  };
  // "C", "POSIX", unknown languages and an empty list all fall back to German. The underscore form
  // "en_US" counts as English too.
  const Case cases[] = {
      {{"en-US", "en"}, Language::English},
      {{"en-GB", "de-DE"}, Language::English},
      {{"fr-FR", "en-US", "de"}, Language::English},
      {{"de-DE", "en-US"}, Language::German},
      {{"de-AT"}, Language::German},
      {{"C"}, Language::German},
      {{"POSIX"}, Language::German},
      {{"fr-FR", "es"}, Language::German},
      {{}, Language::German},
      {{"en_US"}, Language::English},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LanguageFor(c.languages), c.expected) << c.languages.join(',').toStdString();
  }
}

TEST(Language, LangOptionOverridesTheLocaleAndIgnoresWhatItDoesNotKnow) {
  // Qt reads the locale once per process; the locale's own part is tested through the programs.
  const Language system = SystemLanguage();
  struct Case {
    std::vector<const char*> argv;
    Language expected;
  };
  // Both "--lang x" and "--lang=x" work, and the last one wins. An unknown or missing value, or
  // one after "--", leaves the system language.
  const Case cases[] = {
      {{"p", "--lang", "de"}, Language::German},
      {{"p", "--lang=de", "-q"}, Language::German},
      {{"p", "-x", "--lang=en"}, Language::English},
      {{"p", "--lang", "en", "--lang", "de"}, Language::German},
      {{"p", "--lang", "fr"}, system},  // the program's parser refuses it
      {{"p", "--lang"}, system},
      {{"p", "--", "--lang=de"}, system},
      {{"p"}, system},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseLanguage(int(c.argv.size()), c.argv.data()), c.expected)
        << c.argv.size() << " " << c.argv.back();
  }
}

TEST(Language, TheEnglishCatalogueTranslatesAndGermanIsTheSource) {
  int argc = 1;
  char name[] = "language_tests";
  char* argv[] = {name, nullptr};
  // Installing a catalogue needs a QCoreApplication. German needs no catalogue of its own, since
  // its texts are the source ones.
  QCoreApplication app(argc, argv);
  ASSERT_TRUE(InstallLanguage(app, Language::English));
  EXPECT_EQ(CurrentLanguage(), Language::English);
  EXPECT_EQ(LanguageOptionError("fr"), QStringLiteral("unknown language fr (de or en)"));
  ASSERT_TRUE(InstallLanguage(app, Language::German));
  EXPECT_EQ(CurrentLanguage(), Language::German);
  EXPECT_EQ(LanguageOptionError("fr"), QStringLiteral("unbekannte Sprache fr (de oder en)"));
}

}  // namespace
}  // namespace lxa
