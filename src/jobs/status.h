#pragma once
// The status word a job collects its outcome in, and the report that turns it into lines (German,
// or English when the English catalogue is installed).
#include <QString>
#include <cstdint>
#include <vector>

namespace lxa {

class TerminalSink;

using StatusWord = std::int32_t;

namespace status {
constexpr StatusWord kErrorByte = 0x0001;      // an error byte ended an answer (no message)
constexpr StatusWord kLineEndInPair = 0x0002;  // "Fehler: Unerwartetes Zeilenende"
constexpr StatusWord kBadCharacter = 0x0004;   // "Fehler: Unerwartetes Zeichen"
constexpr StatusWord kBadLineStart = 0x0008;   // "Fehler: Falscher Zeilenstart"
constexpr StatusWord kWriteIncomplete =
    0x0010;                              // "Fehler: Nicht alle Daten konnten gesendet werden"
constexpr StatusWord kTimeout = 0x0020;  // "Fehler: Zeitüberschreitung"
constexpr StatusWord kNotAcknowledged = 0x0040;  // "Fehler: Bestätigungsfehler"
constexpr StatusWord kFileNotOpened = 0x0080;    // "Fehler: Datei kann nicht geöffnet werden"
constexpr StatusWord kFileCheckFailed = 0x0100;  // "Fehler: Überprüfung der Datei fehlerhaft"
constexpr StatusWord kInvalidRecord = 0x0200;    // "Fehler: Ungültiger Datensatz"
constexpr StatusWord kSettingsNotSet =
    0x0400;  // "Fehler: COM-Parameter konnten nicht gesetzt werden"
constexpr StatusWord kPortNotOpened = 0x0800;  // "Fehler: COM Port konnte nicht geöffnet werden"
constexpr StatusWord kNoSuccessLine = 0x1000;  // keeps the success line back (no message)
}  // namespace status

// One line of a word's report: the bit it says (0 for the success line) and its text, without a
// line end.
struct StatusLine {
  StatusWord bit;
  QString text;
};
// The lines ReportStatus writes for word, in the fixed order.
std::vector<StatusLine> StatusLines(StatusWord word);
// The same lines, each ended by CR LF.
QString StatusText(StatusWord word);
// Appends StatusText(word) to the terminal, on a line of its own (CR LF first when the terminal's
// text does not end with a line end) unless ownLine is false, and repaints it once.
void ReportStatus(TerminalSink& terminal, StatusWord word, bool ownLine = true);

}  // namespace lxa
