#include "serial/text_codec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <thread>

namespace lxa {
namespace {

TEST(NarrowText, ControlsDroppedWindows1252Kept) {
  EXPECT_EQ(NarrowText(QStringLiteral("a\tb\r\nc")), QByteArray("abc"));
  EXPECT_EQ(NarrowText(QStringLiteral("Grüße €")), QByteArray("Gr\xFC\xDF"
                                                              "e \x80"));
  // Characters the code page lacks become '?', never a control byte.
  EXPECT_EQ(NarrowText(QStringLiteral("x\u0100\u4E2Dy")), QByteArray("x??y"));
  EXPECT_EQ(MonitorText(QByteArray("\x80\xE4")), QStringLiteral("€ä"));
}

}  // namespace
}  // namespace lxa
