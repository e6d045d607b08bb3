#pragma once
// The chart texts need fonts, hence a QGuiApplication; tests create one on first use and keep it
// for the rest of the run.
#include <QGuiApplication>

namespace lxa::test {

inline void EnsureGuiApplication() {
  if (QGuiApplication::instance()) return;
  static int argc = 1;
  static char name[] = "charts-test";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);
  (void)app;
}

}  // namespace lxa::test
