#include "jobs/status.h"

#include "jobs/job_host.h"

namespace lxa {

namespace {
struct Message {
  StatusWord bit;
  const char* text;  // UTF-8
};
// In the order in which the messages are written.
constexpr Message kMessages[] = {
    {status::kFileNotOpened, "Fehler: Datei kann nicht geöffnet werden"},
    {status::kLineEndInPair, "Fehler: Unerwartetes Zeilenende"},
    {status::kBadCharacter, "Fehler: Unerwartetes Zeichen"},
    {status::kBadLineStart, "Fehler: Falscher Zeilenstart"},
    {status::kInvalidRecord, "Fehler: Ungültiger Datensatz"},
    {status::kWriteIncomplete, "Fehler: Nicht alle Daten konnten gesendet werden"},
    {status::kTimeout, "Fehler: Zeitüberschreitung"},
    {status::kNotAcknowledged, "Fehler: Bestätigungsfehler"},
    {status::kFileCheckFailed, "Fehler: Überprüfung der Datei fehlerhaft"},
    {status::kSettingsNotSet, "Fehler: COM-Parameter konnten nicht gesetzt werden"},
    {status::kPortNotOpened, "Fehler: COM Port konnte nicht geöffnet werden"},
};
}  // namespace

QString StatusText(StatusWord word) {
  QString text;
  if (word == 0) text += QStringLiteral("Datei fehlerfrei übertragen\r\n");
  for (const Message& m : kMessages) {
    if (word & m.bit) {
      text += QString::fromUtf8(m.text);
      text += QStringLiteral("\r\n");
    }
  }
  return text;
}

void ReportStatus(TerminalSink& terminal, StatusWord word, bool ownLine) {
  QString text = StatusText(word);
  if (!text.isEmpty() && ownLine) {
    // The monitor's last text may end without a line end; the report starts on a line of its own.
    const QString before = terminal.TerminalText();
    if (!before.isEmpty() && !before.endsWith(QLatin1Char('\n')) &&
        !before.endsWith(QLatin1Char('\r'))) {
      text.prepend(QStringLiteral("\r\n"));
    }
  }
  if (!text.isEmpty()) terminal.AppendTerminal(text);
  terminal.RepaintTerminal();
}

}  // namespace lxa
