/*
 * Emulates the serial boot loader's line protocol over a Link. OnBytes feeds Byte, which builds
 * LF-ended lines, and Line sends each line on according to phase_: to synchronisation, the crystal
 * frequency, command dispatch, W data lines or R acknowledgements. Commands are looked up by their
 * first word in HandlerFor's table; each handler checks its parameters and answers through Return,
 * which puts any pending echo in front via Answer and may add fault answers. W and R move data in
 * groups of up to 20 UU-encoded lines, each group closed by a decimal checksum line. flash_ and
 * ram_ survive Restart, while the phase, the lock, the prepared sectors and the counters start
 * afresh.
 */
#include "isp_mode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace lxa::sim {
namespace {

constexpr std::uint32_t kFlashSize = 0x80000;  // 512 KB part
constexpr int kSectors = IspMode::kSectors;
constexpr std::uint32_t kRamBase = 0x40000000;
constexpr std::uint32_t kRamSize = 0x8000;  // 32 KB
constexpr std::uint32_t kUnlockCode = 23130;
constexpr const char* kPartId = "385940773";  // 0x1700FD25
constexpr std::size_t kMaxLine = 256;         // longer lines are refused, never stored
// W and R close a group with a checksum line after this many data lines, or sooner when the
// transfer ends.
constexpr int kLinesPerChecksum = 20;
constexpr std::uint32_t kBootVectorsEnd = 0x40;  // flash below this shows the boot loader's vectors

enum ReturnCode {
  CMD_SUCCESS = 0,
  INVALID_COMMAND = 1,
  SRC_ADDR_ERROR = 2,
  DST_ADDR_ERROR = 3,
  SRC_ADDR_NOT_MAPPED = 4,
  DST_ADDR_NOT_MAPPED = 5,
  COUNT_ERROR = 6,
  INVALID_SECTOR = 7,
  SECTOR_NOT_BLANK = 8,
  SECTOR_NOT_PREPARED = 9,
  COMPARE_ERROR = 10,
  PARAM_ERROR = 12,
  ADDR_ERROR = 13,
  ADDR_NOT_MAPPED = 14,
  CMD_LOCKED = 15,
  INVALID_CODE = 16,
};

// Sectors 0-7 are 4 KB from 0, sectors 8-21 are 32 KB from 0x8000, and sectors 22-27 are 4 KB from
// 0x78000. For example, sector 9 starts at 0x8000 + 1 * 0x8000 = 0x10000, and sector 22 at 0x8000
// + 14 * 0x8000 = 0x78000.
std::uint32_t SectorStart(int sector) {
  if (sector < 8) return static_cast<std::uint32_t>(sector) * 0x1000;
  if (sector < 22) return 0x8000 + static_cast<std::uint32_t>(sector - 8) * 0x8000;
  return 0x78000 + static_cast<std::uint32_t>(sector - 22) * 0x1000;
}
// The last sector has no successor, so its end is its start plus 4 KB: sector 27 ends at 0x7E000,
// the same limit C checks against.
std::uint32_t SectorEnd(int sector) {  // one past the last byte
  return sector + 1 < kSectors ? SectorStart(sector + 1) : SectorStart(sector) + 0x1000;
}
// Linear search; any address from 0x7E000 up gives -1, so loops that start at SectorOf and require
// s >= 0 do not run for it.
int SectorOf(std::uint32_t address) {
  for (int s = 0; s < kSectors; ++s) {
    if (address >= SectorStart(s) && address < SectorEnd(s)) return s;
  }
  return -1;
}

// Ten characters such as 0x40000200, so a 16-byte buffer is enough.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// An empty string counts as not numeric, so an empty checksum or crystal line is refused.
bool AllDigits(const std::string& w) {
  return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decimal parameters after the command letter; false when one is not a number.
bool Numbers(const std::vector<std::string>& words, std::size_t first,
             std::vector<unsigned long long>& out) {
  // Words longer than 12 digits are refused, which keeps strtoull far below overflow. Values are
  // appended even when a later word fails, so callers must also look at the result, as
  // Command::Params does. With no words after first, the result is true and out stays empty.
  for (std::size_t i = first; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.size() > 12 || !AllDigits(w)) return false;
    out.push_back(std::strtoull(w.c_str(), nullptr, 10));
  }
  return true;
}

// Little-endian: bytes 18 F0 9F E5 give 0xE59FF018. The caller must keep at + 3 inside memory.
std::uint32_t Word(const Bytes& memory, std::uint32_t at) {
  return memory[at] | memory[at + 1] << 8 | memory[at + 2] << 16 |
         static_cast<std::uint32_t>(memory[at + 3]) << 24;
}

// The boot loader's exception vectors, mapped over flash 0x00-0x3F while it runs: eight
// "LDR PC, [PC, #24]" and the eight addresses in its boot block that they load.
std::uint8_t BootVectorByte(std::uint32_t at) {
  // Words 0-7 are the load instruction; words 8-15 are addresses stepping by 4. The byte is taken
  // little-endian: at = 5 gives word 1, shift 8, byte 0xF0.
  const std::uint32_t index = at / 4;
  const std::uint32_t word = index < 8 ? 0xE59FF018u : 0x7FFFE040u + 4 * (index - 8);
  return static_cast<std::uint8_t>(word >> (8 * (at % 4)));
}

// A zero value becomes a backquote rather than a space, and other values add 0x20 (33 gives 'A').
// The decoder in WriteLine masks with 0x3F, so both forms read back as 0.
char UuChar(unsigned v) { return static_cast<char>(v == 0 ? 0x60 : v + 0x20); }

// Only spaces are removed; Line has already turned CRs into spaces.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

// Flash starts erased (all 0xFF) and RAM zeroed. echoAllowed_ comes from the options and can turn
// echo off for the whole run, whatever A sets.
IspMode::IspMode(Link& link, const ModeOptions& options) : link_(link), echoAllowed_(options.echo) {
  flash_.assign(kFlashSize, 0xFF);
  ram_.assign(kRamSize, 0x00);
}

void IspMode::Restart() {
  link_.Log("isp: boot loader started");
  phase_ = Phase::Sync;
  echoOn_ = true;
  unlocked_ = false;
  prepared_.fill(false);
  line_.clear();
  overflow_ = false;
  echo_.clear();
  commands_ = checksums_ = compares_ = 0;
  chatter_ = false;
}

void IspMode::OnBytes(const std::uint8_t* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) Byte(data[i]);
}

