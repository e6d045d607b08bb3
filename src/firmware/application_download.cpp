/*
 * Sends an Intel HEX firmware file to the monitor's application in binary. The file is loaded and
 * checked, then the monitor is asked with LoadFWVRN? and must answer with one line end. Each
 * record is written in turn and its line end awaited, with runs of contiguous data records joined
 * by MergeRecords first. Any status bit stops the loop, and the closing lines are read only after
 * a clean transfer.
 */
#include "firmware/application_download.h"

#include <algorithm>

#include "firmware/firmware_file.h"
#include "jobs/download_steps.h"
#include "jobs/monitor_protocol.h"

namespace lxa {

namespace {
constexpr int kMaxMergedData = 249;  // data bytes of one merged record
}  // namespace

int MergeRecords(HexSource& source, HexRecord& send, HexRecord& lookAhead, StatusWord& word) {
  int n = send.Count();
  const int start = send.Offset();
  while (!source.AtEnd()) {
    int count = 0;
    word |= ReadHexLine(source, lookAhead, count);
    // count is 0 for a line that fails, so such a line never joins. Offsets compare as int, so a
    // record whose offset wrapped past 0xFFFF does not join either.
    if (count > 3 && lookAhead.Type() == hextype::kData && lookAhead.Offset() == start + n &&
        n + lookAhead.Count() <= kMaxMergedData) {
      // The data go after the four header bytes and the n bytes already there, over the old
      // checksum. Example: count 16 at 0x0100 plus count 16 at 0x0110 gives n 32.
      std::copy_n(lookAhead.Data(), lookAhead.Count(), send.bytes.begin() + 4 + n);
      n += lookAhead.Count();
      send.bytes[0] = static_cast<std::uint8_t>(n);
      continue;
    }
    source.PutBack();  // read again as the next record
    break;
  }
  // At most 4 + 249 + 1 = 254 bytes, which fits the 260-byte record.
  send.bytes[static_cast<std::size_t>(4 + n)] = RecordChecksum(send.bytes.data(), 4 + n);
  return n;
}

JobOutcome ApplicationDownload(JobContext& job) {
  JobHost& host = job.host;
  SerialPort& port = job.port;
  StatusWord word = job.portBits;
  HexSource source;
  HexRecord send;
  HexRecord lookAhead;
  Progress progress(host);
  Deadline& deadline = job.deadline;
  long long sent = 0;
  DeviceIdentity identity;

  const StatusWord loaded = LoadAndCheck(job, false, source, send);
  word |= loaded;
  if (!(loaded & status::kFileNotOpened)) {
    progress.Start();
    if (word == 0) {
      host.EnterPhase(Phase::Request);
      Drain(job);
      SendLine(port, QStringLiteral("LoadFWVRN?"));
      deadline.Arm(kAnswerMs);
      // An error byte instead of the ready line means the monitor refuses the download.
      word |= AwaitAnswers(job, LineEnds(1), identity.answer);
    }
    deadline.Arm(kAnswerMs);
    if (word == 0) host.EnterPhase(Phase::Transfer);
    while (word == 0 && !source.AtEnd()) {
      int length = 0;
      word |= ReadHexLine(source, send, length);
      if (length > 3 && send.Type() == hextype::kData)
        length = MergeRecords(source, send, lookAhead, word) + 5;
      if (length > 3) {
        if (send.Type() == hextype::kLinearAddress) {
          // A type 04 record is echoed to the terminal as its page before it goes out.
          host.AppendTerminal(PageText(send.Word()) + QStringLiteral("\r\n"));
          host.RepaintTerminal();
        }
        sent += length;
        if (!WriteBytes(port, send.bytes.data(), static_cast<std::size_t>(length)))
          word |= status::kWriteIncomplete;
        word |= AwaitAnswers(job, LineEnds(1));
      }
      progress.Update(source.pos, source.end);
    }
  }
  // Any status bit skips the closing lines and resets the progress display.
  if (word == 0) word |= DownloadClosingLines(job);
  if (word != 0) progress.Reset();
  JobOutcome outcome(word);
  outcome.bytesSent = sent;
  outcome.identity = identity;
  return outcome;
}

Job ApplicationDownloadJob() {
  Job job(ApplicationDownload);
  job.clearsTerminal = true;
  job.successLine = false;
  job.caretToEnd = true;
  return job;
}

}  // namespace lxa
