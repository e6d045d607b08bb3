// lxa-kvc: the picture conversion without a window, for firmware builds and batch jobs.
//   lxa-kvc INPUT.bmp [--out-dir DIR]    writes kvc_B.c, kvc_B.kvc and kvc_B.bmp
//   lxa-kvc --decode FILE.kvc OUT.bmp     turns a .kvc file back into a 24-bit bitmap
// Messages go to standard error; the exit status is 0 only when every file was written.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QImage>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

#include "language/language.h"
#include "lxa_version.h"
#include "picture/kvc_files.h"
#include "picture/kvc_stream.h"
#include "picture/picture_conversion.h"

namespace {

// Every message, including usage errors and failures, goes to standard error in the local 8-bit
// encoding with one newline appended; only the help and version texts go to standard output.
void PrintLine(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fprintf(stderr, "%s\n", bytes.constData());
}

// The conversion's lines on standard error; quiet leaves out all but the failures.
class StderrHost : public lxa::ConversionHost {
 public:
  // quiet only silences AddTerminalLine; AddFailureLine and ReportToolkitError print in every
  // case, so a quiet run still shows why it failed.
  explicit StderrHost(bool quiet) : quiet_(quiet) {}
  void AddTerminalLine(const QString& text) override {
    if (!quiet_) PrintLine(text);
  }
  void AddFailureLine(const QString& text) override { PrintLine(text); }
  // The window-only calls do nothing here, although ConvertPicture still makes them in its usual
  // order.
  void RepaintTerminal() override {}
  void SetProgressRange(int, int) override {}
  void SetProgress(int) override {}
  void ShowPicture(const QImage&) override {}
  void ReportToolkitError(const QString& message) override {
    PrintLine(QCoreApplication::translate("lxa::Kvc", "Fehler: %1").arg(message));
  }

 private:
  const bool quiet_;
};

QString UsageText() {
  return QCoreApplication::translate(
      "lxa::Kvc",
      "Aufruf: lxa-kvc [-q] BILD.bmp [--out-dir VERZEICHNIS]\n"
      "        lxa-kvc [-q] --decode DATEI.kvc AUSGABE.bmp\n"
      "\n"
      "Wandelt eine Bitmap in den komprimierten Bildstrom der LXA-Monitore (kvc), wie die\n"
      "Bildwandlung des Service Tools: kvc_<Name>.c (C-Quelltext für die Firmware),\n"
      "kvc_<Name>.kvc (binär) und die Vorschau kvc_<Name>.bmp, neben der Bitmap oder in\n"
      "VERZEICHNIS. --decode macht aus einer .kvc-Datei wieder eine 24-Bit-Bitmap.\n"
      "\n"
      "  --out-dir VERZEICHNIS   die drei Dateien dorthin statt neben die Bitmap\n"
      "  --decode                eine .kvc-Datei in eine Bitmap zurückwandeln\n"
      "  -q, --quiet             nur Fehler ausgeben, keine Fortschrittszeilen\n"
      "  --lang SPRACHE          Sprache der Ausgaben: de oder en\n"
      "  -h, --help              diese Hilfe\n"
      "  -V, --version           die Version\n"
      "\n"
      "Exit-Status: 0 wenn jede Datei geschrieben wurde, 1 bei einem Fehler, 2 bei falschem "
      "Aufruf.\n");
}

// The reason comes first, followed by a blank line and the full usage text; the 2 is main's exit
// status for a wrong call.
int Usage(const QString& why) {
  PrintLine(QStringLiteral("lxa-kvc: ") + why + QStringLiteral("\n"));
  PrintLine(UsageText());
  return 2;
}

// The marker is shown as two zero-padded hex digits, so marker 7 reads "0x07". Ok yields an empty
// string, but Decode calls this only for a failed status.
QString DecodeFailure(const lxa::KvcDecodeResult& result) {
  switch (result.status) {
    case lxa::KvcDecodeStatus::UnknownMarker:
      return QCoreApplication::translate("lxa::Kvc", "Fehler: unbekannte Kennung 0x%1 an Stelle %2")
          .arg(result.marker, 2, 16, QLatin1Char('0'))
          .arg(result.position);
    case lxa::KvcDecodeStatus::LineBeforeHeader:
      return QCoreApplication::translate("lxa::Kvc",
                                         "Fehler: Bildzeile vor dem Kopfsatz an Stelle %1")
          .arg(result.position);
    case lxa::KvcDecodeStatus::Truncated:
      return QCoreApplication::translate("lxa::Kvc", "Fehler: Datensatz abgeschnitten an Stelle %1")
          .arg(result.position);
    case lxa::KvcDecodeStatus::Ok:
      break;
  }
  return {};
}

// The steps run in order: read the file, check the header and its magic, bound the size, allocate,
// paint, save. Any failed step prints one line and returns 1 before later steps run.
int Decode(const QString& input, const QString& output, bool quiet) {
  QString error;
  const std::optional<QByteArray> bytes = lxa::ReadKvcBinary(input, &error);
  if (!bytes) {
    PrintLine(error);
    return 1;
  }
  const std::span<const std::uint8_t> stream(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                                             static_cast<std::size_t>(bytes->size()));
  const std::optional<lxa::KvcHeader> header = lxa::ReadKvcHeader(stream);
  if (!header || !header->magicOk) {
    PrintLine(QCoreApplication::translate("lxa::Kvc", "Fehler: keine KVC-Datei: %1").arg(input));
    return 1;
  }
  // The same bound the bitmap reader applies (256 MB of 32-bit pixels).
  constexpr qint64 kMaxPixels = qint64{256} * 1024 * 1024 / 4;
  // The product is taken in 64 bits because 65535 × 65535 overflows int. kMaxPixels is 67,108,864,
  // so 8192 × 8192 passes and 8193 × 8192 is refused.
  if (qint64{header->width} * header->height > kMaxPixels) {
    PrintLine(QCoreApplication::translate("lxa::Kvc", "Fehler: Bild zu groß: %1 x %2")
                  .arg(header->width)
                  .arg(header->height));
    return 1;
  }
  QImage surface(header->width, header->height, QImage::Format_RGB32);
  // A zero width or height gives a null image by itself, so a null surface counts as missing
  // memory only when both sides are positive.
  if (header->width > 0 && header->height > 0 && surface.isNull()) {
    PrintLine(QCoreApplication::translate("lxa::Kvc", "Fehler: zu wenig Speicher"));
    return 1;
  }
  // Pixels that no record paints stay black, as in the preview that ConvertPicture decodes.
  surface.fill(Qt::black);
  // A bad record returns 1 before anything is saved, so the partly painted surface is never
  // written.
  const lxa::KvcDecodeResult result = lxa::DecodeKvcStream(stream, surface);
  if (result.status != lxa::KvcDecodeStatus::Ok) {
    PrintLine(DecodeFailure(result));
    return 1;
  }
  if (!quiet) PrintLine(QCoreApplication::translate("lxa::Kvc", "Erzeuge: %1").arg(output));
  // QSaveFile writes to a temporary file and replaces the output only on commit. A failed save
  // therefore leaves any existing file as it was.
  QSaveFile file(output);
  // A surface that is null here comes from a zero-sized header. It has nothing to save and is
  // reported as a write failure.
  if (surface.isNull() || !file.open(QIODevice::WriteOnly) || !surface.save(&file, "BMP") ||
      !file.commit()) {
    PrintLine(
        QCoreApplication::translate("lxa::Kvc", "Fehler: Datei konnte nicht geschrieben werden: %1")
            .arg(output));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The language is installed before the options are parsed, so usage errors are already
  // translated; it is chosen from the raw argc/argv.
  lxa::InstallLanguage(app, lxa::ChooseLanguage(argc, argv));
  QCommandLineParser parser;
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("V"), QStringLiteral("version")});
  const QCommandLineOption quiet(QStringList{QStringLiteral("q"), QStringLiteral("quiet")});
  const QCommandLineOption decode(QStringLiteral("decode"));
  const QCommandLineOption outDir(QStringLiteral("out-dir"), QString(), QStringLiteral("DIR"));
  const QCommandLineOption lang(QStringLiteral("lang"), QString(), QStringLiteral("LANG"));
  parser.addOptions({help, version, quiet, decode, outDir, lang});
  const bool parsed = parser.parse(QCoreApplication::arguments());