// Runs only once G has started the program under the chatter fault. It sends numbered lines in
// chunks of at least 4 KB and re-arms a 1 ms timer, so the talk continues until the emulator ends.
void IspMode::OnTimer() {
  if (!chatter_) return;
  // Keeps the line full, without piling up more than 64 KB the host has not taken yet.
  while (link_.OutputPending() < 64 * 1024) {
    std::string text;
    while (text.size() < 4096) {
      text += "Monitor gestartet, Messwert " + std::to_string(++chatterLines_) + "\r\n";
    }
    link_.Send(text);
    if (link_.OutputPending() == 0) break;  // a link that does not queue (tests)
  }
  link_.StartTimer(1);
}

// ---- bytes and lines ----

void IspMode::Byte(std::uint8_t b) {
  if (phase_ == Phase::Started) return;  // the user program runs; the boot loader is gone
  // Before synchronisation, every byte other than '?' is dropped, and nothing, not even the '?',
  // is echoed.
  if (phase_ == Phase::Sync) {
    if (b == '?') {
      link_.Log("isp: sync character, answering Synchronized");
      link_.Send(std::string("Synchronized\r\n"));
      phase_ = Phase::SyncConfirm;
      line_.clear();
      overflow_ = false;
    }
    return;
  }
  // ESC is neither echoed nor stored. Only the data phases fall back to Command; during the
  // synchronisation confirmation or the crystal line, the partial line is dropped but the phase
  // stays.
  if (b == 0x1B) {  // ESC aborts the command under way
    link_.Log("isp: escape, back to command input");
    line_.clear();
    overflow_ = false;
    if (phase_ == Phase::WriteData || phase_ == Phase::ReadAck) phase_ = Phase::Command;
    return;
  }
  // The echo collects every byte, CR and LF included, and leaves with the next Answer, so echo and
  // answer go out in one Send.
  if (EchoOn()) echo_.push_back(b);
  // The handler gets a copy of the line, and line_ is cleared first, so the next line starts empty
  // whatever the handler does.
  if (b == '\n') {
    std::string line = line_;
    const bool tooLong = overflow_;
    line_.clear();
    overflow_ = false;
    Line(line, tooLong);
    return;
  }
  // Bytes past 256 are dropped, but overflow_ marks the line, so Dispatch answers INVALID_COMMAND
  // and WriteLine marks its group bad instead of acting on a cut line.
  if (line_.size() < kMaxLine) {
    line_.push_back(static_cast<char>(b));
  } else {
    overflow_ = true;
  }
}

