#pragma once
// The programs' English catalogue installed in the test's own process for as long as the object
// lives, with the application object it needs; German (the source texts) again afterwards.
// A test that uses it links lxa_language.
#include <QCoreApplication>

#include "language/language.h"

namespace lxa::test {

class EnglishCatalogue {
 public:
  EnglishCatalogue() : installed_(InstallLanguage(app_, Language::English)) {}
  ~EnglishCatalogue() { InstallLanguage(app_, Language::German); }
  EnglishCatalogue(const EnglishCatalogue&) = delete;
  EnglishCatalogue& operator=(const EnglishCatalogue&) = delete;
  bool installed() const { return installed_; }

 private:
  int argc_ = 1;
  char name_[8] = "lxa";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication app_{argc_, argv_};
  bool installed_;
};

}  // namespace lxa::test
