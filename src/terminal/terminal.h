#pragma once
// The terminal's text rules shared by the window and the jobs: its logical lines, terminal files
// in their encodings, command lines, and how the monitor's text is gathered and shown.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace lxa {

// A typed line goes to the monitor only when it holds one of these.
constexpr char kCommandCharacters[] = "=!?_";
// A line holding this word reveals the picture control.
constexpr char kUnlockWord[] = "Lpfwod";

// The logical lines of a terminal text: split at CR LF, CR or LF (never where the window wraps);
// the empty piece after a final line end is no line.
QStringList TerminalLines(const QString& text);

bool HoldsCommandCharacter(const QByteArray& narrowLine);
// The same for a line as typed, before any encoding.
bool HoldsCommandCharacter(QStringView line);

// The index of the first line longer than a command line may be (after encoding), or -1.
int FirstLineOverCommandLimit(const QStringList& lines);
// The German line that refuses it (line numbers count from 1).
QString LineOverCommandLimitMessage(int index, const QString& line);

// How a terminal file was written: a byte-order mark chooses UTF-8 or UTF-16, otherwise the
// file is Windows-1252 (the 8-bit code page the monitor's texts use).
enum class TextEncoding { Windows1252, Utf8Bom, Utf16LeBom, Utf16BeBom };

// A terminal file's text, every line end (CR, LF or CR LF) made CR LF.
QString DecodeTerminalFile(const QByteArray& bytes, TextEncoding& encoding);
// Lines written back, each followed by CR LF, in the encoding (with its byte-order mark). A
// control symbol is written as the byte it stands for; a character Windows-1252 lacks as '?'.
QByteArray EncodeTerminalFile(const QStringList& lines, TextEncoding encoding);
// The pieces of such a file, for writing it line by line: its byte-order mark (empty for
// Windows-1252), and one line followed by CR LF.
QByteArray ByteOrderMark(TextEncoding encoding);
QByteArray EncodeTerminalLine(const QString& line, TextEncoding encoding);

// ---------------------------------------------------------------------------------------------
// What the monitor sent, as the terminal shows it

// Line ends and control characters as the terminal shows them: CR LF, a lone CR, a lone LF and
// U+2029 each end a line ('\n'); a tab stays; every other control character shows as its symbol
// (U+2400 plus its code, DEL as U+2421), so that each one is visible and distinct, one character
// per byte. Save Terminal writes each symbol as its byte again, and Enter and Send Terminal send
// it as that byte (NarrowText). A CR at the end of one piece is remembered,
// so that an LF at the start of the next piece completes its CR LF instead of ending a second line.
class DisplayMapper {
 public:
  QString Map(QStringView text);
  void Reset() { afterCr_ = false; }

 private:
  bool afterCr_ = false;
};

// The terminal poll's rule for the monitor's text. Every tick hands over what it read (possibly
// nothing). The text is shown once the monitor has paused for pauseMs (a tick without news), and
// at least every longestMs while it keeps sending. The first piece of a burst gets one blank in
// front; pieces shown while the burst goes on continue right behind the previous one.
class ReceivedText {
 public:
  ReceivedText(qint64 pauseMs, qint64 longestMs) : pauseMs_(pauseMs), longestMs_(longestMs) {}
  // One poll tick at nowMs with the bytes it read. Returns the text to show now (Windows-1252
  // decoded, line ends and control bytes still as received), or an empty text.
  QString Tick(const QByteArray& bytes, qint64 nowMs);
  // Everything gathered, at once (a job takes over the port); the burst ends with it.
  QString Flush();
  bool IsEmpty() const { return bytes_.isEmpty(); }

 private:
  QString Take();
  qint64 pauseMs_;
  qint64 longestMs_;
  QByteArray bytes_;
  qint64 first_ = 0;
  qint64 last_ = 0;
  bool inBurst_ = false;  // the last piece shown was cut while the monitor kept sending
};

// The window shows a line in paragraphs of at most this many characters, so that what it costs to
// show new text depends on the new text, never on the length of the line it continues. Such pieces
// of one line are no line ends: the terminal's text joins them again.
constexpr int kDisplayPieceChars = 500;
// The terminal keeps this many of its newest paragraphs (lines, a longer line counting once per
// piece); older ones are dropped and one line at the top says so.
constexpr int kScrollbackLines = 100'000;
// That line.
QString ScrollbackLine();

// What a paragraph of the terminal window is: a line of its own (the window's default), the next
// piece of a long line (no line end before it), or the line that says older lines were dropped.
namespace paragraph {
constexpr int kLineStart = -1;
constexpr int kContinuation = 1;
constexpr int kScrollbackMarker = 2;
// A line of its own whose line end in front was put there by the terminal, to keep characters the
// technician typed apart from the text that arrived meanwhile; text that continues the line before
// it goes in front of that line end.
constexpr int kLineEndAdded = 3;
}  // namespace paragraph

// One paragraph to put into the window: the first continues the paragraph at the caret; each
// further one starts a paragraph of its own, either after a line end or as the next piece of a
// long line.
struct DisplayPiece {
  QString text;
  bool continuesLine = false;
};
// Splits mapped text ('\n' line ends) into paragraphs of at most limit characters, the first
// filling up the paragraph at the caret, which holds column characters before it.
std::vector<DisplayPiece> SplitForDisplay(QStringView mapped, qsizetype column,
                                          int limit = kDisplayPieceChars);

// A whole text as the terminal window shows it: one paragraph per piece of it (SplitForDisplay),
// the newest keep of them, under ScrollbackLine() when older ones were dropped.
struct TerminalPage {
  QString text;            // the paragraphs, each after the first behind a '\n'
  std::vector<int> kinds;  // per paragraph, its kind (paragraph::k...)
};
TerminalPage PageForText(QStringView mapped, int keep = kScrollbackLines,
                         int limit = kDisplayPieceChars);

// The command line for Enter: of the logical line holding the caret (at caret), the part between
// soft line breaks (U+2028, Shift+Enter), which end lines for Enter as they do on Save.
QString LineAtCaret(const QString& line, qsizetype caret);

// One line of a hex dump: the offset (8 hex digits), up to 16 bytes in hex and the characters
// (printable ASCII, '.' for every other byte).
QString HexDumpLine(qint64 offset, QByteArrayView bytes);
// Hex pairs typed for sending ("1B 5B 31 6D", blanks between them optional, either case): the
// bytes, or nothing when the text holds anything else or more than kMostHexBytes bytes.
constexpr int kMostHexBytes = 256;
std::optional<QByteArray> ParseHexBytes(QStringView text);

// Where a character of the terminal came from: a loaded file (or the window's first line), the
// monitor or the tool itself, or the technician's keys and pastes.
enum class Origin : char { Loaded, Received, Typed };
// The command Enter sends: the part of the line between soft line breaks that holds the caret
// (LineAtCaret), or, when the caret touches a run of typed characters with received text in front
// of it there, that run alone (a command typed behind an unfinished line of the monitor).
// origins: one per character of line.
QString CommandAtCaret(const QString& line, const std::vector<Origin>& origins, qsizetype caret);

}  // namespace lxa