void IspMode::Line(std::string raw, bool tooLong) {
  while (!raw.empty() && raw.back() == '\r') raw.pop_back();
  // Command lines lose inner CRs and outer spaces. WriteData gets raw instead, with only its
  // trailing CRs removed, because spaces are valid UU characters there.
  std::string line = raw;
  std::replace(line.begin(), line.end(), '\r', ' ');
  line = Trim(line);
  switch (phase_) {
    case Phase::SyncConfirm:
      Synchronise(line);
      return;
    case Phase::Crystal:
      CrystalFrequency(line);
      return;
    case Phase::Command:
      // An empty line in command input sends back only its echo and is not counted as a command.
      if (line.empty()) {  // surplus line ends
        Answer("");
        return;
      }
      Dispatch(line, tooLong);
      return;
    case Phase::WriteData:
      WriteLine(raw, tooLong);
      return;
    case Phase::ReadAck:
      ReadAck(line);
      return;
    default:
      return;
  }
}

void IspMode::Synchronise(const std::string& line) {
  const std::string text = line.substr(std::min(line.find_first_not_of('?'), line.size()));
  if (text == "Synchronized") {
    link_.Log("isp: synchronized");
    Answer("OK\r\n");
    phase_ = Phase::Crystal;
  } else {
    link_.Log("isp: bad synchronisation confirmation, waiting for '?'");
    Answer("");
    phase_ = Phase::Sync;
  }
}

void IspMode::CrystalFrequency(const std::string& line) {
  // One to nine digits are accepted; the value is only logged.
  if (line.size() < 10 && AllDigits(line)) {
    link_.Log("isp: crystal " + line + " kHz");
    Answer("OK\r\n");
    phase_ = Phase::Command;
  } else {
    link_.Log("isp: bad crystal frequency, waiting for '?'");
    Answer("");
    phase_ = Phase::Sync;
  }
}

// Swapping moves the echo out and leaves echo_ empty. When there is neither echo nor text, nothing
// is sent.
void IspMode::Answer(const std::string& text) {
  Bytes out;
  out.swap(echo_);
  out.insert(out.end(), text.begin(), text.end());
  if (!out.empty()) link_.Send(out);
}

// The code line always goes out before any extra lines. The twice fault, keyed on commands_,
// repeats only the bare code line: at once when its value is 0, otherwise after that many ms
// through SendLater.
void IspMode::Return(int code, const std::string& command, const std::string& extra) {
  link_.Log("isp: " + command + " -> " + std::to_string(code));
  Answer(std::to_string(code) + "\r\n" + extra);
  if (phase_ != Phase::Command) return;
  if (const Fault* f = link_.FaultAt(FaultKind::AnswerTwice, commands_)) {
    const std::string again = std::to_string(code) + "\r\n";
    if (f->value == 0) {
      link_.Log("fault: command " + std::to_string(commands_) + " answered twice");
      Answer(again);
    } else {
      link_.Log("fault: command " + std::to_string(commands_) + " answered again " +
                std::to_string(f->value) + " ms later");
      link_.SendLater(Bytes(again.begin(), again.end()), f->value);
    }
  }
}

