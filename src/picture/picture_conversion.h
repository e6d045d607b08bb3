#pragma once
// The picture conversion command: a bitmap file becomes a kvc stream, written as kvc_B.c,
// kvc_B.kvc and a preview kvc_B.bmp decoded from the stream (B the source's base name).
// It talks to the window (or to a command-line driver) only through ConversionHost.
#include <QImage>
#include <QString>

namespace lxa {

class ConversionHost {
 public:
  virtual ~ConversionHost() = default;
  // Adds text as a new line of the terminal window (AddTerminalLine).
  virtual void AddTerminalLine(const QString& text) = 0;
  // Adds a line that reports a failure; the window shows it like any other line, a command-line
  // driver keeps it even when it leaves out the progress lines.
  virtual void AddFailureLine(const QString& text) { AddTerminalLine(text); }
  // Redraws the terminal window at once.
  virtual void RepaintTerminal() = 0;
  virtual void SetProgressRange(int minimum, int maximum) = 0;
  // Moves the progress bar and redraws it at once.
  virtual void SetProgress(int position) = 0;
  // Shows the picture in the picture control (Image1) and redraws it at once.
  virtual void ShowPicture(const QImage& picture) = 0;
  // A failure of the toolkit itself (a bitmap that cannot be loaded): the window shows it in the
  // standard error box.
  virtual void ReportToolkitError(const QString& message) = 0;
};

struct PicturePathParts {
  QString directory;  // without a trailing separator; empty when the path names no directory
  QString baseName;   // file name without directory and last extension ("a.b.bmp" gives "a.b")
};

PicturePathParts SplitPicturePath(const QString& path);

struct PictureOutputPaths {
  QString cSource;  // kvc_B.c
  QString binary;   // kvc_B.kvc
  QString preview;  // kvc_B.bmp
};

// The three output paths for a source, in outputDirectory or, when it is empty, beside the source.
PictureOutputPaths OutputPathsFor(const QString& sourcePath, const QString& outputDirectory = {});

// Converts the bitmap at sourcePath and writes the three files. Returns true only when all three
// were written. Runs in the calling thread from start to end.
bool ConvertPicture(const QString& sourcePath, ConversionHost& host,
                    const QString& outputDirectory = {});

}  // namespace lxa
