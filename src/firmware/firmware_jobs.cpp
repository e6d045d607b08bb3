#include "firmware_jobs.h"

#include <algorithm>
#include <vector>

#include "deadline.h"
#include "job_host.h"
#include "serial_port.h"

namespace lxa {

namespace {

constexpr int kMaxMergedData = 249;   // data bytes of one merged application record
constexpr int kMaxLegacyData = 59;    // WriteHexLine takes 64 bytes: 59 data bytes and the frame

QString PageText(std::uint16_t value) { return QStringLiteral("Page: 0x%1").arg(value, 4, 16, QLatin1Char('0')); }

void Drain(SerialPort& port, TerminalSink& terminal) {
  int lines = 0;
  ReceiveAnswers(port, terminal, ReceiveMode::Drain, lines, 0);
}

// The lines around loading: the file is read into the image and checked. Returns the status bits.
StatusWord LoadAndCheck(JobHost& host, const QString& path, bool asNewLine, HexRecord& scratch) {
  if (!LoadFirmwareFile(path, &host)) return status::kFileNotOpened;
  if (asNewLine) {
    host.AddTerminalLine(path + QStringLiteral(" geöffnet"));
    host.RepaintTerminal();
  } else {
    host.AppendTerminal(path + QStringLiteral(" geöffnet\r\n"));
    host.RepaintTerminal();
    host.AppendTerminal(QStringLiteral("%1 Bytes gelesen\r\n").arg(FirmwareSource().end));
  }
  if (CheckHexFile(FirmwareSource(), scratch, host) != 0) return status::kFileCheckFailed;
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

StatusWord ApplicationDownload(JobContext& job) {
  JobHost& host = job.host;
  SerialPort& port = job.port;
  StatusWord word = BeginJob(job);
  host.SetTerminalText(QString());
  host.RepaintTerminal();
  const QString path = host.FieldText(Field::FirmwareFile);
  HexSource& source = FirmwareSource();
  HexRecord send;
  HexRecord lookAhead;
  Progress progress(host);
  Deadline& deadline = SharedDeadline();
  long long sent = 0;
  int lines = 0;

  const StatusWord loaded = LoadAndCheck(host, path, false, send);
  word |= loaded;
  if (!(loaded & status::kFileNotOpened)) {
    progress.Start();
    if (word == 0) {
      Drain(port, host);
      SendLine(port, QStringLiteral("LoadFWVRN?"));
      ArmDeadline(deadline, 1500);
      // An error byte instead of the ready line means the monitor refuses the download.
      if (!ReceiveAnswers(port, host, ReceiveMode::CountLineEnds, lines, 1)) word |= status::kNotAcknowledged;
      if (DeadlineExpired(deadline)) word |= status::kTimeout;
    }
    ArmDeadline(deadline, 1500);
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
        if (!ReceiveAnswers(port, host, ReceiveMode::CountLineEnds, lines, 1)) word |= status::kNotAcknowledged;
        if (DeadlineExpired(deadline)) word |= status::kTimeout;
      }
      progress.Update(source.pos, source.end);
    }
  }
  if (word == 0) {
    ArmDeadline(deadline, 500);
    ReceiveAnswers(port, host, ReceiveMode::CountLineEnds, lines, 20);
  } else {
    progress.Reset();
  }
  ReportStatus(host, word | status::kNoSuccessLine);
  host.AppendTerminal(QStringLiteral("%1 Bytes übertragen\r\n").arg(sent));
  host.RepaintTerminal();
  host.CaretToEnd();
  host.SetPollEnabled(true);
  return word;
}

// ---------------------------------------------------------------------------------------------
// Legacy download (job kind 1)

StatusWord LegacyDownload(JobContext& job) {
  JobHost& host = job.host;
  SerialPort& port = job.port;
  StatusWord word = BeginJob(job);
  host.SetTerminalText(QString());
  const QString path = host.FieldText(Field::FirmwareFileRealterm);
  HexSource& source = FirmwareSource();
  HexRecord record;
  Progress progress(host);
  Deadline& deadline = SharedDeadline();
  int lines = 0;

  const StatusWord loaded = LoadAndCheck(host, path, true, record);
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
      ArmDeadline(deadline, 5000);
      Drain(port, host);
      host.AddTerminalLine(QStringLiteral("Starte Download"));
      host.RepaintTerminal();
      SendLine(port, QStringLiteral("LoadFW?"));
      ReceiveAnswers(port, host, ReceiveMode::CountLineEnds, lines, 1);
      if (DeadlineExpired(deadline)) word |= status::kTimeout;
    }
    bool firstPass = true;
    while (word == 0 && source.pos < source.end) {
      int count = 0;
      word |= ReadHexLine(source, record, count);
      if (count > 3) {
        if (record.Type() == hextype::kLinearAddress) host.AddTerminalLine(PageText(record.Word()));
        if (!WriteHexLine(port, record.bytes.data(), count)) word |= status::kWriteIncomplete;
        ArmDeadline(deadline, 5000);
        if (!firstPass && !ReceiveAnswers(port, host, ReceiveMode::CountReads, lines, 1)) {
          word |= status::kNotAcknowledged;
        }
      }
      progress.Update(source.pos, source.end);
      firstPass = false;
    }
  }
  EndJob(job, word);
  return word;
}

