// The terminal under load, in the real window (offscreen) fed by the monitor emulator:
//   1. 1 MB without any line end at an emulated 460800 baud (once more with timestamps shown and
//      in the capture: "line-stamps");
//   2. 20 MB of text lines, unpaced (as fast as the pseudo-terminal carries them);
//   3. Load Terminal of a 3 MB file of one line;
//   4. find over 100,000 lines;
//   5. the memory of 100,000 lines of 100 characters: steady, the peak of putting them in, and
//      what Select All plus Copy and Save Terminal add;
//   6. the memory per line of 100,000 received lines of 7 and of 99 characters.
// The first stream runs with a capture to a file, which must equal the stream.
// For the streams: the longest stall of the window's event loop, the latency of keys typed into the
// terminal meanwhile (from the key's event to the end of its handling), the CPU time, the peak
// memory the stream added (against the text the terminal keeps), and whether every byte is
// accounted for: Save Terminal's file must equal the stream, apart from the first blank, the
// typed keys and the lines beyond the scrollback limit.
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <vector>

#include "app/main_window.h"
#include "app/settings.h"
#include "app/terminal_view.h"
#include "serial/text_codec.h"
#include "terminal/terminal.h"

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A field of /proc/self/status in kB (VmRSS, VmHWM).
long StatusKb(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith(field))
      return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toLong();
  }
  return 0;
}

// Lets the peak resident size start again from the present one.
void ResetPeakMemory() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

const char kTyped = '~';  // never in a stream

QByteArray NoLineEnds(qsizetype size) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .:=";
  static const char kControls[] = {'\x01', '\x07', '\x1B', '\x00', '\x7F'};
  QByteArray text;
  text.reserve(size);
  for (qsizetype i = 0; i < size; ++i) {
    text += i % 9973 == 9972 ? kControls[(i / 9973) % 5]
                             : kChars[(i * 7 + i / 61) % (sizeof kChars - 1)];
  }
  return text;
}

QByteArray Lines(qsizetype size) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  QByteArray text;
  text.reserve(size);
  for (int line = 0; text.size() < size; ++line) {
    QByteArray l =
        "L" + QByteArray::number(line).rightJustified(8, '0') + (line % 997 == 0 ? "\x1B[0m" : ":");
    for (int i = 0; i < 88; ++i) l += kChars[(line * 7 + i) % 62];
    text += l + "\r\n";
  }
  return text;
}

// What Save Terminal must write for a stream shown from an empty terminal: one blank before it,
// control bytes as themselves, the newest paragraphs within the scrollback limit.
QByteArray ExpectedFile(const QByteArray& stream) {
  lxa::DisplayMapper mapper;
  const std::vector<lxa::DisplayPiece> pieces =
      lxa::SplitForDisplay(mapper.Map(lxa::MonitorText(" " + stream)), 0);
  QString text;
  std::size_t from = 0;
  if (pieces.size() > static_cast<std::size_t>(lxa::kScrollbackLines)) {
    from = pieces.size() - lxa::kScrollbackLines;
    text =
        lxa::ScrollbackLine() + QStringLiteral("\r\n");  // and the first kept piece starts a line
  }
  for (std::size_t i = from; i < pieces.size(); ++i) {
    if (i > from && !pieces[i].continuesLine) text += QStringLiteral("\r\n");
    text += pieces[i].text;
  }
  return lxa::EncodeTerminalFile(lxa::TerminalLines(text), lxa::TextEncoding::Windows1252);
}

struct Figures {
  double seconds = 0, cpu = 0;
  qint64 longestStall = 0, stallAt = 0, busyAt = 0, worstKey = 0, medianKey = 0;
  double stallCpu = 0, longestBusy = 0;  // ms of the window thread's CPU time
  int keys = 0;
  long baseKb = 0, peakKb = 0;
  qsizetype keptBytes = 0;
  bool accounted = false;
  int captured = -1;  // -1 no capture, 0 the capture differs from the stream, 1 it equals it
};

void WriteSettings(const QString& file, const QString& port, int entry) {
  QDir().mkpath(QFileInfo(file).absolutePath());
  const QString com = lxa::SettingPath(lxa::kComNo), setting = lxa::SettingPath(lxa::kComSetting);
  QFile s(file);
  s.open(QIODevice::WriteOnly);
  s.write(QJsonDocument(QJsonObject{{com, QJsonObject{{com, port}}},
                                    {setting, QJsonObject{{setting, entry}}}})
              .toJson());
}

