#pragma once
// Where lxa-flash's JSON report may go. A report replaces a file only when that file is a report
// itself (or empty): a slip on the command line (the firmware file given as the report, a device,
// a folder, someone's notes) must never cost a file.
#include <QByteArray>
#include <QString>
#include <optional>

namespace lxa::flash {

// The place --json names, once it has been found fit for a report.
struct ReportPlace {
  enum class Kind {
    None,            // no report asked for
    StandardOutput,  // "-"
    Discard,         // the null device: written to as it is, nothing kept
    File,            // a file that does not exist yet, an empty one, or an earlier report
  };
  Kind kind = Kind::None;
  QString path;  // for File: the file to replace (a link's target, so that the link stays)
};

// Whether the report may go where json says (the --json value, empty for none), and where exactly.
// firmware is the file to be sent: a report never replaces it. On a refusal, one line that
// says why; nothing has been touched.
struct ReportPlaceCheck {
  std::optional<ReportPlace> place;
  QString refusal;
};
ReportPlaceCheck CheckReportPlace(const QString& json, const QString& firmware);

// Whether bytes read from a file are an lxa-flash report (a JSON object whose "program" is
// "lxa-flash").
bool IsFlashReport(const QByteArray& bytes);

// Writes the report to its place: a file is replaced whole (written beside it and renamed), the
// null device and standard output are written to. False when it could not be written.
bool WriteReportTo(const ReportPlace& place, const QByteArray& json);

}  // namespace lxa::flash
