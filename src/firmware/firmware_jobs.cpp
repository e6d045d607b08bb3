#include "firmware/firmware_jobs.h"

#include <algorithm>
#include <vector>

#include "serial/deadline.h"
#include "serial/job_host.h"
#include "serial/monitor_protocol.h"
#include "serial/serial_port.h"
#include "serial/text_codec.h"

namespace lxa {

namespace {

constexpr int kMaxMergedData = 249;   // data bytes of one merged application record
constexpr int kMaxLegacyData = 59;    // WriteHexLine takes 64 bytes: 59 data bytes and the frame

QString PageText(std::uint16_t value) { return QStringLiteral("Page: 0x%1").arg(value, 4, 16, QLatin1Char('0')); }

void Drain(JobContext& job) {
  int lines = 0;
  ReceiveAnswers(job.port, job.deadline, job.host, ReceiveMode::Drain, lines, 0);
}

// Waits under the job's deadline for wanted answers and returns the status bits of a wait that did
// not get them: an error byte, no answer in time, or a port that closed under the wait.
StatusWord AwaitAnswers(JobContext& job, ReceiveMode mode, int wanted) {
  int lines = 0;
  ReceiveEnd end = ReceiveEnd::Answered;
  ReceiveAnswers(job.port, job.deadline, job.host, mode, lines, wanted, &end);
  return WaitFailure(end);
}

// After the last record: the monitor's closing lines, up to 20 within 500 ms of the start (each
// line gives another 1.5 s). Silence is no failure here; an error byte among the lines is, and so
// is a port that closes under the wait, since the last records were then never confirmed.
StatusWord ClosingLines(JobContext& job) {
  job.deadline.Arm(500);
  int lines = 0;
  ReceiveEnd end = ReceiveEnd::Answered;
  ReceiveAnswers(job.port, job.deadline, job.host, ReceiveMode::CountLineEnds, lines, 20, &end);
  return end == ReceiveEnd::DeadlinePassed ? 0 : WaitFailure(end);
}

// The lines around loading: the file of the job's inputs is read into the job's image and checked;
// source reads it from the start. Returns the status bits.
StatusWord LoadAndCheck(JobContext& job, bool asNewLine, HexSource& source, HexRecord& scratch) {
  JobHost& host = job.host;
  const QString& path = job.inputs.path;
  if (!LoadFirmwareFile(path, job.image, &host)) return status::kFileNotOpened;
  source = SourceOf(job.image);
  if (asNewLine) {
    host.AddTerminalLine(path + QStringLiteral(" geöffnet"));
    host.RepaintTerminal();
  } else {
    host.AppendTerminal(path + QStringLiteral(" geöffnet\r\n"));
    host.RepaintTerminal();
    host.AppendTerminal(QStringLiteral("%1 Bytes gelesen\r\n").arg(source.end));
  }
  if (CheckHexFile(source, scratch, host) != 0) return status::kFileCheckFailed;
  return 0;
}

// Joins the data records that follow the type 00 record in send, as long as each one continues
// exactly where the merged record ends and the merged count stays below 250; then computes the
// checksum. Returns the merged count.
int MergeRecords(HexSource& source, HexRecord& send, HexRecord& lookAhead, StatusWord& word) {
  int n = send.Count();
  const int start = send.Offset();
  for (;;) {
    const std::int32_t saved = source.pos;
    if (source.pos >= source.end) break;
    int count = 0;
    word |= ReadHexLine(source, lookAhead, count);
    if (count > 3 && lookAhead.Type() == hextype::kData && lookAhead.Offset() == start + n &&
        n + lookAhead.Count() <= kMaxMergedData) {
      std::copy_n(lookAhead.Data(), lookAhead.Count(), send.bytes.begin() + 4 + n);
      n += lookAhead.Count();
      send.bytes[0] = static_cast<std::uint8_t>(n);
      continue;
    }
    source.pos = saved;
    break;
  }
  send.bytes[static_cast<std::size_t>(4 + n)] = RecordChecksum(send.bytes.data(), 4 + n);
  return n;
}

// The largest data count of the file's records.
int LargestDataCount(HexSource& source, HexRecord& scratch) {
  int largest = 0;
  while (source.pos < source.end) {
    int count = 0;
    ReadHexLine(source, scratch, count);
    if (count > 3) largest = std::max<int>(largest, scratch.Count());
  }
  source.pos = 0;
  return largest;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Application download (job kind 0)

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

  const StatusWord loaded = LoadAndCheck(job, false, source, send);
  word |= loaded;
  if (!(loaded & status::kFileNotOpened)) {
    progress.Start();
    if (word == 0) {
      Drain(job);
      SendLine(port, QStringLiteral("LoadFWVRN?"));
      deadline.Arm(1500);
      // An error byte instead of the ready line means the monitor refuses the download.
      word |= AwaitAnswers(job, ReceiveMode::CountLineEnds, 1);
    }
    deadline.Arm(1500);
    while (word == 0 && source.pos < source.end) {
      int length = 0;
      word |= ReadHexLine(source, send, length);
      if (length > 3 && send.Type() == hextype::kData) length = MergeRecords(source, send, lookAhead, word) + 5;
      if (length > 3) {
        if (send.Type() == hextype::kLinearAddress) {
          host.AppendTerminal(PageText(send.Word()) + QStringLiteral("\r\n"));
          host.RepaintTerminal();
        }
        sent += length;
        if (!WriteBytes(port, send.bytes.data(), static_cast<std::size_t>(length))) word |= status::kWriteIncomplete;
        word |= AwaitAnswers(job, ReceiveMode::CountLineEnds, 1);
      }
      progress.Update(source.pos, source.end);
    }
  }
  if (word == 0) word |= ClosingLines(job);
  if (word != 0) progress.Reset();
  JobOutcome outcome(word);
  outcome.bytesSent = sent;
  return outcome;
}

// ---------------------------------------------------------------------------------------------
// Legacy download (job kind 1)

JobOutcome LegacyDownload(JobContext& job) {
  JobHost& host = job.host;
  SerialPort& port = job.port;
  StatusWord word = job.portBits;
  HexSource source;
  HexRecord record;
  Progress progress(host);
  Deadline& deadline = job.deadline;

  const StatusWord loaded = LoadAndCheck(job, true, source, record);
  word |= loaded;
  if (!(loaded & status::kFileNotOpened)) {
    // A record the text line cannot carry is refused before the monitor hears anything.
    if (loaded == 0) {
      const int largest = LargestDataCount(source, record);
      if (largest > kMaxLegacyData) {
        host.AddTerminalLine(QStringLiteral("Fehler: Datensatz mit %1 Datenbytes – dieser Loader nimmt "
                                            "höchstens %2 Datenbytes je Zeile")
                                 .arg(largest)
                                 .arg(kMaxLegacyData));
        word |= status::kFileCheckFailed;
      }
    }
    progress.Start();
    if (word == 0) {
      deadline.Arm(5000);
      Drain(job);
      host.AddTerminalLine(QStringLiteral("Starte Download"));
      host.RepaintTerminal();
      SendLine(port, QStringLiteral("LoadFW?"));
      // An error byte instead of the ready line: the monitor refuses, and no line is sent.
      word |= AwaitAnswers(job, ReceiveMode::CountLineEnds, 1);
    }
    bool firstPass = true;
    while (word == 0 && source.pos < source.end) {
      int count = 0;
      word |= ReadHexLine(source, record, count);
      if (count > 3) {
        if (record.Type() == hextype::kLinearAddress) host.AddTerminalLine(PageText(record.Word()));
        if (!WriteHexLine(port, record.bytes.data(), count)) word |= status::kWriteIncomplete;
        deadline.Arm(5000);
        // An XOFF still in force when its 5 s end holds the monitor's loader full: the next line
        // would be lost, so the run fails instead of going on.
        if (!firstPass) word |= AwaitAnswers(job, ReceiveMode::CountReads, 1);
      }
      progress.Update(source.pos, source.end);
      firstPass = false;
    }
    // An error byte for the last lines may come only after the last look at the input.
    if (word == 0) word |= ClosingLines(job);
  }
  return word;
}

// ---------------------------------------------------------------------------------------------
// Boot-loader download (job kind 2)

int WaitIspAnswer(SerialPort& port, Deadline& deadline, TerminalSink& terminal, const std::string& echo,
                  IspWait mode, StatusWord& word) {
  int answer = 0;
  if (port.IsOpen() && mode == IspWait::ShowPending) {
    // What is pending, in blocks, for a few hundred ms at most: a started program that keeps
    // talking must not keep the job running.
    Deadline limit;
    limit.Arm(kIspShowPendingMs);
    std::uint8_t block[256];
    std::size_t n = 0;
    while (!limit.Expired() && !port.StopRequested() && port.Read(block, sizeof block, n) == PortResult::Ok && n > 0) {
      terminal.AppendTerminal(MonitorText(QByteArray(reinterpret_cast<const char*>(block), static_cast<qsizetype>(n))));
      terminal.RepaintTerminal();
    }
  } else if (port.IsOpen()) {
    bool answered = false;
    char buffer[kIspAnswerCapacity];
    std::size_t fill = 0;
    std::size_t echoLeft = echo.empty() ? 0 : echo.size() + 2;  // the echo and its CR LF
    bool done = false;
    while (!done && port.IsOpen() && !deadline.Expired() && !port.StopRequested()) {
      std::uint8_t b = 0;
      std::size_t got = 0;
      if (port.Read(&b, 1, got) != PortResult::Ok || got == 0) {
        port.WaitReadable(deadline);
        continue;
      }
      buffer[fill++] = static_cast<char>(b);
      if (echoLeft > 0) {
        if (fill == echoLeft) {
          fill = 0;
          echoLeft = 0;
        } else if (fill == sizeof buffer) {
          fill = 0;  // an echo longer than the buffer: counted on, never stored past it
          echoLeft -= sizeof buffer;
        }
        continue;
      }
      const std::string_view text(buffer, fill);
      switch (mode) {
        case IspWait::ReturnCode:
          if (fill >= 3) {
            answer = buffer[0] - '0';
            done = true;
          }
          break;
        case IspWait::OkOrResend:
          if (fill >= 4 && text.starts_with("OK")) {
            answer = 0;
            done = true;
          } else if (fill >= 8 && text.starts_with("RESEND")) {
            answer = 1;
            done = true;
          }
          break;
        case IspWait::Synchronized:
          if (fill >= 14 && text.starts_with("Synchr")) {
            answer = 0;
            done = true;
          }
          break;
        case IspWait::ShowPending:
          break;
      }
      if (!done && fill == sizeof buffer) {
        answer = -1;  // a full buffer that never matched
        done = true;
      }
      answered = done;
    }
    // The device went away during the wait (adapter pulled, line hung up): no answer came.
    if (!answered && !port.IsOpen()) word |= status::kTimeout;
  }
  if (answer != 0) word |= status::kNotAcknowledged;
  if (deadline.Expired()) word |= status::kTimeout;
  return answer;
}

bool SendUuLine(SerialPort& port, const std::uint8_t* bytes, int n, std::int32_t& checksum) {
  if (n < 1 || n > 45) return false;
  char line[1 + 60 + 2];
  int at = 0;
  line[at++] = static_cast<char>(n + 0x20);
  for (int i = 0; i < n; ++i) checksum += bytes[i];
  for (int i = 0; i < n; i += 3) {
    std::uint32_t v = 0;
    for (int k = 0; k < 3; ++k) v = v << 8 | (i + k < n ? bytes[i + k] : 0u);
    for (int shift = 18; shift >= 0; shift -= 6) {
      const std::uint32_t part = v >> shift & 0x3F;
      line[at++] = static_cast<char>(part == 0 ? 0x60 : part + 0x20);
    }
  }
  line[at++] = '\r';
  line[at++] = '\n';
  return WriteBytes(port, line, static_cast<std::size_t>(at));
}

int IspBlockSize(int end) {
  if (end < 256) return 256;
  if (end < 512) return 512;
  if (end < 1024) return 1024;
  return 4096;
}

void SetVectorChecksum(std::uint8_t* data) {
  std::uint32_t sum = 0;
  for (int word = 0; word < 8; ++word) {
    if (word == 5) continue;  // 0x14, the reserved vector that carries the checksum
    const std::uint8_t* p = data + 4 * word;
    sum += p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  }
  const std::uint32_t value = 0u - sum;
  for (int i = 0; i < 4; ++i) data[0x14 + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

IspImage::IspImage() : bytes_(kIspFlashEnd, 0xFF), pageEnd_(kIspFlashEnd / 256, 0) {}

bool IspImage::Gather(HexSource& source, TerminalSink& terminal, StatusWord& word) {
  std::fill(bytes_.begin(), bytes_.end(), 0xFF);
  std::fill(pageEnd_.begin(), pageEnd_.end(), 0);
  pageLines_.clear();
  blocks_.clear();
  HexRecord record;
  std::uint32_t extended = 0;
  bool ok = true;
  source.pos = 0;
  while (ok && source.pos < source.end) {
    int count = 0;
    word |= ReadHexLine(source, record, count);
    if (count <= 3) continue;
    const std::uint8_t type = record.Type();
    if (type == hextype::kLinearAddress) {
      extended = std::uint32_t{record.Word()} << 16;
      pageLines_ << PageText(record.Word()) + (extended >= 0x80000000u ? QStringLiteral(" (Skipped)") : QString());
    } else if (type == hextype::kSegmentAddress) {
      extended = std::uint32_t{record.Word()} << 4;
    }
    if (extended >= 0x80000000u || type != hextype::kData || record.Count() == 0) continue;
    const std::uint64_t address = std::uint64_t{extended} + record.Offset();
    if (address + record.Count() > kIspFlashEnd) {
      terminal.AddTerminalLine(QStringLiteral("Fehler: Daten an Adresse 0x%1 (%2 Bytes) liegen außerhalb der "
                                              "Sektoren 0 bis 27 und können nicht geschrieben werden")
                                   .arg(address, 8, 16, QLatin1Char('0'))
                                   .arg(record.Count()));
      ok = false;
      break;
    }
    std::copy_n(record.Data(), record.Count(), bytes_.begin() + static_cast<std::ptrdiff_t>(address));
    for (std::uint64_t at = address; at < address + record.Count(); ++at) {
      std::uint16_t& end = pageEnd_[at / 256];
      end = std::max<std::uint16_t>(end, static_cast<std::uint16_t>(at % 256 + 1));
    }
  }
  source.pos = 0;
  if (!ok) return false;
  // The boot loader starts the program only when the eight vector words sum to 0.
  if (pageEnd_[0] > 0) SetVectorChecksum(bytes_.data());
  PlanBlocks();
  // Erasing the flash for a file that writes nothing back would leave the monitor without firmware.
  if (blocks_.empty()) {
    terminal.AddTerminalLine(QStringLiteral("Fehler: Die Datei enthält keine Daten für die Sektoren 0 bis 27 – "
                                            "der Flash wird nicht gelöscht"));
    return false;
  }
  return true;
}

void IspImage::PlanBlocks() {
  constexpr std::size_t kPagesPerBlock = 4096 / 256;
  const std::size_t pages = pageEnd_.size();
  std::size_t page = 0;
  while (page < pages) {
    if (pageEnd_[page] == 0) {
      ++page;
      continue;
    }
    int end = 0;  // data bytes covered from the block start
    for (std::size_t p = page; p < std::min(pages, page + kPagesPerBlock); ++p) {
      if (pageEnd_[p] > 0) end = static_cast<int>((p - page) * 256 + pageEnd_[p]);
    }
    int size = IspBlockSize(end);
    const auto start = static_cast<std::uint32_t>(page * 256);
    // Near the end of sector 27 a smaller block is taken; the next one carries the rest.
    while (start + static_cast<std::uint32_t>(size) > kIspFlashEnd) size = size == 4096 ? 1024 : size / 2;
    blocks_.push_back({start, size});
    page += static_cast<std::size_t>(size) / 256;
  }
}

namespace {

// Sends one command line of the opening exchange and waits for its answer, if all went well so far.
void OpeningStep(JobContext& job, const char* terminalLine, const std::string& command, int deadlineMs,
                 IspWait mode, StatusWord& word) {
  if (word != 0) return;
  job.host.AddTerminalLine(QString::fromLatin1(terminalLine));
  job.host.RepaintTerminal();
  if (!SendLine(job.port, QString::fromLatin1(command.c_str()))) {
    word |= status::kWriteIncomplete;
    return;
  }
  job.deadline.Arm(deadlineMs);
  WaitIspAnswer(job.port, job.deadline, job.host, command, mode, word);
}

constexpr int kIspLinesPerChecksum = 20;
constexpr int kIspResends = 3;  // a group answered RESEND is sent again at most this often

// Ends a command whose data lines the boot loader may still be taking (ESC), so that it is back at
// command input; nothing else goes out after a failure inside a block.
void AbortTransfer(SerialPort& port) {
  const char escape = 0x1B;
  WriteBytes(port, &escape, 1);
}

// Sends a command line that the boot loader answers with a return code, and waits for it. False
// when the line could not be written or the answer is not 0 (then word says why).
bool IspCommand(JobContext& job, const QString& command, StatusWord& word) {
  if (!SendLine(job.port, command)) {
    word |= status::kWriteIncomplete;
    return false;
  }
  WaitIspAnswer(job.port, job.deadline, job.host, {}, IspWait::ReturnCode, word);
  return word == 0;
}

// Sends one group of up to 20 UU lines from data (remaining bytes) and its checksum line; returns
// the number of data bytes the group holds, or -1 when a line could not be written.
int SendGroup(SerialPort& port, Deadline& deadline, const std::uint8_t* data, int remaining) {
  std::int32_t checksum = 0;
  int at = 0;
  for (int line = 0; line < kIspLinesPerChecksum && at < remaining; ++line) {
    deadline.Arm(500);
    const int n = std::min(45, remaining - at);
    if (!SendUuLine(port, data + at, n, checksum)) return -1;
    at += n;
  }
  // The checksum's answer is awaited under the deadline armed before the group's last line.
  if (!SendLine(port, QString::number(checksum))) return -1;
  return at;
}

// Writes one block through RAM into flash: "W", the data in checksum groups, "P 0 27", "C". A group
// answered RESEND goes out again, at most kIspResends times. Returns false after a failure, which
// is in word; the block is then not copied ("C" is not sent).
bool WriteBlock(JobContext& job, const IspBlock& block, const std::uint8_t* data, StatusWord& word) {
  SerialPort& port = job.port;
  job.deadline.Arm(500);
  if (!IspCommand(job, QStringLiteral("W %1 %2").arg(kIspRamAddress).arg(block.size), word)) {
    AbortTransfer(port);  // an answer that did not come may still have started the transfer
    return false;
  }
  int sent = 0;
  int resends = 0;
  while (sent < block.size) {
    const int group = SendGroup(port, job.deadline, data + sent, block.size - sent);
    if (group < 0) {
      word |= status::kWriteIncomplete;
      AbortTransfer(port);
      return false;
    }
    StatusWord answer = 0;
    if (WaitIspAnswer(port, job.deadline, job.host, {}, IspWait::OkOrResend, answer) == 1 &&
        answer == status::kNotAcknowledged &&
        resends < kIspResends) {
      ++resends;  // RESEND: the boot loader dropped the group and takes it again
      continue;
    }
    word |= answer;
    if (word != 0) {
      AbortTransfer(port);
      return false;
    }
    sent += group;
    resends = 0;
  }
  return IspCommand(job, QStringLiteral("P 0 27"), word) &&
         IspCommand(job, QStringLiteral("C %1 %2 %3").arg(block.flashAddress).arg(kIspRamAddress).arg(block.size),
                    word);
}

}  // namespace

JobOutcome BootloaderDownload(JobContext& job) {
  JobHost& host = job.host;
  SerialPort& port = job.port;
  StatusWord word = job.portBits;
  HexSource source;
  HexRecord scratch;
  Progress progress(host);
  Deadline& deadline = job.deadline;
  IspImage image;

  const StatusWord loaded = LoadAndCheck(job, true, source, scratch);
  word |= loaded;
  if (!(loaded & status::kFileNotOpened)) {
    // The whole file is gathered first: data the part cannot hold refuse it before anything is
    // erased.
    if (loaded == 0 && !image.Gather(source, host, word)) word |= status::kFileCheckFailed;
    progress.Start();
    if (word == 0) {
      deadline.Arm(5000);
      Drain(job);
      host.AddTerminalLine(QStringLiteral("Sending Synchronisation Character 0x3F"));
      host.RepaintTerminal();
      const char sync = '?';
      if (!WriteBytes(port, &sync, 1)) {
        word |= status::kWriteIncomplete;
      } else {
        WaitIspAnswer(port, deadline, host, {}, IspWait::Synchronized, word);
      }
      OpeningStep(job, "Sending Synchronisation Confimation", "Synchronized", 2000, IspWait::OkOrResend, word);
      OpeningStep(job, "Sending Crystal Frequency", "25000", 2000, IspWait::OkOrResend, word);
      OpeningStep(job, "Unlock", kIspUnlockCommand, 2000, IspWait::ReturnCode, word);
      OpeningStep(job, "Prepare Flash Erase", "P 0 27", 2000, IspWait::ReturnCode, word);
      OpeningStep(job, "Flash Erase", "E 0 27", 5000, IspWait::ReturnCode, word);
      if (word == 0) {
        if (!SendLine(port, QStringLiteral("A 0"))) {
          word |= status::kWriteIncomplete;
        } else {
          deadline.Arm(2000);
          WaitIspAnswer(port, deadline, host, "A 0", IspWait::ReturnCode, word);
        }
      }
      if (deadline.Expired()) word |= status::kTimeout;
    }
    if (word == 0) {
      for (const QString& line : image.PageLines()) host.AddTerminalLine(line);
    }
    long long total = 0;
    for (const IspBlock& block : image.Blocks()) total += block.size;
    long long done = 0;
    for (const IspBlock& block : image.Blocks()) {
      if (word != 0 || !WriteBlock(job, block, image.Bytes(block.flashAddress), word)) break;
      done += block.size;
      progress.Update(done, total);
    }
    if (word == 0) progress.Update(1, 1);  // also for a file without data
  }
  // The new program is started only when every block was confirmed: after a failure the flash may
  // hold half a program, and the monitor stays in its boot loader.
  if (word == 0) {
    deadline.Arm(500);
    IspCommand(job, QStringLiteral("G 0 A"), word);
  }
  return word;
}

Job ApplicationDownloadJob() {
  Job job(ApplicationDownload);
  job.clearsTerminal = true;
  job.successLine = false;
  job.caretToEnd = true;
  return job;
}

Job LegacyDownloadJob() {
  Job job(LegacyDownload);
  job.clearsTerminal = true;
  return job;
}

Job BootloaderDownloadJob() {
  Job job(BootloaderDownload);
  job.settingsIndex = 2;  // 115200,8,N,1
  job.clearsTerminal = true;
  // What the started program says comes after the report.
  job.afterReport = [](JobContext& context, StatusWord& word) {
    WaitIspAnswer(context.port, context.deadline, context.host, {}, IspWait::ShowPending, word);
  };
  return job;
}

void RegisterFirmwareJobs(JobRunner& runner) {
  runner.SetJob(JobKind::ApplicationDownload, ApplicationDownloadJob());
  runner.SetJob(JobKind::LegacyDownload, LegacyDownloadJob());
  runner.SetJob(JobKind::BootloaderDownload, BootloaderDownloadJob());
}

}  // namespace lxa
