#pragma once
// Helpers shared by the tests.
#include <QString>

namespace lxa::test {

// Folder of the project's executables (lxa-service-tool, lxa-monitor-sim, ...).
QString BinDir();
// Root of the source tree (for committed fixtures).
QString SourceDir();

}  // namespace lxa::test
