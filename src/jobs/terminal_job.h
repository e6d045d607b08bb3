#pragma once
// Send Terminal: every line of the terminal goes to the monitor, each followed by its answer.
#include "jobs/job_frame.h"

namespace lxa {

// The job's work: with the parameter word 0, the terminal's lines, one after another, each with
// the monitor's answer behind it; it stops at the first line without an answer.
JobOutcome SendTerminal(JobContext& job);
// The job as the runner starts it.
Job SendTerminalJob();

// The line that refuses a command holding a character Windows-1252 lacks (never sent with a
// substitute: a '?' would make it another command). line: its number counting from 1, or 0 for the
// typed command.
QString NotInWindows1252Line(const QString& character, int line = 0);

}  // namespace lxa
