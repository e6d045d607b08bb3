#pragma once
// The LPC2000 part behind the monitor's serial boot loader, in one place: where the flash that
// the boot-loader download writes ends, where its RAM takes each block on the way, and the sectors
// it prepares and erases.
#include <cstdint>

namespace lxa {

struct Lpc2000Part {
  const char* name;
  std::uint32_t flashEnd;    // end of the last sector the download writes
  std::uint32_t ramAddress;  // every block goes through RAM at this address
  int lastSector;            // sectors 0 to lastSector are prepared and erased
  // While the boot loader runs, it maps its own exception vectors over this many bytes at flash
  // address 0, so what is read or compared there is not what was written.
  std::uint32_t bootVectorBytes;
};

// The monitor's part: 512 KB of flash, of which sectors 0 to 27 (up to 0x7E000) hold the
// program; the boot loader keeps the rest.
inline constexpr Lpc2000Part kLpc2000{"LPC2000, 512 KB", 0x7E000, 0x40001000, 27, 64};

}  // namespace lxa
