#include "picture/picture_conversion.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <span>

#include "picture/bmp_data.h"
#include "picture/kvc_files.h"
#include "picture/kvc_stream.h"

namespace lxa {

namespace {

QString TooLarge() {
  return QCoreApplication::translate("lxa::PictureConversion",
                                     "Fehler: Bild zu groß – keine Dateien erzeugt");
}

QString WriteFailed(const QString& path) {
  return QCoreApplication::translate("lxa::PictureConversion",
                                     "Fehler: Datei konnte nicht geschrieben werden: %1")
      .arg(path);
}

QString JoinPath(const QString& directory, const QString& name) {
  if (directory.isEmpty()) return name;
  if (directory.endsWith(QLatin1Char('/'))) return directory + name;
  return directory + QLatin1Char('/') + name;
}

// Every pixel as its 24-bit colour in a 32-bit layout the encoder reads directly. An alpha channel
// is kept as it is (not blended) and ignored by the encoder.
QImage AsRgb32(QImage image) {
  if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32) {
    return image;
  }
  if (image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_ARGB32);
  return image.convertToFormat(QImage::Format_RGB32);
}

bool SavePreview(const QString& path, const QImage& preview) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // An opaque 32-bit image is written as a 24-bit BMP.
  if (!preview.save(&file, "BMP")) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

// What the bitmap reader found wrong, in the window's language (the reader's own texts are
// English).
QString ReadFailure(QImageReader::ImageReaderError error, const QString& path) {
  switch (error) {
    case QImageReader::FileNotFoundError:
      return QCoreApplication::translate("lxa::PictureConversion",
                                         "Die Bilddatei wurde nicht gefunden: %1")
          .arg(path);
    case QImageReader::DeviceError:
      return QCoreApplication::translate("lxa::PictureConversion",
                                         "Die Bilddatei kann nicht gelesen werden: %1")
          .arg(path);
    case QImageReader::UnsupportedFormatError:
      return QCoreApplication::translate("lxa::PictureConversion",
                                         "Die Datei ist keine lesbare Bitmap: %1")
          .arg(path);
    case QImageReader::InvalidDataError:
      return QCoreApplication::translate("lxa::PictureConversion",
                                         "Die Bilddaten sind fehlerhaft: %1")
          .arg(path);
    case QImageReader::UnknownError:
      break;
  }
  return QCoreApplication::translate("lxa::PictureConversion",
                                     "Das Bild kann nicht geladen werden: %1")
      .arg(path);
}

}  // namespace

PicturePathParts SplitPicturePath(const QString& path) {
  const QFileInfo info(path);
  PicturePathParts parts;
  parts.baseName = info.completeBaseName();
  if (path.contains(QLatin1Char('/'))) {
    parts.directory = info.path();
    // Only the root keeps its separator ("/" rather than an empty directory).
    while (parts.directory.size() > 1 && parts.directory.endsWith(QLatin1Char('/'))) {
      parts.directory.chop(1);
    }
  }
  return parts;
}

PictureOutputPaths OutputPathsFor(const QString& sourcePath, const QString& outputDirectory) {
  const PicturePathParts parts = SplitPicturePath(sourcePath);
  const QString directory = outputDirectory.isEmpty() ? parts.directory : outputDirectory;
  const QString stem = QStringLiteral("kvc_") + parts.baseName;
  return {JoinPath(directory, stem + QStringLiteral(".c")),
          JoinPath(directory, stem + QStringLiteral(".kvc")),
          JoinPath(directory, stem + QStringLiteral(".bmp"))};
}

bool ConvertPicture(const QString& sourcePath, ConversionHost& host,
                    const QString& outputDirectory) {
  const PicturePathParts parts = SplitPicturePath(sourcePath);
  const PictureOutputPaths outputs = OutputPathsFor(sourcePath, outputDirectory);

  // A file that ends before its pixel data do is refused like one that cannot be loaded: the
  // reader would hand over a picture whose missing rows hold whatever was in memory.
  if (CheckBmpFile(sourcePath) == BmpData::Truncated) {
    host.ReportToolkitError(
        QCoreApplication::translate("lxa::PictureConversion",
                                    "Die Bilddatei ist unvollständig (ihre Bilddaten enden "
                                    "früher, als ihr Kopf angibt): %1")
            .arg(sourcePath));
    return false;
  }
  QImageReader reader(sourcePath);
  QImage source = reader.read();
  if (source.isNull()) {
    host.ReportToolkitError(ReadFailure(reader.error(), sourcePath));
    return false;
  }
  source = AsRgb32(std::move(source));
  const KvcPicture picture = KvcPictureOf(source);
  const int width = picture.width;
  const int height = picture.height;

  // Refuse what the stream cannot hold before anything is shown or written. Most pictures fit
  // whatever their content; only larger ones need the stream measured first.
  KvcWorkArea& area = SharedKvcWorkArea();
  if (width > kKvcMaxWidth || height > kKvcMaxHeight ||
      (!KvcStreamAlwaysFits(width, height) && !MeasureKvcStream(picture, area))) {
    host.AddFailureLine(TooLarge());
    return false;
  }

  host.ShowPicture(source);
  host.SetProgress(0);
  host.SetProgressRange(0, height - 1);
  host.AddTerminalLine(
      QCoreApplication::translate("lxa::PictureConversion", "Komprimiere %1").arg(parts.baseName));

  const std::optional<std::size_t> length =
      EncodeKvcStream(picture, area, [&host](int line) { host.SetProgress(line); });
  if (!length) {  // not reached: the stream was measured above
    host.AddFailureLine(TooLarge());
    return false;
  }
  const std::span<const std::uint8_t> stream(area.Stream(), *length);

  bool allWritten = true;
  auto announce = [&host](const QString& path) {
    host.AddTerminalLine(
        QCoreApplication::translate("lxa::PictureConversion", "Erzeuge: %1").arg(path));
    host.RepaintTerminal();
  };
  auto written = [&](bool ok, const QString& path) {
    if (!ok) {
      host.AddFailureLine(WriteFailed(path));
      allWritten = false;
    }
    return ok;
  };

  announce(outputs.cSource);
  written(WriteKvcCSource(outputs.cSource, stream), outputs.cSource);

  announce(outputs.binary);
  written(WriteKvcBinary(outputs.binary, stream), outputs.binary);

  announce(outputs.preview);
  QImage preview(width, height, QImage::Format_RGB32);
  preview.fill(Qt::black);
  DecodeKvcStream(stream, preview);
  if (written(SavePreview(outputs.preview, preview), outputs.preview)) {
    host.ShowPicture(preview);
  }
  return allWritten;
}

}  // namespace lxa