// ---- commands ----

IspMode::Handler IspMode::HandlerFor(const std::string& letter) {
  // Built once; the lookup uses the whole first word, so "a" or "AB" gets INVALID_COMMAND.
  static const std::map<std::string, Handler> kHandlers = {
      {"A", &IspMode::SetEcho},      {"U", &IspMode::Unlock},     {"J", &IspMode::ReadPartId},
      {"K", &IspMode::ReadBootCode}, {"P", &IspMode::Prepare},    {"E", &IspMode::Erase},
      {"I", &IspMode::BlankCheck},   {"W", &IspMode::WriteToRam}, {"R", &IspMode::Read},
      {"C", &IspMode::CopyToFlash},  {"G", &IspMode::Go},         {"M", &IspMode::Compare},
  };
  const auto it = kHandlers.find(letter);
  return it == kHandlers.end() ? nullptr : it->second;
}

void IspMode::Dispatch(const std::string& line, bool tooLong) {
  // Every dispatched line counts, including over-long and unknown ones, so rc@N and twice@N number
  // commands the same way.
  ++commands_;
  if (tooLong) return Return(INVALID_COMMAND, "over-long line");
  Command c;
  c.line = line;
  std::istringstream in(line);
  for (std::string w; in >> w;) c.words.push_back(w);
  // The rc fault is checked before anything is parsed, so that command changes no state and
  // answers only the fault's code.
  if (const Fault* f = link_.FaultAt(FaultKind::ReturnCode, commands_)) {
    link_.Log("fault: command " + std::to_string(commands_) + " '" + line + "' returns " +
              std::to_string(f->value));
    return Return(static_cast<int>(f->value), line);
  }
  // c.words is not empty here, because Line dispatches only non-empty trimmed lines.
  c.numeric = Numbers(c.words, 1, c.p);
  const Handler handler = HandlerFor(c.words[0]);
  if (!handler) return Return(INVALID_COMMAND, line);
  (this->*handler)(c);
}

void IspMode::SetEcho(const Command& c) {
  if (!c.Params(1) || c.p[0] > 1) return Return(PARAM_ERROR, c.line);
  echoOn_ = c.p[0] == 1;
  Return(CMD_SUCCESS, c.line);
}

void IspMode::Unlock(const Command& c) {
  if (!c.Params(1)) return Return(PARAM_ERROR, c.line);
  // A wrong code answers INVALID_CODE but leaves an earlier unlock in place.
  if (c.p[0] != kUnlockCode) return Return(INVALID_CODE, c.line);
  unlocked_ = true;
  Return(CMD_SUCCESS, c.line);
}

void IspMode::ReadPartId(const Command& c) {
  Return(CMD_SUCCESS, c.line, std::string(kPartId) + "\r\n");
}

void IspMode::ReadBootCode(const Command& c) { Return(CMD_SUCCESS, c.line, "2\r\n12\r\n"); }

// Parameters are digits only, so neither can be negative. A first sector above the last, or a last
// sector above 27, gives INVALID_SECTOR, and that makes the casts to int safe.
std::optional<std::pair<int, int>> IspMode::SectorRange(const Command& c) {
  if (!c.Params(2)) {
    Return(PARAM_ERROR, c.line);
    return std::nullopt;
  }
  if (c.p[0] > c.p[1] || c.p[1] >= kSectors) {
    Return(INVALID_SECTOR, c.line);
    return std::nullopt;
  }
  return std::pair{static_cast<int>(c.p[0]), static_cast<int>(c.p[1])};
}

