// The terminal's text from outside: what the monitor sends, and terminal files.
//
// Input: a first byte that chooses, a second byte of parameters, then the bytes.
//   even: the bytes come from the port in pieces of (second % 16) + 1 bytes, each poll tick a time
//         step taken from its piece, with an empty tick between two pieces when bit 4 is set.
//         Every byte is shown once and in order; the display mapping gives the same whether it
//         sees the shown pieces one by one or all at once; the paragraphs of the mapped text put
//         together are the text again, none longer than allowed; a page keeps what it should.
//   odd:  the bytes are a terminal file. Loading it, saving its lines in its encoding and loading
//         that again gives the same text (with a line end after the last line), each control
//         symbol as the control character it stands for.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "serial/text_codec.h"
#include "terminal/terminal.h"

namespace {

using lxa::fuzz::Require;

// CR LF, a lone CR and a lone LF each as CR LF, as a loaded file has them.
QString CrLfLineEnds(const QString& text) {
  QString normal;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n')) {
      normal += QStringLiteral("\r\n");
      if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
        ++i;
    } else {
      normal += text[i];
    }
  }
  return normal;
}

QString WithoutBlanks(QString text) {
  text.remove(QLatin1Char(' '));
  return text;
}

// The paragraphs of mapped text, put together, are the text; each holds at most limit characters,
// the first at most what is left after column.
void CheckParagraphs(const QString& mapped, qsizetype column, int limit) {
  const std::vector<lxa::DisplayPiece> pieces = lxa::SplitForDisplay(mapped, column, limit);
  Require(!pieces.empty() && !pieces.front().continuesLine, "the first paragraph is at the caret");
  QString joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0 && !pieces[i].continuesLine) joined += QLatin1Char('\n');
    joined += pieces[i].text;
    const qsizetype room = i == 0 ? std::max<qsizetype>(limit - column, 0) : limit;
    Require(pieces[i].text.size() <= room, "no paragraph is longer than allowed");
    Require(!pieces[i].text.contains(QLatin1Char('\n')), "a paragraph holds no line end");
  }
  Require(joined == mapped, "the paragraphs put together are the text");
}

void CheckPage(const QString& mapped, int keep, int limit) {
  const lxa::TerminalPage page = lxa::PageForText(mapped, keep, limit);
  Require(page.kinds.size() == static_cast<std::size_t>(page.text.count(QLatin1Char('\n')) + 1),
          "one kind per paragraph");
  Require(page.kinds.size() <= static_cast<std::size_t>(keep) + 1,
          "a page keeps its newest paragraphs and the line that says so");
  const bool dropped = page.kinds.front() == lxa::paragraph::kScrollbackMarker;
  Require(page.text.startsWith(lxa::ScrollbackLine()) == dropped,
          "the dropped-lines line stands first when lines were dropped");
  if (dropped) Require(page.kinds[1] == lxa::paragraph::kLineStart, "the page starts a line");
}

void FromThePort(std::uint8_t parameters, const std::uint8_t* bytes, std::size_t n) {
  constexpr qint64 kPauseMs = 100;
  constexpr qint64 kLongestMs = 500;
  lxa::ReceivedText received(kPauseMs, kLongestMs);
  const std::size_t block = (parameters & 0x0F) + 1u;
  const bool emptyTicks = (parameters & 0x10) != 0;
  QStringList shown;
  qint64 now = 0;
  auto keep = [&](const QString& text) {
    if (!text.isEmpty()) shown << text;
  };
  for (std::size_t at = 0; at < n; at += block) {
    const std::size_t take = std::min(block, n - at);
    now += bytes[at] % 160;
    if (emptyTicks && at > 0) keep(received.Tick({}, now));
    keep(received.Tick(
        QByteArray(reinterpret_cast<const char*>(bytes + at), static_cast<qsizetype>(take)), now));
  }
  keep(received.Flush());
  Require(received.IsEmpty(), "nothing stays behind a flush");
  const QString all =
      lxa::MonitorText(QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(n)));
  Require(WithoutBlanks(shown.join(QString())) == WithoutBlanks(all),
          "every byte is shown once, in order");

  lxa::DisplayMapper onePiece;
  const QString mapped = onePiece.Map(shown.join(QString()));
  lxa::DisplayMapper byPieces;
  QString mappedByPieces;
  for (const QString& piece : shown) mappedByPieces += byPieces.Map(piece);
  Require(mappedByPieces == mapped, "the mapping does not depend on the pieces");
  for (const QChar c : mapped) {
    Require(c == QLatin1Char('\n') || c == QLatin1Char('\t') || c.unicode() >= 0x20,
            "no control character but line end and tab is shown as it is");
    Require(c.unicode() != 0x7F && c != QChar::ParagraphSeparator, "DEL and U+2029 are mapped");
  }

  CheckParagraphs(mapped, (parameters >> 5) * 100, lxa::kDisplayPieceChars);
  CheckParagraphs(mapped, parameters >> 5, (parameters & 0x07) + 1);
  CheckPage(mapped, (parameters & 0x03) + 1, ((parameters >> 2) & 0x07) + 1);
}

void FromAFile(std::uint8_t parameters, const QByteArray& bytes) {
  lxa::TextEncoding encoding{};
  const QString text = lxa::DecodeTerminalFile(bytes, encoding);
  const QStringList lines = lxa::TerminalLines(text);
  lxa::TextEncoding again{};
  const QString reloaded = lxa::DecodeTerminalFile(lxa::EncodeTerminalFile(lines, encoding), again);
  Require(again == encoding, "a saved file keeps its encoding");
  const bool needsEnd = !text.isEmpty() && !text.endsWith(QStringLiteral("\r\n"));
  // Saving writes the control byte that each control symbol of the terminal stands for (the
  // symbols of CR and LF so become line ends).
  Require(reloaded == CrLfLineEnds(lxa::SymbolsToControlCharacters(text)) +
                          (needsEnd ? QStringLiteral("\r\n") : QString()),
          "a loaded file saved again holds the same text, its control symbols as their bytes");

  lxa::FirstLineOverCommandLimit(lines);
  if (lines.isEmpty()) return;
  const QString& line = lines[parameters % lines.size()];
  const QString command = lxa::LineAtCaret(line, parameters % (line.size() + 1));
  Require(line.contains(command) && !command.contains(QChar::LineSeparator),
          "Enter takes a part of the line between soft line breaks");
  for (const char b : lxa::NarrowText(command)) {
    Require(static_cast<unsigned char>(b) >= 0x20, "no control byte goes to the monitor");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  if ((data[0] & 1) == 0) {
    FromThePort(data[1], data + 2, size - 2);
  } else {
    FromAFile(data[1], QByteArray(reinterpret_cast<const char*>(data + 2),
                                  static_cast<qsizetype>(size - 2)));
  }
  return 0;
}
