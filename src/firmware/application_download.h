#pragma once
// "Update (VRN)": the download through the monitor's running application. After "LoadFWVRN?" the
// file's records go out in binary, contiguous data records merged up to 249 data bytes, each
// answered by the monitor with a line end.
#include "firmware/hex_file.h"
#include "jobs/job_frame.h"

namespace lxa {

// The job's work.
JobOutcome ApplicationDownload(JobContext& job);
// The job as the runner starts it.
Job ApplicationDownloadJob();

// Joins the data records that follow the type 00 record in send, as long as each one continues
// exactly where the merged record ends and the merged count stays at most 249; then computes the
// checksum. A record that does not join is read again as the next one. Returns the merged count.
int MergeRecords(HexSource& source, HexRecord& send, HexRecord& lookAhead, StatusWord& word);

}  // namespace lxa