void IspMode::Prepare(const Command& c) {
  const auto range = SectorRange(c);
  if (!range) return;
  // Prepare needs no unlock, and its flags add to earlier ones.
  for (int s = range->first; s <= range->second; ++s) prepared_[static_cast<std::size_t>(s)] = true;
  Return(CMD_SUCCESS, c.line);
}

void IspMode::Erase(const Command& c) {
  const auto range = SectorRange(c);
  if (!range) return;
  const auto [first, last] = *range;
  // The range is checked before the lock, so a bad range gets its own code even while locked.
  // Erasing clears the prepared flags, so the next E or C needs a new P.
  if (!unlocked_) return Return(CMD_LOCKED, c.line);
  if (!Prepared(SectorStart(first), SectorEnd(last))) return Return(SECTOR_NOT_PREPARED, c.line);
  std::fill(flash_.begin() + SectorStart(first), flash_.begin() + SectorEnd(last), 0xFF);
  for (int s = first; s <= last; ++s) prepared_[static_cast<std::size_t>(s)] = false;
  link_.Log("isp: erased sectors " + std::to_string(first) + "-" + std::to_string(last));
  Return(CMD_SUCCESS, c.line);
}

void IspMode::BlankCheck(const Command& c) {
  const auto range = SectorRange(c);
  if (!range) return;
  // Stops at the first byte that is not 0xFF and reports its word's address, rounded down, and
  // that word, both in decimal. For example, a byte at 0x1002 reports 4096 and Word(flash_, 4096).
  for (std::uint32_t a = SectorStart(range->first); a < SectorEnd(range->second); ++a) {
    if (flash_[a] != 0xFF) {
      const std::uint32_t word = a & ~3u;
      return Return(SECTOR_NOT_BLANK, c.line,
                    std::to_string(word) + "\r\n" + std::to_string(Word(flash_, word)) + "\r\n");
    }
  }
  Return(CMD_SUCCESS, c.line);
}

bool IspMode::Prepared(std::uint32_t from, std::uint32_t to) const {
  // Covers [from, to) sector by sector. If from is past the sectors, the loop does not run.
  for (int s = SectorOf(from); s >= 0 && s <= SectorOf(to - 1); ++s) {
    if (!prepared_[static_cast<std::size_t>(s)]) return false;
  }
  return true;
}

void IspMode::WriteToRam(const Command& c) {
  if (!c.Params(2)) return Return(PARAM_ERROR, c.line);
  const auto address = c.p[0], n = c.p[1];
  if (address % 4 != 0) return Return(ADDR_ERROR, c.line);
  if (n % 4 != 0) return Return(COUNT_ERROR, c.line);
  // Twelve-digit values cannot overflow the sum. "W 1073741824 32768" covers the whole of RAM.
  if (address < kRamBase || address + n > kRamBase + kRamSize) {
    return Return(ADDR_NOT_MAPPED, c.line);
  }
  // The success code goes out before the data phase starts. A count of 0 stays in command input.
  Return(CMD_SUCCESS, c.line);
  // transferStart_ is an offset into ram_, not a device address.
  transferStart_ = static_cast<std::uint32_t>(address - kRamBase);
  transferSize_ = static_cast<std::uint32_t>(n);
  done_ = 0;
  StartGroup();
  phase_ = n > 0 ? Phase::WriteData : Phase::Command;
}

void IspMode::Read(const Command& c) {
  if (!c.Params(2)) return Return(PARAM_ERROR, c.line);
  const auto address = c.p[0], n = c.p[1];
  if (address % 4 != 0) return Return(ADDR_ERROR, c.line);
  if (n % 4 != 0) return Return(COUNT_ERROR, c.line);
  // Unlike W, R may also read flash, from 0 up to 512 KB.
  if (!Readable(address, n)) return Return(ADDR_NOT_MAPPED, c.line);
  Return(CMD_SUCCESS, c.line);
  readAddress_ = address;
  transferSize_ = static_cast<std::uint32_t>(n);
  done_ = 0;
  // The first group follows the return code straight away.
  SendReadGroup();
}