// Streams the bytes from the emulator into the window while a key is typed every 100 ms.
Figures Stream(const QTemporaryDir& dir, const QByteArray& stream, const QString& baud,
               bool capture = false, bool timestamps = false) {
  const QString streamFile = dir.filePath(QStringLiteral("stream.bin"));
  QFile f(streamFile);
  f.open(QIODevice::WriteOnly);
  f.write(stream);
  f.close();

  const QString link = dir.filePath(QStringLiteral("monitor"));
  QProcess sim;
  QStringList arguments{QStringLiteral("--link"), link, QStringLiteral("--stream"), streamFile};
  if (!baud.isEmpty()) arguments << QStringLiteral("--baud") << baud;
  sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/lxa-monitor-sim"), arguments);
  sim.waitForReadyRead(5000);
  const QString settings = dir.filePath(QStringLiteral("config/VRN1.0.json"));
  WriteSettings(settings, link, 1);

  Figures out;
  lxa::TForm7 form(settings);
  form.show();
  form.SetTerminalText(QString());
  const QString captureFile = dir.filePath(QStringLiteral("capture.bin"));
  if (capture) form.OutputWindow->StartCapture(captureFile, timestamps);
  form.OutputWindow->SetTimestamps(timestamps);
  form.SetTerminalText(QString());
  form.OutputWindow->setFocus();
  QApplication::processEvents();
  out.baseKb = StatusKb("VmRSS:");
  ResetPeakMemory();
  const double cpu0 = CpuSeconds();
  QElapsedTimer wall;
  wall.start();

  // The event loop's heartbeat: the longest gap between two 5 ms ticks is its longest stall.
  QElapsedTimer beat;
  beat.start();
  QTimer heart;
  // The window thread's own CPU time during that gap tells its work from time the machine gave
  // to other processes.
  double lastCpu = ThreadCpuMs();
  QObject::connect(&heart, &QTimer::timeout, [&] {
    const qint64 gap = beat.restart();
    const double cpu = ThreadCpuMs();
    if (gap > out.longestStall) {
      out.longestStall = gap;
      out.stallAt = wall.elapsed();
      out.stallCpu = cpu - lastCpu;
    }
    if (cpu - lastCpu > out.longestBusy) {
      out.longestBusy = cpu - lastCpu;
      out.busyAt = wall.elapsed();
    }
    lastCpu = cpu;
  });
  heart.start(5);

  // A key typed every 100 ms: from its event to the end of its handling (a probe posted right
  // behind it comes once the key has been handled).
  std::vector<qint64> latencies;
  std::deque<qint64> posted;
  struct Probe : QObject {
    std::function<void()> done;
    bool event(QEvent* e) override {
      if (e->type() != QEvent::User) return QObject::event(e);
      done();
      return true;
    }
  } keyDone;
  keyDone.done = [&] {
    latencies.push_back(wall.nsecsElapsed() / 1000 - posted.front());
    posted.pop_front();
  };
  QTimer typist;
  QObject::connect(&typist, &QTimer::timeout, [&] {
    posted.push_back(wall.nsecsElapsed() / 1000);
    QCoreApplication::postEvent(form.OutputWindow,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_AsciiTilde, Qt::NoModifier,
                                              QString(QLatin1Char(kTyped))));
    QCoreApplication::postEvent(&keyDone, new QEvent(QEvent::User));
  });
  typist.start(100);

  // Watch the terminal from the event loop itself; the stream is over after 1 s without news.
  qint64 added = 0, lastAdded = -1;
  QObject::connect(form.OutputWindow->document(), &QTextDocument::contentsChange,
                   [&](int, int, int charsAdded) { added += charsAdded; });
  QElapsedTimer quiet;
  quiet.start();
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // What came from the monitor: the typed keys do not count.
    const qint64 received = added - static_cast<qint64>(latencies.size());
    if (received != lastAdded) {
      lastAdded = received;
      quiet.restart();
    } else if ((received > 100 && quiet.elapsed() > 1000) || wall.elapsed() > 300'000) {
      QApplication::quit();
    }
  });
  watch.start(100);
  QApplication::exec();
  typist.stop();
  heart.stop();
  out.seconds = (wall.elapsed() - quiet.elapsed()) / 1000.0;
  out.cpu = CpuSeconds() - cpu0;
  out.peakKb = StatusKb("VmHWM:");
  std::sort(latencies.begin(), latencies.end());
  out.keys = static_cast<int>(latencies.size());
  if (!latencies.empty()) {
    out.worstKey = latencies.back();
    out.medianKey = latencies[latencies.size() / 2];
  }

  // Save Terminal, without the typed keys and the line that says the capture ended (quitting the
  // event loop closed the window, which ends the capture).
  QString shown = form.TerminalText().remove(QLatin1Char(kTyped));
  if (const qsizetype end = shown.lastIndexOf(QStringLiteral("\r\nMitschnitt nach "));
      capture && end >= 0)
    shown.truncate(end);
  form.SetTerminalText(shown);
  const QString saved = dir.filePath(QStringLiteral("saved.txt"));
  form.chooseSaveFile = [&](const QString&) { return saved; };
  form.Button4Click();
  QFile s(saved);
  s.open(QIODevice::ReadOnly);
  const QByteArray file = s.readAll();
  out.keptBytes = file.size();
  const QByteArray expected = ExpectedFile(stream);
  out.accounted = file == expected;
  if (!out.accounted) {
    qsizetype i = 0;
    while (i < file.size() && i < expected.size() && file[i] == expected[i]) ++i;
    std::printf(
        "  first difference at byte %lld of %lld saved / %lld expected: saved '%s' expected '%s'\n",
        static_cast<long long>(i), static_cast<long long>(file.size()),
        static_cast<long long>(expected.size()),
        file.mid(std::max<qsizetype>(0, i - 20), 40).toHex().constData(),
        expected.mid(std::max<qsizetype>(0, i - 20), 40).toHex().constData());
    // A pause of the stream longer than a poll tick (a busy machine) starts a new burst, which
    // gets its blank: such differences are no lost bytes.
    std::printf("  blanks beyond the expected: %lld, line ends beyond the expected: %lld\n",
                static_cast<long long>(file.count(' ') - expected.count(' ')),
                static_cast<long long>(file.count('\n') - expected.count('\n')));
  }
  if (capture) {
    QFile c(captureFile);
    c.open(QIODevice::ReadOnly);
    QByteArray captured = c.readAll();
    // With timestamps, the stream is what is left when the time in front of each line is taken
    // away.
    if (timestamps)
      captured =
          QString::fromLatin1(captured)
              .remove(QRegularExpression(QStringLiteral("(^|(?<=\\r(?!\\n)|\\n))"
                                                        "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ")))
              .toLatin1();
    out.captured = captured == stream ? 1 : 0;
  }
  sim.terminate();
  sim.waitForFinished();
  return out;
}

