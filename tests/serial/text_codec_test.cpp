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

TEST(NarrowText, ControlSymbolsCountAsTheBytesTheyStandFor) {
  struct Case {
    QString shown;
    QByteArray sent;
  } cases[] = {
      {QStringLiteral("\u241B[1mSTATUS OK"), QByteArray("[1mSTATUS OK")},
      {QStringLiteral("STATUS \u2403"), QByteArray("STATUS ")},
      {QStringLiteral("A=1\u2400"), QByteArray("A=1")},
      {QStringLiteral("x\u2421\u240Ey"), QByteArray("x\x7Fy")},
      {QStringLiteral("\u2420\u2424"), QByteArray("??")},  // symbols of no byte the terminal shows
      {QStringLiteral("\u0081\u009D"), QByteArray("\x81\x9D")},
  };
  for (const Case& c : cases) EXPECT_EQ(NarrowText(c.shown), c.sent) << c.shown.toStdString();
}

}  // namespace
}  // namespace lxa
