#include "charts/gui_app.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace lxa::test {

namespace {

QGuiApplication* app = nullptr;

// Ends the application after the last test, so that Qt and the font libraries clean up.
class GuiApplicationEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    delete app;
    app = nullptr;
  }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment);

}  // namespace

void EnsureGuiApplication() {
  if (QGuiApplication::instance()) return;
  static int argc = 1;
  static char name[] = "charts-test";
  static char* argv[] = {name, nullptr};
  app = new QGuiApplication(argc, argv);
}

}  // namespace lxa::test