void Print(const char* what, const QByteArray& stream, const QString& baud, const Figures& f) {
  std::printf("%s: %.1f MB in %.1f s", what, stream.size() / 1e6, f.seconds);
  if (!baud.isEmpty()) std::printf(" (wire time %.1f s)", stream.size() * 10.0 / baud.toDouble());
  std::printf(
      "\n  longest event-loop stall %lld ms (5 ms heartbeat), %.1f s into the stream, of which the "
      "window thread ran %.1f ms;\n  longest run of the window thread between two beats %.1f ms, "
      "%.1f s into the stream\n",
      static_cast<long long>(f.longestStall - 5), f.stallAt / 1000.0, f.stallCpu, f.longestBusy,
      f.busyAt / 1000.0);
  std::printf("  typed-key latency: median %.1f ms, worst %.1f ms over %d keys\n",
              f.medianKey / 1000.0, f.worstKey / 1000.0, f.keys);
  std::printf("  CPU %.2f s (%.1f %% of the stream time)\n", f.cpu, 100.0 * f.cpu / f.seconds);
  const double added = (f.peakKb - f.baseKb) / 1024.0;
  std::printf(
      "  memory: %.1f MB before, peak %.1f MB, added %.1f MB for %.1f MB of kept text (%.2fx)\n",
      f.baseKb / 1024.0, f.peakKb / 1024.0, added, f.keptBytes / 1048576.0,
      added / (f.keptBytes / 1048576.0));
  std::printf("  every byte accounted for: %s\n", f.accounted ? "yes" : "NO");
  if (f.captured >= 0)
    std::printf("  capture file equals the stream: %s\n", f.captured ? "yes" : "NO");
}

