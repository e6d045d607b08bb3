#pragma once
// The terminal's text rules shared by the window and the jobs: its logical lines, terminal files
// in their encodings, command lines, and the job that sends the terminal line by line.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace lxa {

struct JobContext;

// A typed line goes to the monitor only when it holds one of these.
constexpr char kCommandCharacters[] = "=!?_";
// A line holding this word reveals the picture control.
constexpr char kUnlockWord[] = "Lpfwod";

// The logical lines of a terminal text: split at CR LF, CR or LF (never where the window wraps);
// the empty piece after a final line end is no line.
QStringList TerminalLines(const QString& text);

bool HoldsCommandCharacter(const QByteArray& narrowLine);

// The index of the first line longer than a command line may be (after encoding), or -1.
int FirstOverlongLine(const QStringList& lines);
// The German line that refuses it (line numbers count from 1).
QString OverlongLineMessage(int index, const QString& line);

// How a terminal file was written: a byte-order mark chooses UTF-8 or UTF-16, otherwise the
// file is Windows-1252 (the 8-bit code page the monitor's texts use).
enum class TextEncoding { Windows1252, Utf8Bom, Utf16LeBom, Utf16BeBom };

// A terminal file's text, every line end (CR, LF or CR LF) made CR LF.
QString DecodeTerminalFile(const QByteArray& bytes, TextEncoding& encoding);
// Lines written back, each followed by CR LF, in the encoding (with its byte-order mark). A
// character Windows-1252 lacks is written as '?'.
QByteArray EncodeTerminalFile(const QStringList& lines, TextEncoding encoding);

// Job kind 3: sends every line of the terminal, each followed by the monitor's answer.
void SendTerminalJob(JobContext& job);

}  // namespace lxa
