/*
 * Turns a job's status word into report lines. kMessages pairs each message bit with its German
 * source text, StatusLines walks that table translating each set bit, StatusText joins the lines
 * with CR LF, and ReportStatus appends the result to the terminal. kErrorByte and kNoSuccessLine
 * have no row, so they never add a line themselves.
 */
#include "jobs/status.h"

#include <QCoreApplication>

#include "jobs/job_host.h"

namespace lxa {

namespace {
struct Message {
  StatusWord bit;
  const char* text;  // the German source text, UTF-8
};
// In the order in which the messages are written.
constexpr Message kMessages[] = {
    {status::kFileNotOpened,
     QT_TRANSLATE_NOOP("lxa::Status", "Fehler: Datei kann nicht geöffnet werden")},
    {status::kLineEndInPair, QT_TRANSLATE_NOOP("lxa::Status", "Fehler: Unerwartetes Zeilenende")},
    {status::kBadCharacter, QT_TRANSLATE_NOOP("lxa::Status", "Fehler: Unerwartetes Zeichen")},
    {status::kBadLineStart, QT_TRANSLATE_NOOP("lxa::Status", "Fehler: Falscher Zeilenstart")},
    {status::kInvalidRecord, QT_TRANSLATE_NOOP("lxa::Status", "Fehler: Ungültiger Datensatz")},
    {status::kWriteIncomplete,
     QT_TRANSLATE_NOOP("lxa::Status", "Fehler: Nicht alle Daten konnten gesendet werden")},
    {status::kTimeout, QT_TRANSLATE_NOOP("lxa::Status", "Fehler: Zeitüberschreitung")},
    {status::kNotAcknowledged, QT_TRANSLATE_NOOP("lxa::Status", "Fehler: Bestätigungsfehler")},
    {status::kFileCheckFailed,
     QT_TRANSLATE_NOOP("lxa::Status", "Fehler: Überprüfung der Datei fehlerhaft")},
    {status::kSettingsNotSet,
     QT_TRANSLATE_NOOP("lxa::Status", "Fehler: COM-Parameter konnten nicht gesetzt werden")},
    {status::kPortNotOpened,
     QT_TRANSLATE_NOOP("lxa::Status", "Fehler: COM Port konnte nicht geöffnet werden")},
};
}  // namespace

std::vector<StatusLine> StatusLines(StatusWord word) {
  std::vector<StatusLine> lines;
  // Only a word of exactly 0 gets the success line; a word of just 0x1000 (kNoSuccessLine) yields
  // no line at all.
  if (word == 0)
    lines.push_back({0, QCoreApplication::translate("lxa::Status", "Datei fehlerfrei übertragen")});
  // Lines follow table order, not bit order: 0x0022 gives "Unerwartetes Zeilenende" before
  // "Zeitüberschreitung".
  for (const Message& m : kMessages) {
    if (word & m.bit) lines.push_back({m.bit, QCoreApplication::translate("lxa::Status", m.text)});
  }
  return lines;
}

QString StatusText(StatusWord word) {
  QString text;
  // The text is empty exactly when the word produced no line.
  for (const StatusLine& line : StatusLines(word)) text += line.text + QStringLiteral("\r\n");
  return text;
}

void ReportStatus(TerminalSink& terminal, StatusWord word, bool ownLine) {
  QString text = StatusText(word);
  // With ownLine false the report joins whatever line the terminal ends on.
  if (!text.isEmpty() && ownLine) {
    // The monitor's last text may end without a line end; the report starts on a line of its own.
    const QString before = terminal.TerminalText();
    if (!before.isEmpty() && !before.endsWith(QLatin1Char('\n')) &&
        !before.endsWith(QLatin1Char('\r'))) {
      text.prepend(QStringLiteral("\r\n"));
    }
  }
  if (!text.isEmpty()) terminal.AppendTerminal(text);
  // The terminal is repainted even when nothing was appended.
  terminal.RepaintTerminal();
}

}  // namespace lxa