QString HundredCharacterLines(int count) {
  QString text;
  text.reserve(count * 102);
  for (int i = 0; i < count; ++i) {
    QString line = QStringLiteral("L%1:").arg(i, 8, 10, QLatin1Char('0'));
    while (line.size() < 100) line += QLatin1Char('a' + (line.size() * 7 + i) % 26);
    text += line + QStringLiteral("\r\n");
  }
  return text;
}

// Find over 100,000 lines from the end: a match in the middle (round the end) and a miss (the whole
// text).
bool FindFigures() {
  lxa::TerminalView view;
  view.resize(709, 373);
  view.show();
  view.SetText(HundredCharacterLines(99'999));
  QApplication::processEvents();
  auto timed = [&](const QString& needle, bool& found) {
    view.CaretToEnd();
    QElapsedTimer clock;
    clock.start();
    found = view.Find(needle);
    return clock.nsecsElapsed() / 1e6;
  };
  bool first = false, miss = true;
  const double firstMs = timed(QStringLiteral("L00050000:"), first);
  const double missMs = timed(QStringLiteral("no such text"), miss);
  std::printf(
      "Find over 100,000 lines: line 50,000 from the end %.1f ms (found: %s), a miss %.1f ms\n",
      firstMs, first ? "yes" : "NO", missMs);
  return first && !miss;
}

// Memory of 100,000 lines of 100 characters in the terminal.
bool MemoryFigures(const QTemporaryDir& dir) {
  lxa::TerminalView view;
  view.resize(709, 373);
  view.show();
  QApplication::processEvents();
  const QString text = HundredCharacterLines(99'999);
  const double textMb = text.size() / 1048576.0;  // bytes in the 8-bit code page
  const long before = StatusKb("VmRSS:");
  ResetPeakMemory();
  view.SetText(text);
  view.CaretToEnd();
  QApplication::processEvents();
  const long steady = StatusKb("VmRSS:");
  const long fillPeak = StatusKb("VmHWM:");

  ResetPeakMemory();
  view.selectAll();
  view.copy();
  QApplication::processEvents();
  const long copyPeak = StatusKb("VmHWM:");
  const bool copied =
      QApplication::clipboard()->text() == QString(text).replace(QStringLiteral("\r\n"), "\n");
  QApplication::clipboard()->clear();
  QApplication::processEvents();

  const long beforeSave = StatusKb("VmRSS:");
  ResetPeakMemory();
  QFile out(dir.filePath(QStringLiteral("saved.txt")));
  out.open(QIODevice::WriteOnly);
  const bool saved = view.WriteLines(out, lxa::TextEncoding::Windows1252);
  out.close();
  const long savePeak = StatusKb("VmHWM:");
  std::printf(
      "100,000 lines of 100 characters (%.1f MB of text): steady %.1f MB added, peak while "
      "putting them in %.1f MB added\n  Select All plus Copy: peak %.1f MB above steady (%.2fx "
      "the text), copied whole: %s\n  Save Terminal: peak %.1f MB above steady (%.2fx the text), "
      "file %.1f MB\n",
      textMb, (steady - before) / 1024.0, (fillPeak - before) / 1024.0,
      (copyPeak - steady) / 1024.0, (copyPeak - steady) / 1024.0 / textMb, copied ? "yes" : "NO",
      (savePeak - beforeSave) / 1024.0, (savePeak - beforeSave) / 1024.0 / textMb,
      out.size() / 1048576.0);
  return copied && saved;
}

// The terminal's cost per line: 100,000 lines of chars characters each, received in bursts of
// 1,000 lines as the poll shows them, in the window's terminal, against the resident size before.
bool PerLineFigures(int chars) {
  QTemporaryDir dir;
  const QString settings = dir.filePath(QStringLiteral("config/VRN1.0.json"));
  WriteSettings(settings, dir.filePath(QStringLiteral("no-port")), 0);
  lxa::TForm7 form(settings);
  form.show();
  lxa::TerminalView& view = *form.OutputWindow;
  view.SetText(QString());
  view.CaretToEnd();
  QApplication::processEvents();
  constexpr int kLines = 100'000;
  const long before = StatusKb("VmRSS:");
  for (int burst = 0; burst < kLines / 1000; ++burst) {
    QString text = QStringLiteral(" ");
    for (int i = 0; i < 1000; ++i) {
      QString line = QString::number(burst * 1000 + i);
      while (line.size() < chars) line += QLatin1Char('a' + (line.size() + i) % 26);
      text += line.left(chars) + QStringLiteral("\r\n");
    }
    view.ShowReceived(text);
    QApplication::processEvents();
  }
  const long after = StatusKb("VmRSS:");
  const int blocks = view.document()->blockCount();
  std::printf("%d received lines of %d characters: %.0f bytes a line (%d paragraphs)\n", kLines,
              chars, (after - before) * 1024.0 / kLines, blocks);
  return blocks >= kLines;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Optionally one of them: "line" (1 MB without a line end), "lines" (20 MB), "load", "find",
  // "memory", "perline".
  const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  auto wanted = [&](const char* name) { return only.isEmpty() || only == QLatin1String(name); };
  bool ok = true;
  if (wanted("line")) {
    QTemporaryDir dir;
    const QByteArray stream = NoLineEnds(1'000'000);
    const Figures f = Stream(dir, stream, QStringLiteral("460800"), true);
    Print("1 MB without a line end at 460800 baud, captured to a file", stream,
          QStringLiteral("460800"), f);
    ok = ok && f.accounted && f.captured == 1;
  }
  if (wanted("line-stamps")) {
    QTemporaryDir dir;
    const QByteArray stream = NoLineEnds(1'000'000);
    const Figures f = Stream(dir, stream, QStringLiteral("460800"), true, true);
    Print("1 MB without a line end at 460800 baud, captured with timestamps, timestamps shown",
          stream, QStringLiteral("460800"), f);
    ok = ok && f.accounted && f.captured == 1;
  }
  if (wanted("lines")) {
    QTemporaryDir dir;
    const QByteArray stream = Lines(20'000'000);
    const Figures f = Stream(dir, stream, QString());
    Print("20 MB of lines, unpaced", stream, QString(), f);
    ok = ok && f.accounted;
  }
  if (wanted("load")) {
    QTemporaryDir dir;
    const QByteArray text = NoLineEnds(3'000'000).replace('\0', '0');
    const QString file = dir.filePath(QStringLiteral("one-line.txt"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    const QString settings = dir.filePath(QStringLiteral("config/VRN1.0.json"));
    WriteSettings(settings, dir.filePath(QStringLiteral("no-port")), 0);
    lxa::TForm7 form(settings);
    form.show();
    QApplication::processEvents();
    form.chooseOpenFile = [&](const QString&) { return file; };
    QElapsedTimer clock;
    clock.start();
    form.Button3Click();
    const qint64 loaded = clock.elapsed();
    form.OutputWindow->viewport()->repaint();
    QApplication::processEvents();
    const qint64 shown = clock.elapsed();
    const bool same = form.TerminalText().toLatin1() == QByteArray(text)
                                                            .replace('\x01', "?")
                                                            .replace('\x07', "?")
                                                            .replace('\x1B', "?")
                                                            .replace('\x7F', "?");
    std::printf(
        "Load Terminal of a 3 MB one-line file: loaded in %lld ms, shown in %lld ms; text kept: "
        "%s\n",
        static_cast<long long>(loaded), static_cast<long long>(shown), same ? "yes" : "NO");
    ok = ok && same;
  }
  if (wanted("find")) ok = FindFigures() && ok;
  if (wanted("memory")) {
    QTemporaryDir dir;
    ok = MemoryFigures(dir) && ok;
  }
  // Each in a process of its own gives the cleaner figure: "perline7", "perline99".
  if (wanted("perline") || only == QLatin1String("perline7")) ok = PerLineFigures(7) && ok;
  if (wanted("perline") || only == QLatin1String("perline99")) ok = PerLineFigures(99) && ok;
  return ok ? 0 : 1;
}