void IspMode::CopyToFlash(const Command& c) {
  if (!c.Params(3)) return Return(PARAM_ERROR, c.line);
  // The lock is checked after the parameter count but before the address checks, so a locked part
  // answers CMD_LOCKED even for bad addresses.
  if (!unlocked_) return Return(CMD_LOCKED, c.line);
  const auto flash = c.p[0], ram = c.p[1], n = c.p[2];
  if (flash % 256 != 0) return Return(DST_ADDR_ERROR, c.line);
  if (ram % 4 != 0) return Return(SRC_ADDR_ERROR, c.line);
  if (n != 256 && n != 512 && n != 1024 && n != 4096) return Return(COUNT_ERROR, c.line);
  if (ram < kRamBase || ram + n > kRamBase + kRamSize) return Return(SRC_ADDR_NOT_MAPPED, c.line);
  // The end of sector 27 (0x7E000), not kFlashSize, bounds the destination.
  if (flash + n > SectorEnd(kSectors - 1)) return Return(DST_ADDR_NOT_MAPPED, c.line);
  const auto to = static_cast<std::uint32_t>(flash), size = static_cast<std::uint32_t>(n);
  if (!Prepared(to, to + size)) return Return(SECTOR_NOT_PREPARED, c.line);
  // Programming only clears bits, as real flash does: writing over data that was not erased
  // leaves the AND of both, which the image shows.
  bool overwritten = false;
  // flash_ takes the AND of old and new bytes; RAM is read at the offset ram - kRamBase.
  for (std::uint32_t i = 0; i < size; ++i) {
    const std::uint8_t value = ram_[ram - kRamBase + i];
    if (flash_[to + i] != 0xFF && value != 0xFF) overwritten = true;
    flash_[to + i] &= value;
  }
  // Every sector the copy touched must be prepared again before the next E or C on it.
  for (int s = SectorOf(to); s >= 0 && s <= SectorOf(to + size - 1); ++s) {
    prepared_[static_cast<std::size_t>(s)] = false;
  }
  link_.Log("isp: copied " + std::to_string(size) + " bytes from RAM " +
            Hex(static_cast<std::uint32_t>(ram)) + " to flash " + Hex(to) +
            (overwritten ? " (over data that was not erased)" : ""));
  Return(CMD_SUCCESS, c.line);
}

void IspMode::Go(const Command& c) {
  std::vector<unsigned long long> address;
  // Handing Numbers a two-word vector parses only the address. The A or T word is checked but has
  // no further effect.
  if (c.words.size() != 3 || !Numbers({c.words[0], c.words[1]}, 1, address) ||
      (c.words[2] != "A" && c.words[2] != "T")) {
    return Return(PARAM_ERROR, c.line);
  }
  if (!unlocked_) return Return(CMD_LOCKED, c.line);
  if (address[0] % 4 != 0) return Return(ADDR_ERROR, c.line);
  if (link_.FaultOf(FaultKind::GoSilent)) {
    link_.Log("fault: G starts the program without a return code");
    echo_.clear();
  } else {
    Return(CMD_SUCCESS, c.line);
  }
  // Adds the first eight words of flash_ itself, not the boot vectors that R shows; the sum is
  // valid when it wraps to 0 in 32 bits. The result is only logged.
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < 32; i += 4) sum += Word(flash_, i);
  link_.Log(std::string("isp: go, user program started, vector checksum ") +
            (sum == 0 ? "valid" : "not valid"));
  // From here on, Byte ignores all input.
  phase_ = Phase::Started;
  if (link_.FaultOf(FaultKind::Chatter)) {
    link_.Log("fault: the started program keeps talking");
    chatter_ = true;
    OnTimer();  // the first words go out right behind the return code
  }
}

