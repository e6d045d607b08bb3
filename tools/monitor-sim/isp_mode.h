#pragma once
// --mode isp: the serial ISP boot loader of a 512 KB LPC2000 part (28 flash sectors, 32 KB RAM).
//
// Synchronisation ('?', "Synchronized", crystal kHz), then command lines answered by a return-code
// line: A (echo), U (unlock), P/E (prepare, erase), W (UU-encoded RAM write with checksum lines),
// C (copy RAM to flash), G (go), J (part ID), K (boot code version), I (blank check), R (read),
// M (compare). While it runs, the boot loader maps its own exception vectors over flash
// 0x00-0x3F: R and M see them there, not the user's flash (C and the image write the flash below).
// Echo is on until "A 0"; a command line ends with LF (CR is taken as blank). Faults: rc=CODE@N
// makes command N (counted from the first command after the crystal frequency) return CODE
// without doing anything; resend@N answers checksum line N with RESEND; comparefail@N makes
// compare command N find a difference at offset 0; chatter makes the program started by G talk
// without pause (as fast as the host takes it) until the emulator ends.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim.h"

namespace lxa::sim {

class IspMode final : public Mode {
 public:
  static constexpr int kSectors = 28;  // 0-27, 0x00000-0x7DFFF

  IspMode(Link& link, const ModeOptions& options);

  void OnBytes(const std::uint8_t* data, std::size_t count) override;
  void OnTimer() override;
  Bytes Image() const override { return flash_; }

  // The boot loader starts again, as after a reset into it: it waits for '?', its echo is on, it
  // is locked and no sector is prepared; its command counts start afresh. Flash and RAM keep what
  // they hold.
  void Restart();
  // G has started the user program: the boot loader takes no more input.
  bool ProgramStarted() const { return phase_ == Phase::Started; }

 private:
  enum class Phase { Sync, SyncConfirm, Crystal, Command, WriteData, ReadAck, Started };

  // One command line, split into its words, with its decimal parameters.
  struct Command {
    std::string line;
    std::vector<std::string> words;
    std::vector<unsigned long long> p;  // the parameters after the letter, when all are numbers
    bool numeric = false;
    // Exactly n parameters, all numbers.
    bool Params(std::size_t n) const { return numeric && p.size() == n; }
  };
  using Handler = void (IspMode::*)(const Command&);
  static Handler HandlerFor(const std::string& letter);

  void Byte(std::uint8_t b);
  void Line(std::string raw, bool tooLong);
  void Synchronise(const std::string& line);
  void CrystalFrequency(const std::string& line);
  void Dispatch(const std::string& line, bool tooLong);

  // The commands, one handler each.
  void SetEcho(const Command& c);       // A 0|1
  void Unlock(const Command& c);        // U code
  void ReadPartId(const Command& c);    // J
  void ReadBootCode(const Command& c);  // K
  void Prepare(const Command& c);       // P first last
  void Erase(const Command& c);         // E first last
  void BlankCheck(const Command& c);    // I first last
  void WriteToRam(const Command& c);    // W address count
  void Read(const Command& c);          // R address count
  void CopyToFlash(const Command& c);   // C flash ram count
  void Go(const Command& c);            // G address A|T
  void Compare(const Command& c);       // M address1 address2 count

  // The sectors a P, E or I names, or nothing after answering PARAM_ERROR or INVALID_SECTOR.
  std::optional<std::pair<int, int>> SectorRange(const Command& c);
  bool Prepared(std::uint32_t from, std::uint32_t to) const;  // [from, to)

  bool EchoOn() const { return echoOn_ && echoAllowed_; }
  // Sends the pending echo followed by the answer, as one piece.
  void Answer(const std::string& text);
  void Return(int code, const std::string& command, const std::string& extra = {});

  // W: UU-encoded lines into RAM, a checksum line after every 20 lines and after the last.
  void StartGroup();
  void WriteLine(const std::string& line, bool tooLong);
  void Checksum(const std::string& line);
  // Memory as R and M see it: RAM, or flash with the boot loader's vectors at 0x00-0x3F.
  bool Readable(unsigned long long address, unsigned long long n) const;
  std::uint8_t ReadByte(std::uint64_t address) const;
  // R: the device sends UU lines and checksum lines, the host answers OK or RESEND.
  void SendReadGroup();
  void ReadAck(const std::string& line);

  Link& link_;
  const bool echoAllowed_;
  Phase phase_ = Phase::Sync;
  bool echoOn_ = true;
  bool unlocked_ = false;
  std::array<bool, kSectors> prepared_{};
  Bytes flash_;
  Bytes ram_;
  std::string line_;
  bool overflow_ = false;
  Bytes echo_;
  long commands_ = 0;
  long checksums_ = 0;
  long compares_ = 0;
  // The transfer under way (W or R).
  std::uint32_t transferStart_ = 0, transferSize_ = 0, done_ = 0, readNext_ = 0;
  unsigned long long readAddress_ = 0;
  std::uint32_t groupStart_ = 0;
  int groupLines_ = 0;
  std::uint64_t groupSum_ = 0;
  bool groupBad_ = false;
  Bytes group_;
  bool chatter_ = false;
  long chatterLines_ = 0;
};

}  // namespace lxa::sim
