#pragma once
// The firmware file as the downloads load it: read into the job's image, the lines around it, the
// HEX check; and the "Page: " line.
#include <QString>
#include <cstdint>

#include "firmware/hex_file.h"
#include "jobs/job_frame.h"

namespace lxa {

// "Page: 0x%04x" of an extended linear address; with " (Skipped)" behind it for an address the
// download leaves out.
QString PageText(std::uint16_t value, bool skipped = false);

// Reads the file of the job's inputs into the job's image, with the lines around it (" geöffnet"
// as a line of its own when asNewLine, else appended with " Bytes gelesen" after it), and checks
// it; source then reads it from the start. Returns the status bits.
StatusWord LoadAndCheck(JobContext& job, bool asNewLine, HexSource& source, HexRecord& scratch);

}  // namespace lxa