void IspMode::Compare(const Command& c) {
  if (!c.Params(3)) return Return(PARAM_ERROR, c.line);
  const auto first = c.p[0], second = c.p[1], n = c.p[2];
  if (first % 4 != 0 || second % 4 != 0) return Return(ADDR_ERROR, c.line);
  if (n % 4 != 0) return Return(COUNT_ERROR, c.line);
  if (!Readable(first, n) || !Readable(second, n)) return Return(ADDR_NOT_MAPPED, c.line);
  ++compares_;
  const std::string what = "isp: compare " + Hex(static_cast<std::uint32_t>(first)) + " with " +
                           Hex(static_cast<std::uint32_t>(second)) + ", " + std::to_string(n) +
                           " bytes: ";
  // The fault is counted only among compares that pass the checks above, and it always reports
  // offset 0.
  if (link_.FaultAt(FaultKind::CompareFail, compares_)) {
    link_.Log("fault: compare " + std::to_string(compares_) + " finds a difference");
    return Return(COMPARE_ERROR, c.line, "0\r\n");
  }
  // Bytes are compared one by one and the offset is rounded down to a word: a difference at byte 6
  // reports 4.
  for (unsigned long long i = 0; i < n; ++i) {
    if (ReadByte(first + i) != ReadByte(second + i)) {
      const unsigned long long offset = i & ~3ull;  // the memories are compared word by word
      link_.Log(what + "first difference at offset " + std::to_string(offset));
      return Return(COMPARE_ERROR, c.line, std::to_string(offset) + "\r\n");
    }
  }
  link_.Log(what + "equal");
  Return(CMD_SUCCESS, c.line);
}

// ---- W: UU-encoded lines into RAM, a checksum line after every 20 lines and after the last ----

void IspMode::StartGroup() {
  // Decoded bytes wait in group_ until their checksum is accepted. done_ does not change, so after
  // RESEND the group starts again at the same offset.
  groupStart_ = done_;
  groupLines_ = 0;
  groupSum_ = 0;
  groupBad_ = false;
  group_.clear();
}

void IspMode::WriteLine(const std::string& line, bool tooLong) {
  const std::uint32_t received = groupStart_ + static_cast<std::uint32_t>(group_.size());
  // A checksum line is expected after 20 lines, or once the decoded bytes reach the count. For a
  // 1000-byte W: 20 lines of 45 bytes, a checksum, then lines of 45, 45 and 10 bytes and a
  // checksum.
  if (groupLines_ == kLinesPerChecksum || received >= transferSize_) {
    Checksum(line);
    return;
  }
  ++groupLines_;
  Answer("");  // the echo of the line, when echo is on
  // Length character, then four characters per three bytes. A short or over-long line still
  // counts with the length it declares (missing characters read as zero), so that the checksum
  // line is expected where the host sends it; the group is then answered RESEND.
  const std::size_t n = line.empty() ? 0 : static_cast<std::size_t>((line[0] - 0x20) & 0x3F);
  if (tooLong || n == 0 || n > 45 || line.size() != 1 + (n + 2) / 3 * 4) {
    link_.Log("isp: malformed data line");
    groupBad_ = true;
  }
  // For byte i, g is the start of its four-character group, v is the 24 bits of that group, and i
  // % 3 picks its byte from the top.
  for (std::size_t i = 0; i < std::min<std::size_t>(n, 45); ++i) {
    const std::size_t g = 1 + i / 3 * 4;
    unsigned v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const unsigned c = g + k < line.size() ? static_cast<unsigned char>(line[g + k]) : 0x20;
      v = v << 6 | ((c - 0x20) & 0x3F);
    }
    const auto byte = static_cast<std::uint8_t>(v >> (8 * (2 - i % 3)));
    // The sum counts every decoded byte, but bytes past the transfer's count are not stored.
    groupSum_ += byte;
    if (groupStart_ + group_.size() < transferSize_) group_.push_back(byte);
  }
}

