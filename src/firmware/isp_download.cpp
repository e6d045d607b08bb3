#include "firmware/isp_download.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <optional>

#include "firmware/firmware_file.h"
#include "firmware/hex_file.h"
#include "firmware/isp_blocks.h"
#include "firmware/lpc2000.h"
#include "jobs/download_steps.h"
#include "jobs/monitor_protocol.h"
#include "serial/text_codec.h"

namespace lxa {

std::optional<std::uint8_t> NextAnswerByte(SerialPort& port, const Deadline& deadline) {
  while (port.IsOpen() && !deadline.Expired() && !port.StopRequested()) {
    std::uint8_t b = 0;
    std::size_t got = 0;
    if (port.Read(&b, 1, got) == PortResult::Ok && got == 1) return b;
    port.WaitReadable(deadline);
  }
  return std::nullopt;
}

int WaitIspAnswer(SerialPort& port, Deadline& deadline, TerminalSink& terminal,
                  const std::string& echo, IspWait mode, StatusWord& word) {
  int answer = 0;
  if (port.IsOpen() && mode == IspWait::ShowPending) {
    // What is pending, in blocks, for a few hundred ms at most: a started program that keeps
    // talking must not keep the job running.
    Deadline limit;
    limit.Arm(kIspShowPendingMs);
    std::uint8_t block[256];
    std::size_t n = 0;
    while (!limit.Expired() && !port.StopRequested() &&
           port.Read(block, sizeof block, n) == PortResult::Ok && n > 0) {
      terminal.AppendTerminal(
          MonitorText(QByteArray(reinterpret_cast<const char*>(block), static_cast<qsizetype>(n))));
      terminal.RepaintTerminal();
    }
  } else if (port.IsOpen()) {
    // One byte at a time: what follows the answer belongs to the next one.
    IspAnswerMatcher matcher(mode, echo.empty() ? 0 : echo.size() + 2);  // the echo and its CR LF
    while (!matcher.Done()) {
      const std::optional<std::uint8_t> b = NextAnswerByte(port, deadline);
      if (!b) break;
      matcher.Feed(*b);
    }
    answer = matcher.Answer();
    // The device went away during the wait (adapter pulled, line hung up): no answer came.
    if (!matcher.Done() && !port.IsOpen()) word |= status::kTimeout;
    // A stop ended the wait before its answer came: that is never a success.
    if (!matcher.Done() && port.StopRequested()) word |= status::kTimeout;
  }
  if (answer != 0) word |= status::kNotAcknowledged;
  if (deadline.Expired()) word |= status::kTimeout;
  return answer;
}

bool SendUuLine(SerialPort& port, const std::uint8_t* bytes, int n, std::int32_t& checksum) {
  const QByteArray line = UuLine(bytes, n);
  if (line.isEmpty()) return false;
  for (int i = 0; i < n; ++i) checksum += bytes[i];
  return WriteBytes(port, line.constData(), static_cast<std::size_t>(line.size()));
}

namespace {

constexpr const char* kCrystalKhz = "25000";
constexpr int kLinesPerChecksum = 20;
constexpr int kResends = 3;  // a group answered RESEND is sent again at most this often

// ---------------------------------------------------------------------------------------------
// One function per command of the boot loader.

// '?' alone, answered "Synchronized" (the deadline is the caller's).
void Synchronize(JobContext& job, StatusWord& word) {
  job.host.EnterPhase(Phase::Synchronisation);
  job.host.AddTerminalLine(
      QCoreApplication::translate("lxa::IspDownload", "Sending Synchronisation Character 0x3F"));
  job.host.RepaintTerminal();
  const char sync = '?';
  if (!WriteBytes(job.port, &sync, 1)) {
    word |= status::kWriteIncomplete;
    return;
  }
  WaitIspAnswer(job.port, job.deadline, job.host, {}, IspWait::Synchronized, word);
}

// A command of the opening, while the boot loader still echoes: its terminal line (when given),
// the command, and the answer after the echo, within deadlineMs of sending. Nothing after a
// failure.
void EchoedCommand(JobContext& job, const char* terminalLine, const QString& command,
                   int deadlineMs, IspWait mode, StatusWord& word) {
  if (word != 0) return;
  if (terminalLine) {
    job.host.AddTerminalLine(QCoreApplication::translate("lxa::IspDownload", terminalLine));
    job.host.RepaintTerminal();
  }
  if (!SendLine(job.port, command)) {
    word |= status::kWriteIncomplete;
    return;
  }
  job.deadline.Arm(deadlineMs);
  WaitIspAnswer(job.port, job.deadline, job.host, command.toStdString(), mode, word);
}

QString PrepareCommand() { return QStringLiteral("P 0 %1").arg(kLpc2000.lastSector); }

// One line of the boot loader, without its line end, under the job's deadline; nothing when the
// deadline passed, the port closed or a stop came first. Empty lines (an echo's extra line end) are
// skipped; a line is kept to kIspAnswerCapacity characters.
std::optional<QByteArray> NextLine(JobContext& job) {
  QByteArray line;
  while (const std::optional<std::uint8_t> b = NextAnswerByte(job.port, job.deadline)) {
    if (*b == '\n') {
      if (!line.isEmpty()) return line;
      continue;
    }
    if (*b != '\r' && line.size() < kIspAnswerCapacity) line.append(static_cast<char>(*b));
  }
  return std::nullopt;
}

// A question of the opening (echo still on) answered by a return code and, on success, values
// lines: the echo, the code, the lines. Nothing when the boot loader refused it (a return code
// other than 0): that is no failure. No answer in time is one (0x20).
std::optional<QByteArrayList> Ask(JobContext& job, const char* command, int values,
                                  StatusWord& word) {
  if (word != 0) return std::nullopt;
  if (!SendLine(job.port, QString::fromLatin1(command))) {
    word |= status::kWriteIncomplete;
    return std::nullopt;
  }
  job.deadline.Arm(kIspIdentityMs);
  std::optional<QByteArray> line = NextLine(job);
  if (line && *line == command) line = NextLine(job);  // the echo
  if (!line) {
    word |= status::kTimeout;
    return std::nullopt;
  }
  if (*line != "0") return std::nullopt;  // refused
  QByteArrayList answer;
  while (answer.size() < values) {
    line = NextLine(job);
    if (!line) {
      word |= status::kTimeout;
      return std::nullopt;
    }
    answer << *line;
  }
  return answer;
}

// Printable characters of a boot loader's value line.
QString ValueText(const QByteArray& line) {
  QString text;
  for (const char c : line) {
    if (c >= 0x20 && c < 0x7F) text += QLatin1Char(c);
  }
  return text.trimmed();
}

// "J" and "K": the part identification and the boot code version.
void AskIdentity(JobContext& job, DeviceIdentity& identity, StatusWord& word) {
  if (const auto part = Ask(job, "J", 1, word)) identity.partId = ValueText(part->at(0));
  if (const auto version = Ask(job, "K", 2, word)) {
    identity.bootCode = ValueText(version->at(0)) + QLatin1Char('.') + ValueText(version->at(1));
  }
  // What an echo's extra line end or a late line left behind does not reach the next command.
  if (word == 0) DropPendingInput(job.port);
}

// Synchronisation, crystal frequency, the identity when asked, unlock, prepare and erase of every
// sector, echo off.
void Opening(JobContext& job, const IspOptions& options, DeviceIdentity& identity,
             StatusWord& word) {
  job.deadline.Arm(5000);
  Drain(job);
  Synchronize(job, word);
  EchoedCommand(job, QT_TRANSLATE_NOOP("lxa::IspDownload", "Sending Synchronisation Confimation"),
                QStringLiteral("Synchronized"), 2000, IspWait::OkOrResend, word);
  EchoedCommand(job, QT_TRANSLATE_NOOP("lxa::IspDownload", "Sending Crystal Frequency"),
                QString::fromLatin1(kCrystalKhz), 2000, IspWait::OkOrResend, word);
  if (options.askIdentity) AskIdentity(job, identity, word);
  if (word == 0) job.host.EnterPhase(Phase::Unlock);
  EchoedCommand(job, QT_TRANSLATE_NOOP("lxa::IspDownload", "Unlock"),
                QString::fromLatin1(kIspUnlockCommand), 2000, IspWait::ReturnCode, word);
  if (word == 0) job.host.EnterPhase(Phase::Erase);
  EchoedCommand(job, QT_TRANSLATE_NOOP("lxa::IspDownload", "Prepare Flash Erase"), PrepareCommand(),
                2000, IspWait::ReturnCode, word);
  EchoedCommand(job, QT_TRANSLATE_NOOP("lxa::IspDownload", "Flash Erase"),
                QStringLiteral("E 0 %1").arg(kLpc2000.lastSector), 5000, IspWait::ReturnCode, word);
  EchoedCommand(job, nullptr, QStringLiteral("A 0"), 2000, IspWait::ReturnCode, word);
  if (job.deadline.Expired()) word |= status::kTimeout;
}

// Once echo is off nothing should be waiting when a command goes out: what is (an answer sent
// twice, a late line) is shown and dropped, so that the answer read next is the command's own.
void DropBeforeCommand(JobContext& job) {
  constexpr std::size_t kMostShown = 4096;  // a talking device cannot keep the job here
  std::uint8_t block[256];
  std::size_t n = 0;
  QByteArray pending;
  while (pending.size() < static_cast<qsizetype>(kMostShown) &&
         job.port.Read(block, sizeof block, n) == PortResult::Ok && n > 0) {
    pending.append(reinterpret_cast<const char*>(block), static_cast<qsizetype>(n));
  }
  if (pending.isEmpty()) return;
  job.host.AppendTerminal(MonitorText(pending));
  job.host.RepaintTerminal();
}

// A command line answered by a return code (echo off), under the deadline armed before. False when
// the line could not be written or the answer is not 0 (then word says why).
bool Command(JobContext& job, const QString& command, StatusWord& word) {
  DropBeforeCommand(job);
  if (!SendLine(job.port, command)) {
    word |= status::kWriteIncomplete;
    return false;
  }
  WaitIspAnswer(job.port, job.deadline, job.host, {}, IspWait::ReturnCode, word);
  return word == 0;
}

// Ends a command whose data lines the boot loader may still be taking (ESC), so that it is back at
// command input; nothing else goes out after a failure inside a block. It goes out after a stop
// too: a boot loader left taking data would make the next run time out.
void AbortTransfer(SerialPort& port) {
  const char escape = 0x1B;
  std::size_t written = 0;
  port.WriteAfterStop(&escape, 1, written);
}

// Sends one group of up to 20 UU lines from data (remaining bytes) and its checksum line; returns
// the number of data bytes the group holds, or -1 when a line could not be written.
int SendGroup(SerialPort& port, Deadline& deadline, const std::uint8_t* data, int remaining) {
  std::int32_t checksum = 0;
  int at = 0;
  for (int line = 0; line < kLinesPerChecksum && at < remaining; ++line) {
    deadline.Arm(500);
    const int n = std::min(kUuLineBytes, remaining - at);
    if (!SendUuLine(port, data + at, n, checksum)) return -1;
    at += n;
  }
  // The checksum's answer is awaited under the deadline armed before the group's last line.
  if (!SendLine(port, QString::number(checksum))) return -1;
  return at;
}

// "W": size bytes of data into RAM, in checksum groups. A group answered RESEND goes out again, at
// most kResends times. After a failure (in word) the transfer is ended with ESC.
bool WriteToRam(JobContext& job, int size, const std::uint8_t* data, StatusWord& word) {
  SerialPort& port = job.port;
  job.deadline.Arm(500);
  if (!Command(job, QStringLiteral("W %1 %2").arg(kLpc2000.ramAddress).arg(size), word)) {
    AbortTransfer(port);  // an answer that did not come may still have started the transfer
    return false;
  }
  int sent = 0;
  int resends = 0;
  while (sent < size) {
    const int group = SendGroup(port, job.deadline, data + sent, size - sent);
    if (group < 0) {
      word |= status::kWriteIncomplete;
      AbortTransfer(port);
      return false;
    }
    StatusWord answer = 0;
    if (WaitIspAnswer(port, job.deadline, job.host, {}, IspWait::OkOrResend, answer) == 1 &&
        answer == status::kNotAcknowledged && resends < kResends) {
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
  return true;
}

// "P": prepares every sector for the copy.
bool PrepareSectors(JobContext& job, StatusWord& word) {
  return Command(job, PrepareCommand(), word);
}

// After an answer that the next step relies on, the line must stay quiet for a moment: a byte
// that comes then answers no command of ours (an earlier answer sent twice, late), so the answer
// just taken may have been that stray one and not the command's own. That is a fault of the
// exchange, and nothing that depends on the command follows.
bool LineStaysQuiet(JobContext& job, const QString& command, StatusWord& word) {
  Deadline quiet;
  quiet.Arm(kIspQuietAfterCopyMs);
  QByteArray stray;
  std::uint8_t block[256];
  while (job.port.IsOpen() && !job.port.StopRequested()) {
    std::size_t n = 0;
    if (job.port.Read(block, sizeof block, n) == PortResult::Ok && n > 0) {
      stray.append(reinterpret_cast<const char*>(block), static_cast<qsizetype>(n));
      break;
    }
    if (quiet.Expired()) break;
    job.port.WaitReadable(quiet);
  }
  if (stray.isEmpty()) {
    // A stop or a lost device cut the look short: that is no confirmation.
    if (job.port.StopRequested() || !job.port.IsOpen()) word |= status::kTimeout;
    return word == 0;
  }
  job.host.AppendTerminal(MonitorText(stray));
  word |= status::kNotAcknowledged;
  job.Reason(ReasonCode::ExtraAnswer,
             QCoreApplication::translate(
                 "lxa::IspDownload",
                 "Fehler: Der Boot-Loader hat nach der Antwort auf „%1“ weitere Bytes gesendet – "
                 "welche Antwort zu welchem Befehl gehört, ist nicht sicher; das Programm wird "
                 "nicht gestartet")
                 .arg(command));
  return false;
}

// "C": the block from RAM into flash. Its answer decides whether the block counts as written, so
// the line must be quiet behind it.
bool CopyToFlash(JobContext& job, const IspBlock& block, StatusWord& word) {
  const QString command =
      QStringLiteral("C %1 %2 %3").arg(block.flashAddress).arg(kLpc2000.ramAddress).arg(block.size);
  return Command(job, command, word) && LineStaysQuiet(job, command, word);
}

// One answer line of the boot loader (echo off), without its line end, under the deadline armed
// before; nothing when it did not come (word then says why).
std::optional<QByteArray> ReadAnswerLine(JobContext& job, StatusWord& word) {
  QByteArray line;
  while (const std::optional<std::uint8_t> b = NextAnswerByte(job.port, job.deadline)) {
    if (*b == '\n') return line;
    if (*b != '\r' && line.size() < kIspAnswerCapacity) line.append(static_cast<char>(*b));
  }
  word |= status::kTimeout;
  return std::nullopt;
}

// "M": the block in flash against the RAM it was copied from. The boot loader's own vectors cover
// the first bytes of flash while it runs, so there the comparison starts behind them.
bool CompareWithRam(JobContext& job, const IspBlock& block, StatusWord& word) {
  const std::uint32_t skip = block.flashAddress == 0 ? kLpc2000.bootVectorBytes : 0;
  const auto size = static_cast<std::uint32_t>(block.size);
  if (size <= skip) return true;
  job.deadline.Arm(500);
  DropBeforeCommand(job);
  if (!SendLine(job.port, QStringLiteral("M %1 %2 %3")
                              .arg(block.flashAddress + skip)
                              .arg(kLpc2000.ramAddress + skip)
                              .arg(size - skip))) {
    word |= status::kWriteIncomplete;
    return false;
  }
  const std::optional<QByteArray> code = ReadAnswerLine(job, word);
  if (!code) return false;
  if (*code == "0") return true;
  word |= status::kNotAcknowledged;
  const QString from = QStringLiteral("%1").arg(block.flashAddress, 8, 16, QLatin1Char('0'));
  const QString bytes = QString::number(block.size);
  QString line;
  if (*code == "10") {  // COMPARE_ERROR, followed by the offset of the first difference
    StatusWord ignored = 0;
    const std::optional<QByteArray> offset = ReadAnswerLine(job, ignored);
    const QString at = QStringLiteral("%1").arg(
        block.flashAddress + skip + (offset ? offset->toUInt() : 0u), 8, 16, QLatin1Char('0'));
    line = QCoreApplication::translate(
               "lxa::IspDownload",
               "Fehler: Vergleich fehlgeschlagen – der Flash ab 0x%1 (%2 Bytes) stimmt nicht mit "
               "den gesendeten Daten überein (erste Abweichung bei Adresse 0x%3)")
               .arg(from, bytes, at);
  } else {
    line = QCoreApplication::translate(
               "lxa::IspDownload",
               "Fehler: Vergleich fehlgeschlagen – der Flash ab 0x%1 (%2 Bytes) stimmt nicht mit "
               "den gesendeten Daten überein (Rückgabewert %3)")
               .arg(from, bytes, Escaped(QString::fromLatin1(*code)));
  }
  job.Reason(ReasonCode::CompareFailed, line);
  return false;
}

// "G": starts the program at address 0 in ARM mode.
bool Go(JobContext& job, StatusWord& word) {
  job.host.EnterPhase(Phase::StartProgram);
  job.deadline.Arm(500);
  return Command(job, QStringLiteral("G 0 A"), word);
}

// One block through RAM into flash; false after a failure, which is in word. The block is then not
// copied.
bool WriteBlock(JobContext& job, const IspBlock& block, const std::uint8_t* data,
                const IspOptions& options, StatusWord& word) {
  return WriteToRam(job, block.size, data, word) && PrepareSectors(job, word) &&
         CopyToFlash(job, block, word) && (!options.verify || CompareWithRam(job, block, word));
}

}  // namespace

JobOutcome BootloaderDownload(JobContext& job, const IspOptions& options) {
  JobHost& host = job.host;
  StatusWord word = job.portBits;
  HexSource source;
  HexRecord scratch;
  Progress progress(host);
  IspImage image;
  DeviceIdentity identity;

  const StatusWord loaded = LoadAndCheck(job, true, source, scratch);
  word |= loaded;
  if (!(loaded & status::kFileNotOpened)) {
    // The whole file is gathered first: data the part cannot hold refuse it before anything is
    // erased.
    if (loaded == 0 && (!image.Gather(source, host, word) || !CheckVectorTable(image, host)))
      word |= status::kFileCheckFailed;
    progress.Start();
    if (word == 0) Opening(job, options, identity, word);
    if (word == 0) {
      host.EnterPhase(Phase::Transfer);
      for (const QString& line : image.PageLines()) host.AddTerminalLine(line);
    }
    long long total = 0;
    for (const IspBlock& block : image.Blocks()) total += block.size;
    long long done = 0;
    for (const IspBlock& block : image.Blocks()) {
      if (word != 0 || !WriteBlock(job, block, image.Bytes(block.flashAddress), options, word)) {
        break;
      }
      done += block.size;
      progress.Update(done, total);
    }
    if (word == 0) progress.Update(1, 1);  // also for a file without data
  }
  // The new program is started only when every block was confirmed: after a failure the flash may
  // hold half a program, and the monitor stays in its boot loader.
  if (word == 0) Go(job, word);
  JobOutcome outcome(word);
  outcome.identity = identity;
  return outcome;
}

Job BootloaderDownloadJob(IspOptions options) {
  Job job([options](JobContext& context) { return BootloaderDownload(context, options); });
  job.settings = kLineSettingsEntries[2].settings;  // 115200,8,N,1
  job.clearsTerminal = true;
  // What the started program says comes after the report.
  job.afterReport = [](JobContext& context, StatusWord&) {
    // Whatever comes or does not come here, the run's outcome was reported already.
    StatusWord shown = 0;
    WaitIspAnswer(context.port, context.deadline, context.host, {}, IspWait::ShowPending, shown);
  };
  return job;
}

}  // namespace lxa
