#include "firmware/legacy_download.h"

#include <QCoreApplication>
#include <algorithm>

#include "firmware/firmware_file.h"
#include "firmware/hex_file.h"
#include "jobs/download_steps.h"
#include "jobs/monitor_protocol.h"

namespace lxa {

namespace {

// The largest data count of the file's records.
int LargestDataCount(HexSource& source, HexRecord& scratch) {
  int largest = 0;
  while (!source.AtEnd()) {
    int count = 0;
    ReadHexLine(source, scratch, count);
    if (count > 3) largest = std::max<int>(largest, scratch.Count());
  }
  source.Rewind();
  return largest;
}

}  // namespace

StatusWord CheckLegacyRecords(HexSource& source, HexRecord& scratch, TerminalSink& terminal) {
  const int largest = LargestDataCount(source, scratch);
  if (largest <= kMaxLegacyData) return 0;
  terminal.AddTerminalLine(
      QCoreApplication::translate("lxa::LegacyDownload",
                                  "Fehler: Datensatz mit %1 Datenbytes – dieser Loader nimmt "
                                  "höchstens %2 Datenbytes je Zeile")
          .arg(largest)
          .arg(kMaxLegacyData));
  return status::kFileCheckFailed;
}

JobOutcome LegacyDownload(JobContext& job) {
  JobHost& host = job.host;
  SerialPort& port = job.port;
  StatusWord word = job.portBits;
  HexSource source;
  HexRecord record;
  Progress progress(host);
  Deadline& deadline = job.deadline;
  DeviceIdentity identity;

  const StatusWord loaded = LoadAndCheck(job, true, source, record);
  word |= loaded;
  if (!(loaded & status::kFileNotOpened)) {
    // A record the text line cannot carry is refused before the monitor hears anything.
    if (loaded == 0) word |= CheckLegacyRecords(source, record, host);
    progress.Start();
    if (word == 0) {
      host.EnterPhase(Phase::Request);
      deadline.Arm(5000);
      Drain(job);
      host.AddTerminalLine(QCoreApplication::translate("lxa::LegacyDownload", "Starte Download"));
      host.RepaintTerminal();
      SendLine(port, QStringLiteral("LoadFW?"));
      // An error byte instead of the ready line: the monitor refuses, and no line is sent.
      word |= AwaitAnswers(job, LineEnds(1), identity.answer);
    }
    if (word == 0) host.EnterPhase(Phase::Transfer);
    bool firstPass = true;
    while (word == 0 && !source.AtEnd()) {
      int count = 0;
      word |= ReadHexLine(source, record, count);
      if (count > 3) {
        if (record.Type() == hextype::kLinearAddress) host.AddTerminalLine(PageText(record.Word()));
        if (!WriteHexLine(port, record.bytes.data(), count)) word |= status::kWriteIncomplete;
        deadline.Arm(5000);
        // An XOFF still in force when its 5 s end holds the monitor's loader full: the next line
        // would be lost, so the run fails instead of going on.
        if (!firstPass) word |= AwaitAnswers(job, ReadPasses(1));
      }
      progress.Update(source.pos, source.end);
      firstPass = false;
    }
    // An error byte for the last lines may come only after the last look at the input.
    if (word == 0) word |= DownloadClosingLines(job);
  }
  // The loader acknowledges no line: a monitor that stopped taking them, or a network server that
  // stopped passing them on, looks the same as one that took them all. Nothing here confirms the
  // download, whatever the monitor said.
  JobOutcome outcome(word);
  outcome.confirmed = false;
  outcome.identity = identity;
  return outcome;
}

Job LegacyDownloadJob() {
  Job job(LegacyDownload);
  job.clearsTerminal = true;
  // A clean run says so, and beneath it that only the monitor itself can tell.
  job.afterReport = [](JobContext& context, StatusWord& word) {
    if (word != 0) return;
    context.host.AddTerminalLine(
        QCoreApplication::translate("lxa::LegacyDownload",
                                    "Hinweis: Der Monitor bestätigt diesen Download nicht – bitte "
                                    "am Monitor prüfen."));
    context.host.RepaintTerminal();
  };
  return job;
}

}  // namespace lxa
