#pragma once
// The chart texts need fonts, hence a QGuiApplication: tests create one on first use; it lives
// until all tests of the binary have run (gui_app.cpp).
namespace lxa::test {

void EnsureGuiApplication();

}  // namespace lxa::test