// ---------------------------------------------------------------------------------------------
// Boot-loader download (job kind 2)

int WaitIspAnswer(SerialPort& port, TerminalSink& terminal, const std::string& echo, IspWait mode,
                  StatusWord& word) {
  int answer = 0;
  Deadline& deadline = SharedDeadline();
  if (port.isOpen && mode == IspWait::ShowPending) {
    std::uint8_t b = 0;
    while (ReadSome(port, &b, 1) == 1) {
      terminal.AppendTerminal(MonitorText(QByteArray(1, static_cast<char>(b))));
      terminal.RepaintTerminal();
    }
  } else if (port.isOpen) {
    bool answered = false;
    char buffer[kIspAnswerCapacity];
    std::size_t fill = 0;
    std::size_t echoLeft = echo.empty() ? 0 : echo.size() + 2;  // the echo and its CR LF
    bool done = false;
    while (!done && port.isOpen && !DeadlineExpired(deadline) && !StopRequested(port)) {
      std::uint8_t b = 0;
      if (ReadSome(port, &b, 1) == 0) {
        WaitReadable(port, deadline);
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
    if (!answered && !port.isOpen) word |= status::kTimeout;
  }
  if (answer != 0) word |= status::kNotAcknowledged;
  if (DeadlineExpired(deadline)) word |= status::kTimeout;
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

bool IspBlockReader::Next(IspBlock& block, StatusWord& word) {
  int count = 0;
  word |= ReadHexLine(source_, record_, count);
  if (count <= 3) return false;
  const std::uint8_t type = record_.Type();
  if (type == hextype::kLinearAddress) {
    extended_ = std::uint32_t{record_.Word()} << 16;
    if (pages_) {
      pages_->AddTerminalLine(PageText(record_.Word()) +
                              (extended_ >= 0x80000000u ? QStringLiteral(" (Skipped)") : QString()));
    }
  } else if (type == hextype::kSegmentAddress) {
    extended_ = std::uint32_t{record_.Word()} << 4;
  }
  if (extended_ >= 0x80000000u || type != hextype::kData) return false;

  block.data.fill(0xFF);
  block.written.reset();
  const std::uint32_t start = record_.Offset() & ~0xFFu;
  auto place = [&](const HexRecord& r) {
    const std::uint32_t at = r.Offset() - start;
    std::copy_n(r.Data(), r.Count(), block.data.begin() + at);
    for (std::uint32_t i = 0; i < r.Count(); ++i) block.written.set(at + i);
    block.end = std::max<int>(block.end, static_cast<int>(at + r.Count()));
  };
  block.end = 0;
  place(record_);
  for (;;) {
    const std::int32_t saved = source_.pos;
    if (source_.pos >= source_.end) break;
    int next = 0;
    word |= ReadHexLine(source_, lookAhead_, next);
    // Unsigned difference: a record below the block start never joins.
    if (next > 3 && lookAhead_.Type() == hextype::kData &&
        std::uint32_t{lookAhead_.Offset()} - start + lookAhead_.Count() <= block.data.size()) {
      place(lookAhead_);
      continue;
    }
    source_.pos = saved;
    break;
  }
  block.size = IspBlockSize(block.end);
  block.flashAddress = std::uint64_t{extended_} + start;
  if (block.flashAddress == 0) SetVectorChecksum(block.data.data());
  return true;
}

bool CheckIspLayout(HexSource& source, TerminalSink& terminal) {
  IspBlockReader reader(source, nullptr);
  IspBlock block;
  StatusWord ignored = 0;
  std::vector<bool> used(kIspFlashEnd, false);
  bool ok = true;
  while (ok && source.pos < source.end) {
    if (!reader.Next(block, ignored)) continue;
    const std::uint64_t address = block.flashAddress;
    if (address % 256 != 0 || address + static_cast<std::uint64_t>(block.size) > kIspFlashEnd) {
      terminal.AddTerminalLine(
          QStringLiteral("Fehler: Block an Adresse 0x%1 (%2 Bytes) kann nicht geschrieben werden: "
                         "nicht auf 256-Byte-Grenze oder außerhalb der Sektoren 0 bis 27")
              .arg(address, 8, 16, QLatin1Char('0'))
              .arg(block.size));
      ok = false;
      break;
    }
    for (std::size_t i = 0; i < block.data.size(); ++i) {
      if (!block.written[i]) continue;
      if (used[address + i]) {
        terminal.AddTerminalLine(QStringLiteral("Fehler: Adresse 0x%1 kommt in zwei Blöcken vor")
                                     .arg(address + i, 8, 16, QLatin1Char('0')));
        ok = false;
        break;
      }
      used[address + i] = true;
    }
  }
  source.pos = 0;
  return ok;
}

namespace {

// Sends one command line of the opening exchange and waits for its answer, if all went well so far.
void OpeningStep(SerialPort& port, JobHost& host, const char* terminalLine, const std::string& command,
                 int deadlineMs, IspWait mode, StatusWord& word) {
  if (word != 0) return;
  host.AddTerminalLine(QString::fromLatin1(terminalLine));
  host.RepaintTerminal();
  if (!SendLine(port, QString::fromLatin1(command.c_str()))) {
    word |= status::kWriteIncomplete;
    return;
  }
  ArmDeadline(SharedDeadline(), deadlineMs);
  WaitIspAnswer(port, host, command, mode, word);
}

void SendChecksumLine(SerialPort& port, JobHost& host, std::int32_t checksum, StatusWord& word) {
  SendLine(port, QString::number(checksum));
  WaitIspAnswer(port, host, {}, IspWait::OkOrResend, word);
}

void WriteBlock(SerialPort& port, JobHost& host, const IspBlock& block, StatusWord& word) {
  Deadline& deadline = SharedDeadline();
  ArmDeadline(deadline, 500);
  SendLine(port, QStringLiteral("W %1 %2").arg(kIspRamAddress).arg(block.size));
  WaitIspAnswer(port, host, {}, IspWait::ReturnCode, word);
  std::int32_t checksum = 0;
  int line = 1;  // number of the next data line since the last checksum line
  int sent = 0;
  while (word == 0 && sent < block.size) {
    ArmDeadline(deadline, 500);
    const int n = std::min(45, block.size - sent);
    if (!SendUuLine(port, block.data.data() + sent, n, checksum)) word |= status::kWriteIncomplete;
    sent += n;
    if (line == 20) {
      SendChecksumLine(port, host, checksum, word);
      checksum = 0;
      line = 1;
    } else {
      ++line;
    }
  }
  // A failure ends the data lines, but the block's remaining commands still go out.
  if (line > 1) SendChecksumLine(port, host, checksum, word);
  SendLine(port, QStringLiteral("P 0 27"));
  WaitIspAnswer(port, host, {}, IspWait::ReturnCode, word);
  SendLine(port, QStringLiteral("C %1 %2 %3").arg(block.flashAddress).arg(kIspRamAddress).arg(block.size));
  WaitIspAnswer(port, host, {}, IspWait::ReturnCode, word);
}

}  // namespace

StatusWord BootloaderDownload(JobContext& job) {
  JobHost& host = job.host;
  SerialPort& port = job.port;
  constexpr int kIspSettings = 2;  // 115200,8,N,1
  StatusWord word = BeginJob(job, kIspSettings);
  host.SetTerminalText(QString());
  const QString path = host.FieldText(Field::FirmwareFileBootloader);
  HexSource& source = FirmwareSource();
  HexRecord scratch;
  Progress progress(host);
  Deadline& deadline = SharedDeadline();

  const StatusWord loaded = LoadAndCheck(host, path, true, scratch);
  word |= loaded;
  if (!(loaded & status::kFileNotOpened)) {
    // A file whose blocks the boot loader would refuse, or would write over each other, is
    // refused before anything is erased.
    if (loaded == 0 && !CheckIspLayout(source, host)) word |= status::kFileCheckFailed;
    progress.Start();
    if (word == 0) {
      ArmDeadline(deadline, 5000);
      Drain(port, host);
      host.AddTerminalLine(QStringLiteral("Sending Synchronisation Character 0x3F"));
      host.RepaintTerminal();
      const char sync = '?';
      if (!WriteBytes(port, &sync, 1)) {
        word |= status::kWriteIncomplete;
      } else {
        WaitIspAnswer(port, host, {}, IspWait::Synchronized, word);
      }
      OpeningStep(port, host, "Sending Synchronisation Confimation", "Synchronized", 2000, IspWait::OkOrResend, word);
      OpeningStep(port, host, "Sending Crystal Frequency", "25000", 2000, IspWait::OkOrResend, word);
      OpeningStep(port, host, "Unlock", kIspUnlockCommand, 2000, IspWait::ReturnCode, word);
      OpeningStep(port, host, "Prepare Flash Erase", "P 0 27", 2000, IspWait::ReturnCode, word);
      OpeningStep(port, host, "Flash Erase", "E 0 27", 5000, IspWait::ReturnCode, word);
      if (word == 0) {
        if (!SendLine(port, QStringLiteral("A 0"))) {
          word |= status::kWriteIncomplete;
        } else {
          ArmDeadline(deadline, 2000);
          WaitIspAnswer(port, host, "A 0", IspWait::ReturnCode, word);
        }
      }
      if (DeadlineExpired(deadline)) word |= status::kTimeout;
    }
    IspBlockReader reader(source, &host);
    IspBlock block;
    while (word == 0 && source.pos < source.end) {
      if (reader.Next(block, word) && word == 0) WriteBlock(port, host, block, word);
      progress.Update(source.pos, source.end);
    }
  }
  // The closing steps run in every case.
  ArmDeadline(deadline, 500);
  SendLine(port, QStringLiteral("G 0 A"));
  WaitIspAnswer(port, host, {}, IspWait::ReturnCode, word);
  ReportStatus(host, word);
  WaitIspAnswer(port, host, {}, IspWait::ShowPending, word);
  if (!ApplyLineSettings(port, host.SettingsIndex())) word |= status::kSettingsNotSet;
  host.SetPollEnabled(true);
  return word;
}

void RegisterFirmwareJobs(JobRunner& runner) {
  runner.SetJob(job::kApplicationDownload, [](JobContext& job) { ApplicationDownload(job); });
  runner.SetJob(job::kLegacyDownload, [](JobContext& job) { LegacyDownload(job); });
  runner.SetJob(job::kBootloaderDownload, [](JobContext& job) { BootloaderDownload(job); });
}

}  // namespace lxa