// checksums_ counts every checksum line, accepted or not, for resend@N. The line must be under 12
// digits and equal the group's byte sum, and the group must have no malformed line.
void IspMode::Checksum(const std::string& line) {
  ++checksums_;
  const bool numeric = line.size() < 12 && AllDigits(line);
  const bool match = numeric && !groupBad_ && std::strtoull(line.c_str(), nullptr, 10) == groupSum_;
  const bool forced = link_.FaultAt(FaultKind::Resend, checksums_) != nullptr;
  if (match && !forced) {
    // RAM changes only here, so a group answered RESEND leaves RAM as it was.
    std::copy(group_.begin(), group_.end(), ram_.begin() + transferStart_ + groupStart_);
    done_ = groupStart_ + static_cast<std::uint32_t>(group_.size());
    link_.Log("isp: checksum " + line + " OK (" + std::to_string(done_) + " of " +
              std::to_string(transferSize_) + " bytes)");
    Answer("OK\r\n");
    if (done_ >= transferSize_) {
      link_.Log("isp: wrote " + std::to_string(transferSize_) + " bytes to RAM " +
                Hex(kRamBase + transferStart_));
      phase_ = Phase::Command;
      return;
    }
  } else {
    link_.Log(forced ? "fault: RESEND at checksum " + std::to_string(checksums_)
                     : "isp: checksum " + line + " does not match " + std::to_string(groupSum_) +
                           ", RESEND");
    Answer("RESEND\r\n");
  }
  StartGroup();
}

// ---- R: the device sends UU lines and checksum lines, the host answers OK or RESEND ----

bool IspMode::Readable(unsigned long long address, unsigned long long n) const {
  // Either entirely inside the RAM window, or ending within the 512 KB of flash.
  return (address >= kRamBase && address + n <= kRamBase + kRamSize) || address + n <= kFlashSize;
}

std::uint8_t IspMode::ReadByte(std::uint64_t address) const {
  // Expects an address Readable has passed; addresses below 0x40 show the boot vectors instead of
  // flash_.
  if (address >= kRamBase) return ram_[address - kRamBase];
  if (address < kBootVectorsEnd) return BootVectorByte(static_cast<std::uint32_t>(address));
  return flash_[address];
}

// Builds up to 20 lines and their checksum and sends them in one piece. Padding in a line's last
// group encodes as zero but is not summed. For example, 10 bytes give the length character '*'
// followed by 16 characters.
void IspMode::SendReadGroup() {
  std::string out;
  std::uint32_t sum = 0, at = done_;
  for (int l = 0; l < kLinesPerChecksum && at < transferSize_; ++l) {
    const std::uint32_t n = std::min<std::uint32_t>(45, transferSize_ - at);
    out += static_cast<char>(0x20 + n);
    for (std::uint32_t i = 0; i < n; i += 3) {
      std::uint32_t v = 0;
      for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint8_t b = i + k < n ? ReadByte(readAddress_ + at + i + k) : 0;
        if (i + k < n) sum += b;
        v = v << 8 | b;
      }
      for (int s = 18; s >= 0; s -= 6) out += UuChar(v >> s & 0x3F);
    }
    out += "\r\n";
    at += n;
  }
  out += std::to_string(sum) + "\r\n";
  // done_ moves to readNext_ only on the host's OK; any other reply sends the same group again.
  readNext_ = at;
  link_.Send(out);
  phase_ = Phase::ReadAck;
}

void IspMode::ReadAck(const std::string& line) {
  if (line == "OK") done_ = readNext_;
  // The host's reply is not echoed back.
  echo_.clear();
  if (done_ >= transferSize_) {
    phase_ = Phase::Command;
    return;
  }
  SendReadGroup();
}

std::unique_ptr<Mode> MakeIspMode(Link& link, const ModeOptions& options) {
  return std::make_unique<IspMode>(link, options);
}

}  // namespace lxa::sim
