/*
 * Checks how the text codec turns shown text into Windows-1252 bytes for sending, how it turns
 * received bytes back into text for the monitor, and how it finds the first character the code
 * page cannot carry. Each test runs a table of cases through NarrowText, MonitorText,
 * FirstOutsideWindows1252 and CharacterAt.
 */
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

// Tab, carriage return and line feed are dropped from the sent bytes. Letters and the euro sign
// each become one code-page byte.
TEST(NarrowText, ControlsDroppedWindows1252Kept) {
  EXPECT_EQ(NarrowText(QStringLiteral("a\tb\r\nc")), QByteArray("abc"));
  EXPECT_EQ(NarrowText(QStringLiteral("Grüße €")), QByteArray("Gr\xFC\xDF"
                                                              "e \x80"));
  // Characters the code page lacks are left out, never made a '?' or a control byte; senders
  // refuse such a text before (FirstOutsideWindows1252).
  EXPECT_EQ(NarrowText(QStringLiteral("x\u0100\u4E2Dy")), QByteArray("xy"));
  // The reverse direction: each received byte maps back to its one character.
  EXPECT_EQ(MonitorText(QByteArray("\x80\xE4")), QStringLiteral("€ä"));
}

// A control picture narrows like the control byte it stands for. Most are dropped like any
// control, but one becomes the byte 0x7F. Raw code points from 0x80 to 0x9F pass through as their
// own byte.
TEST(NarrowText, ControlSymbolsCountAsTheBytesTheyStandFor) {
  struct Case {
    QString shown;
    QByteArray sent;
  } cases[] = {
      {QStringLiteral("\u241B[1mSTATUS OK"), QByteArray("[1mSTATUS OK")},
      {QStringLiteral("STATUS \u2403"), QByteArray("STATUS ")},
      {QStringLiteral("A=1\u2400"), QByteArray("A=1")},
      {QStringLiteral("x\u2421\u240Ey"), QByteArray("x\x7Fy")},
      {QStringLiteral("\u2420\u2424"), QByteArray()},  // symbols of no byte the terminal shows
      {QStringLiteral("\u0081\u009D"), QByteArray("\x81\x9D")},
  };
  // The shown text is added to the failure message, so a failing case can be identified.
  for (const Case& c : cases) EXPECT_EQ(NarrowText(c.shown), c.sent) << c.shown.toStdString();
}

TEST(NarrowText, TheFirstCharacterWindows1252LacksIsFound) {
  const struct {
    QString text;
    qsizetype at;  // -1: every character has its byte
    QString character;
  } cases[] = {
      {QStringLiteral("Helligkeit \u2192 hoch"), 11, QStringLiteral("\u2192")},
      {QStringLiteral("ok \u2713"), 3, QStringLiteral("\u2713")},
      {QStringLiteral("R=1\u03A9"), 3, QStringLiteral("\u03A9")},
      {QStringLiteral("x\U0001F600?"), 1, QStringLiteral("\U0001F600")},  // both halves named
      {QStringLiteral("\u2420"), 0, QStringLiteral("\u2420")},
      {QStringLiteral("Grüße € \u0081\u241B\u2421\t"), -1, QString()},
      {QString(), -1, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // at counts UTF-16 units. For the emoji case CharacterAt must return both surrogate halves,
    // and for -1 it returns an empty string.
    EXPECT_EQ(FirstOutsideWindows1252(c.text), c.at);
    EXPECT_EQ(CharacterAt(c.text, c.at), c.character);
  }
}

}  // namespace
}  // namespace lxa