  // Help and version are tested before the parse result, so either one exits 0 with no further
  // checks.
  if (parser.isSet(help)) {
    std::fputs(UsageText().toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("lxa-kvc %s\n", LXA_VERSION);
    return 0;
  }
  if (!parsed) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
      return Usage(
          QCoreApplication::translate("lxa::Kvc", "unbekannte Option %1")
              .arg((unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) +
                   unknown.first()));
    }
    // The one other way to fail: an option at the end without its value.
    return Usage(
        QCoreApplication::arguments().constLast() == QStringLiteral("--lang")
            ? QCoreApplication::translate("lxa::Kvc", "--lang braucht eine SPRACHE")
            : QCoreApplication::translate("lxa::Kvc", "--out-dir braucht ein VERZEICHNIS"));
  }
  // Every --lang value is checked, even after the language was installed, and an unknown one is a
  // usage error with status 2.
  for (const QString& value : parser.values(lang)) {
    if (!lxa::LanguageNamed(value)) return Usage(lxa::LanguageOptionError(value));
  }
  const QStringList files = parser.positionalArguments();
  if (parser.isSet(decode)) {
    // --decode takes its input and output as the two positional arguments, so an output directory
    // has no meaning there.
    if (parser.isSet(outDir))
      return Usage(QCoreApplication::translate("lxa::Kvc", "--decode nimmt kein --out-dir"));
    if (files.size() != 2)
      return Usage(
          QCoreApplication::translate("lxa::Kvc", "--decode braucht DATEI.kvc und AUSGABE.bmp"));
    return Decode(files[0], files[1], parser.isSet(quiet));
  }
  const QStringList dirs = parser.values(outDir);
  // A repeated --out-dir is refused rather than letting one value win. An empty value such as
  // "--out-dir=" is refused too, because ConvertPicture reads an empty directory as "beside the
  // source".
  if (dirs.size() > 1)
    return Usage(QCoreApplication::translate("lxa::Kvc", "--out-dir ist mehrfach angegeben"));
  if (!dirs.isEmpty() && dirs.first().isEmpty()) {
    return Usage(QCoreApplication::translate("lxa::Kvc", "--out-dir braucht ein VERZEICHNIS"));
  }
  // An empty positional argument counts as a missing bitmap name only for the message: one empty
  // file gives "genau ein BILD.bmp erwartet".
  if (files.size() != 1 || files.first().isEmpty()) {
    return Usage(files.isEmpty()
                     ? QCoreApplication::translate("lxa::Kvc", "BILD.bmp fehlt")
                     : QCoreApplication::translate("lxa::Kvc", "genau ein BILD.bmp erwartet"));
  }

  StderrHost host(parser.isSet(quiet));
  // dirs.value(0) is an empty string when --out-dir was not given, which places the three files
  // beside the bitmap. The status is 1 if any of the three was not written.
  return lxa::ConvertPicture(files.first(), host, dirs.value(0)) ? 0 : 1;
}
