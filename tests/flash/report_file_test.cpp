// Where the report may go: only where nothing but a report (or nothing at all) would be lost.
#include "flash/report_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace lxa::flash {
namespace {

// Creates or truncates the file. ASSERT_TRUE returns only from this void helper, so on failure the
// calling test goes on and fails later at the check that needed the file.
void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A file that cannot be opened reads as an empty array, so a missing file fails the content checks
// instead of stopping the test.
QByteArray Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One folder holds one of each kind of place: a name not yet taken, a report of this program,
// another program's JSON, plain notes, an empty file, a folder, a FIFO, and links to the report,
// to the firmware and to nothing.
TEST(ReportPlace, OnlyAReportOrNothingIsReplaced) {
  QTemporaryDir dir;
  const auto in = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
  const QString firmware = in("fw.hex");
  Write(firmware, ":00000001FF\n");
  // The "program": "lxa-flash" member marks this file as a report that may be replaced; other.json
  // names another program and is refused.
  Write(in("report.json"), R"({"program": "lxa-flash", "ok": true})");
  Write(in("other.json"), R"({"program": "something else"})");
  Write(in("notes.txt"), "what the line lead wrote down\n");
  // An empty file holds nothing that could be lost, so it is accepted like a report.
  Write(in("empty.json"), "");
  QDir().mkdir(in("folder"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(in("fifo")).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(in("report.json"), in("link-to-report")));
  // A link to the firmware is refused with the same reason as the firmware path itself, so the
  // check follows links before it compares against the firmware.
  ASSERT_TRUE(QFile::link(in("fw.hex"), in("link-to-firmware")));
  // "nowhere" is never created, so this link leads to nothing and must be refused with "ins
  // Leere".
  ASSERT_TRUE(QFile::link(in("nowhere"), in("dangling")));

  using Kind = ReportPlace::Kind;
  // Each case gives the path passed as the report place, the expected kind (nullopt when refused)
  // and a fragment the refusal text must contain. An empty path gives Kind::None and "-" gives
  // StandardOutput.
  const struct {
    QString json;
    std::optional<Kind> kind;  // none: refused
    const char* says;
  } cases[] = {
      {QString(), Kind::None, ""},
      {QStringLiteral("-"), Kind::StandardOutput, ""},
      {QStringLiteral("/dev/null"), Kind::Discard, ""},
      {in("new.json"), Kind::File, ""},
      {in("report.json"), Kind::File, ""},
      {in("link-to-report"), Kind::File, ""},
      {in("empty.json"), Kind::File, ""},
      {firmware, std::nullopt, "die Firmware-Datei selbst"},
      {in("link-to-firmware"), std::nullopt, "die Firmware-Datei selbst"},
      {in("other.json"), std::nullopt, "kein Bericht von lxa-flash"},
      {in("notes.txt"), std::nullopt, "kein Bericht von lxa-flash"},
      {in("folder"), std::nullopt, "ein Ordner"},
      {in("fifo"), std::nullopt, "keine gewöhnliche Datei"},
      {QStringLiteral("/dev/tty"), std::nullopt, "keine gewöhnliche Datei"},
      {in("dangling"), std::nullopt, "ins Leere"},
  };
  for (const auto& c : cases) {
    // Adds the path under test to every failure message raised inside this loop pass.
    SCOPED_TRACE(c.json.toStdString());
    const ReportPlaceCheck check = CheckReportPlace(c.json, firmware);
    // A mismatch between accepted and refused stops the whole test and prints the refusal text,
    // since the kind or fragment checks after it would mean nothing.
    ASSERT_EQ(check.place.has_value(), c.kind.has_value()) << check.refusal.toStdString();
    if (c.kind) {
      EXPECT_EQ(check.place->kind, *c.kind);
    } else {
      // Only a fragment is required, so the refusal text may say more around it.
      EXPECT_TRUE(check.refusal.contains(QString::fromUtf8(c.says))) << check.refusal.toStdString();
    }
  }

  // A report through a link replaces the report it leads to and keeps the link.
  const ReportPlaceCheck linked = CheckReportPlace(in("link-to-report"), firmware);
  ASSERT_TRUE(linked.place);
  ASSERT_TRUE(WriteReportTo(*linked.place, R"({"program": "lxa-flash", "ok": false})"));
  // After the write the link is still a link and the report behind it holds the new content.
  EXPECT_TRUE(QFileInfo(in("link-to-report")).isSymLink());
  EXPECT_TRUE(Read(in("report.json")).contains("false"));
  // The null device is written to, never replaced.
  const ReportPlaceCheck discard = CheckReportPlace(QStringLiteral("/dev/null"), firmware);
  ASSERT_TRUE(discard.place);
  EXPECT_TRUE(WriteReportTo(*discard.place, "{}"));
  // After writing to /dev/null it must still be a character device, not a regular file put in its
  // place.
  struct stat null {};
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  EXPECT_TRUE(S_ISCHR(null.st_mode));
}

}  // namespace
}  // namespace lxa::flash
