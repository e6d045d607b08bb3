#pragma once
// A language installed in the test's own process for as long as an object lives, and the English
// catalogue with an application object of its own.
// A test that uses it links lxa_language.
#include <QCoreApplication>

#include "language/language.h"

namespace lxa::test {

// A language installed on the running application for as long as the object lives; German (the
// source texts, the tests' language) again afterwards.
class ScopedLanguage {
 public:
  explicit ScopedLanguage(Language language)
      : installed_(InstallLanguage(*QCoreApplication::instance(), language)) {}
  ~ScopedLanguage() { InstallLanguage(*QCoreApplication::instance(), Language::German); }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;
  bool installed() const { return installed_; }

 private:
  bool installed_;
};

// English with an application object of its own, for tests that have none.
class EnglishCatalogue {
 public:
  bool installed() const { return english_.installed(); }

 private:
  int argc_ = 1;
  char name_[8] = "lxa";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication app_{argc_, argv_};
  ScopedLanguage english_{Language::English};
};

}  // namespace lxa::test
