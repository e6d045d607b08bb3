#include "test_support.h"

namespace lxa::test {

QString BinDir() { return QStringLiteral(LXA_BIN_DIR); }
QString SourceDir() { return QStringLiteral(LXA_SOURCE_DIR); }

}  // namespace lxa::test
