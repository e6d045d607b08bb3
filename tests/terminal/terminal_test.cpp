// Terminal text rules and the job that sends the terminal, against the emulator.
#include "terminal/terminal.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <thread>

#include "support/test_support.h"

namespace lxa {
namespace {

TEST(TerminalLines, LogicalLinesOnly) {
  struct Case {
    QString text;
    QStringList lines;
  } cases[] = {
      {QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
      {QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
      {QString(), {}},
      {QStringLiteral("\r\n"), {QString()}},
      {QStringLiteral("a\rb\nc\r\n\r\nd"),
       {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString(),
        QStringLiteral("d")}},
      {QString(300, QLatin1Char('x')),
       {QString(300, QLatin1Char('x'))}},  // never cut where a window wraps
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalLines(c.text), c.lines) << c.text.toStdString();
}

TEST(TerminalFiles, EncodingsRoundTripByteForByte) {
  const QString text = QStringLiteral("Grüße € ok\r\nZeile 2\r\n");
  QByteArray cp1252;
  for (int b = 0x20; b < 0x100; ++b) cp1252.append(static_cast<char>(b));
  cp1252 += "\r\nzwei\r\n";
  const QByteArray files[] = {
      QByteArray("\xEF\xBB\xBF") + text.toUtf8(),
      EncodeTerminalFile(TerminalLines(text), TextEncoding::Utf16LeBom),
      EncodeTerminalFile(TerminalLines(text), TextEncoding::Utf16BeBom),
      cp1252,
      text.toUtf8(),  // UTF-8 without a mark is taken as Windows-1252, and written back so
  };
  for (const QByteArray& file : files) {
    TextEncoding encoding{};
    const QString loaded = DecodeTerminalFile(file, encoding);
    EXPECT_EQ(EncodeTerminalFile(TerminalLines(loaded), encoding), file)
        << file.toHex().toStdString();
  }
  TextEncoding encoding{};
  EXPECT_EQ(DecodeTerminalFile(QByteArray("\xFF\xFE"
                                          "a\0\r\0",
                                          6),
                               encoding),
            QStringLiteral("a\r\n"));
  EXPECT_EQ(encoding, TextEncoding::Utf16LeBom);
  EXPECT_EQ(DecodeTerminalFile("a\nb\rc\r\n", encoding), QStringLiteral("a\r\nb\r\nc\r\n"));
  EXPECT_EQ(EncodeTerminalFile({QStringLiteral("\u4E2D!")}, TextEncoding::Windows1252),
            QByteArray("?!\r\n"));
}

// A text that begins with U+FEFF keeps it: only the file's own byte-order mark is taken away, so
// loading and saving such a file again and again loses nothing.
TEST(TerminalFiles, AByteOrderMarkInTheTextIsKept) {
  struct Case {
    QByteArray file;
    TextEncoding encoding;
  } cases[] = {
      {QByteArray("\xFF\xFE\xFF\xFE\xFF\xFE", 6), TextEncoding::Utf16LeBom},
      {QByteArray("\xFE\xFF\xFE\xFF\xFE\xFF", 6), TextEncoding::Utf16BeBom},
      {QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF", 9), TextEncoding::Utf8Bom},
  };
  for (const Case& c : cases) {
    TextEncoding encoding{};
    const QString text = DecodeTerminalFile(c.file, encoding);
    EXPECT_EQ(encoding, c.encoding);
    EXPECT_EQ(text, QString(2, QChar(0xFEFF)));
    TextEncoding again{};
    EXPECT_EQ(DecodeTerminalFile(EncodeTerminalFile(TerminalLines(text), encoding), again),
              text + QStringLiteral("\r\n"));
  }
}

TEST(TerminalFiles, WhatWindows1252LacksIsAQuestionMarkWhateverElseTheTextHolds) {
  struct Case {
    QString line;
    QByteArray file;
  } cases[] = {
      {QStringLiteral("\u4E2D \u0100 \u20AC"), QByteArray("? ? \x80\r\n")},
      // A character outside the Basic Multilingual Plane is one '?', and changes nothing else.
      {QStringLiteral("\U0001F600 \u4E2D \u0100 \u20AC"), QByteArray("? ? ? \x80\r\n")},
      // The symbols the terminal shows for control bytes are saved as those bytes.
      {QStringLiteral("a\u2401\u241B\u2421\tb"), QByteArray("a\x01\x1B\x7F\tb\r\n")},
  };
  for (const Case& c : cases) {
    const QByteArray file = EncodeTerminalFile({c.line}, TextEncoding::Windows1252);
    EXPECT_EQ(file, c.file) << c.line.toStdString();
    EXPECT_FALSE(file.contains('\x1A'));
  }
}

TEST(TerminalDisplay, LineEndsAndControlBytesAsShown) {
  struct Case {
    QStringList pieces;  // handed over one after another
    QString shown;
  } cases[] = {
      {{QStringLiteral("a\r\nb\nc")}, QStringLiteral("a\nb\nc")},
      {{QStringLiteral("okstatus 1\rokstatus 2\r")}, QStringLiteral("okstatus 1\nokstatus 2\n")},
      {{QStringLiteral("a\n\rb\r\r\nc")}, QStringLiteral("a\n\nb\n\nc")},
      // A CR LF cut between two pieces is one line end; a CR followed by anything else is one too.
      {{QStringLiteral("a\r"), QStringLiteral("\nb")}, QStringLiteral("a\nb")},
      {{QStringLiteral("a\r"), QStringLiteral("b\n")}, QStringLiteral("a\nb\n")},
      {{QStringLiteral("a\u2029b\uFDD0")}, QStringLiteral("a\nb\uFFFD")},
      {{QString::fromLatin1("\x00\x01\x07\x1B\x1F\x7F\t\xFF", 8)},
       QStringLiteral("\u2400\u2401\u2407\u241B\u241F\u2421\t\u00FF")},
  };
  for (const Case& c : cases) {
    DisplayMapper mapper;
    QString shown;
    for (const QString& piece : c.pieces) shown += mapper.Map(piece);
    EXPECT_EQ(shown, c.shown) << c.pieces.join(QLatin1Char('|')).toStdString();
  }
}

TEST(TerminalDisplay, OnlyTheFirstPieceOfABurstGetsABlank) {
  // One tick every 100 ms; a pause is 90 ms without news; at most 500 ms gathered while the
  // monitor keeps sending.
  struct Tick {
    const char* bytes;
    const char* shown;
  };
  const std::vector<std::vector<Tick>> cases = {
      // A burst ends with a tick without news.
      {{"V01448=", ""}, {"0xE9", ""}, {"", " V01448=0xE9"}, {"", ""}, {"next", ""}, {"", " next"}},
      // A burst that goes on is shown every 500 ms, its later pieces without a blank.
      {{"li", ""},
       {"ne", ""},
       {" 0", ""},
       {"02", ""},
       {"96", ""},
       {"16", " line 0029616"},
       {"\r\n", ""},
       {"", "\r\n"},
       {"ok", ""},
       {"", " ok"}},
      // A burst cut exactly when it ends: the next text after the pause is a new burst.
      {{"a", ""},
       {"b", ""},
       {"c", ""},
       {"d", ""},
       {"e", ""},
       {"f", " abcdef"},
       {"", ""},
       {"g", ""},
       {"", " g"}},
  };
  for (const auto& ticks : cases) {
    ReceivedText received(90, 500);
    qint64 now = 0;
    for (const Tick& t : ticks) {
      EXPECT_EQ(received.Tick(QByteArray(t.bytes), now), QString::fromLatin1(t.shown))
          << "at " << now << " ms";
      now += 100;
    }
  }
  // A tick that comes early after a late one finds nothing yet: no pause, no blank.
  ReceivedText received(90, 500);
  EXPECT_EQ(received.Tick("ab", 0), QString());
  EXPECT_EQ(received.Tick("cd", 175), QString());
  EXPECT_EQ(received.Tick("", 200), QString());
  EXPECT_EQ(received.Tick("ef", 300), QString());
  EXPECT_EQ(received.Tick("", 400), QStringLiteral(" abcdef"));
  // A job takes over: what was gathered is shown at once, and what comes after it starts a burst.
  EXPECT_EQ(received.Tick("x", 500), QString());
  EXPECT_EQ(received.Flush(), QStringLiteral(" x"));
  EXPECT_EQ(received.Tick("y", 600), QString());
  EXPECT_EQ(received.Tick("", 700), QStringLiteral(" y"));
}

TEST(TerminalDisplay, LongLinesArePutInBoundedParagraphs) {
  struct Case {
    QString mapped;
    qsizetype column;
    std::vector<std::pair<QString, bool>> pieces;
  } cases[] = {
      {QStringLiteral("abc"), 0, {{QStringLiteral("abc"), false}}},
      {QStringLiteral("abcdefgh"),
       0,
       {{QStringLiteral("abcd"), false}, {QStringLiteral("efgh"), true}}},
      {QStringLiteral("abcdefghi"),
       2,
       {{QStringLiteral("ab"), false},
        {QStringLiteral("cdef"), true},
        {QStringLiteral("ghi"), true}}},
      {QStringLiteral("ab\ncdefg\n"),
       3,
       {{QStringLiteral("a"), false},
        {QStringLiteral("b"), true},
        {QStringLiteral("cdef"), false},
        {QStringLiteral("g"), true},
        {QString(), false}}},
      {QStringLiteral("x"), 4, {{QString(), false}, {QStringLiteral("x"), true}}},
      {QString(), 4, {{QString(), false}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<QString, bool>> pieces;
    for (const DisplayPiece& p : SplitForDisplay(c.mapped, c.column, 4))
      pieces.emplace_back(p.text, p.continuesLine);
    EXPECT_EQ(pieces, c.pieces) << c.mapped.toStdString() << " at column " << c.column;
  }
}

TEST(TerminalDisplay, AWholeTextKeepsItsNewestParagraphs) {
  using namespace paragraph;
  const QString marker = ScrollbackLine() + QLatin1Char('\n');
  struct Case {
    QString mapped;
    QString text;
    std::vector<int> kinds;
  } cases[] = {
      {QString(), QString(), {kLineStart}},
      {QStringLiteral("ab\ncd"), QStringLiteral("ab\ncd"), {kLineStart, kLineStart}},
      {QStringLiteral("abcdef"), QStringLiteral("abcd\nef"), {kLineStart, kContinuation}},
      // Beyond three paragraphs the oldest go, and the first one kept starts a line of its own.
      {QStringLiteral("a\nb\nc\nd"),
       marker + QStringLiteral("b\nc\nd"),
       {kScrollbackMarker, kLineStart, kLineStart, kLineStart}},
      {QStringLiteral("a\nbcdefghij"),
       marker + QStringLiteral("bcde\nfghi\nj"),
       {kScrollbackMarker, kLineStart, kContinuation, kContinuation}},
      {QStringLiteral("abcdefghijklm"),
       marker + QStringLiteral("efgh\nijkl\nm"),
       {kScrollbackMarker, kLineStart, kContinuation, kContinuation}},
  };
  for (const Case& c : cases) {
    const TerminalPage page = PageForText(c.mapped, 3, 4);
    EXPECT_EQ(page.text, c.text) << c.mapped.toStdString();
    EXPECT_EQ(page.kinds, c.kinds) << c.mapped.toStdString();
  }
}

TEST(TerminalDisplay, EnterTakesTheLineUpToSoftBreaks) {
  const QString line = QStringLiteral("note\u2028D=4\u2028end");
  EXPECT_EQ(LineAtCaret(line, 0), QStringLiteral("note"));
  EXPECT_EQ(LineAtCaret(line, 4), QStringLiteral("note"));
  EXPECT_EQ(LineAtCaret(line, 5), QStringLiteral("D=4"));
  EXPECT_EQ(LineAtCaret(line, 8), QStringLiteral("D=4"));
  EXPECT_EQ(LineAtCaret(line, line.size()), QStringLiteral("end"));
  EXPECT_EQ(LineAtCaret(QStringLiteral("plain=1"), 3), QStringLiteral("plain=1"));
}

TEST(TerminalDisplay, EnterTakesTheTypedRunBehindReceivedText) {
  // origins: one letter per character, R received, T typed, L loaded.
  auto origins = [](const char* letters) {
    std::vector<Origin> o;
    for (const char* c = letters; *c; ++c)
      o.push_back(*c == 'R' ? Origin::Received : *c == 'T' ? Origin::Typed : Origin::Loaded);
    return o;
  };
  const struct {
    const char* name;
    QString line;
    const char* origins;
    qsizetype caret;
    QString command;
  } cases[] = {
      {"typed behind an unfinished monitor line", QStringLiteral(" Temp: 45A=1"), "RRRRRRRRRTTT",
       12, QStringLiteral("A=1")},
      {"the caret inside the typed run", QStringLiteral(" Temp: 45A=1"), "RRRRRRRRRTTT", 10,
       QStringLiteral("A=1")},
      {"typed alone", QStringLiteral("Bright=5"), "TTTTTTTT", 8, QStringLiteral("Bright=5")},
      {"received alone", QStringLiteral(" Bright=5"), "RRRRRRRRR", 9, QStringLiteral(" Bright=5")},
      {"a loaded line finished by typing", QStringLiteral("Bright=5"), "LLLLLLLT", 8,
       QStringLiteral("Bright=5")},
      {"typed in front of received text", QStringLiteral("X Temp"), "TRRRRR", 1,
       QStringLiteral("X Temp")},
      {"the caret away from the typed run", QStringLiteral(" AB=1 C=3"), "RRTTTRRRR", 9,
       QStringLiteral(" AB=1 C=3")},
      {"the run at the caret of two", QStringLiteral(" AB=1 CD=2"), "RRTTTRRTTT", 5,
       QStringLiteral("B=1")},
      {"behind a soft line break", QStringLiteral("note\u2028 X=1Y=2"), "TTTTTRRRRTTT", 13,
       QStringLiteral("Y=2")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CommandAtCaret(c.line, origins(c.origins), c.caret), c.command);
  }
}

TEST(HexBytes, PairsAreSentAndEverythingElseRefused) {
  const struct {
    QString typed;
    std::optional<QByteArray> bytes;
  } cases[] = {
      {QStringLiteral("1B 5B 31 6D"), QByteArray("\x1B[1m")},
      {QStringLiteral("1b5b316d"), QByteArray("\x1B[1m")},
      {QStringLiteral(" 00  ff\t0D 0A "), QByteArray("\x00\xFF\r\n", 4)},
      {QStringLiteral("1B 5"), std::nullopt},
      {QStringLiteral("1 B"), std::nullopt},
      {QStringLiteral("1B 5G"), std::nullopt},
      {QStringLiteral("0x1B"), std::nullopt},
      {QStringLiteral("ÄÄ"), std::nullopt},
      {QString(), std::nullopt},
      {QStringLiteral("AA").repeated(kMostHexBytes), QByteArray(kMostHexBytes, '\xAA')},
      {QStringLiteral("AA").repeated(kMostHexBytes + 1), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    EXPECT_EQ(ParseHexBytes(c.typed), c.bytes);
  }
}

TEST(HexBytes, DumpLines) {
  EXPECT_EQ(HexDumpLine(0x10, QByteArray("AB\x00\x7F"
                                         "0123456789abcd",
                                         18)
                                  .left(16)),
            QStringLiteral(
                "00000010  41 42 00 7F 30 31 32 33  34 35 36 37 38 39 61 62  |AB..0123456789ab|"));
  EXPECT_EQ(HexDumpLine(0x1FFFFFFF0, QByteArray("\xE4z")),
            QStringLiteral("1FFFFFFF0  E4 7A                                             |.z|"));
}

TEST(CommandLines, CharactersAndLimits) {
  EXPECT_TRUE(HoldsCommandCharacter("Bright=5"));
  EXPECT_TRUE(HoldsCommandCharacter("reset!"));
  EXPECT_TRUE(HoldsCommandCharacter("a_b"));
  EXPECT_FALSE(HoldsCommandCharacter("hello world"));
  // Decided on the line as typed: a character the code page lacks is never a '?'.
  EXPECT_TRUE(HoldsCommandCharacter(QStringLiteral("Helligkeit?")));
  EXPECT_FALSE(HoldsCommandCharacter(QStringLiteral("Helligkeit \u2192 hoch")));
  EXPECT_EQ(FirstLineOverCommandLimit({QString(249, QLatin1Char('a')), QStringLiteral("x")}), -1);
  EXPECT_EQ(FirstLineOverCommandLimit(
                {QStringLiteral("x"), QString(248, QLatin1Char('a')) + QStringLiteral("€€")}),
            1);
}

}  // namespace
}  // namespace lxa
