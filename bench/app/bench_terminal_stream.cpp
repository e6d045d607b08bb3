// The monitor streams 1 MB of text lines at an emulated 460800 baud while the window polls:
// the longest stall of the window's event loop, the CPU time the tool used, and a byte-for-byte
// check that every byte reached the terminal.
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "main_window.h"
#include "settings.h"

namespace {
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;

  // 1 MB of lines without blanks (the terminal puts one before every piece it shows).
  QByteArray text;
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int line = 0; text.size() < 1'000'000; ++line) {
    QByteArray l = "L" + QByteArray::number(line).rightJustified(7, '0') + ":";
    for (int i = 0; i < 88; ++i) l += kChars[(line * 7 + i) % 62];
    text += l + "\r\n";
  }
  text.truncate(1'000'000 - 2);
  if (text.endsWith('\r')) text[text.size() - 1] = 'x';  // no lone CR: the last line ends as all do
  text += "\r\n";
  const QString streamFile = dir.filePath(QStringLiteral("stream.txt"));
  QFile f(streamFile);
  f.open(QIODevice::WriteOnly);
  f.write(text);
  f.close();

  const QString link = dir.filePath(QStringLiteral("monitor"));
  QProcess sim;
  sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/lxa-monitor-sim"),
            {QStringLiteral("--link"), link, QStringLiteral("--baud"), QStringLiteral("460800"),
             QStringLiteral("--stream"), streamFile});
  sim.waitForReadyRead(5000);

  const QString settings = dir.filePath(QStringLiteral("config/VRN1.0.json"));
  QDir().mkpath(dir.filePath(QStringLiteral("config")));
  const QString com = lxa::SettingPath(lxa::kComNo), entry = lxa::SettingPath(lxa::kComSetting);
  QFile s(settings);
  s.open(QIODevice::WriteOnly);
  s.write(QJsonDocument(QJsonObject{{com, QJsonObject{{com, link}}}, {entry, QJsonObject{{entry, 1}}}}).toJson());
  s.close();

  const double cpu0 = CpuSeconds();
  QElapsedTimer wall;
  wall.start();
  lxa::TForm7 form(settings);
  form.show();
  form.SetTerminalText(QString());

  // The event loop's heartbeat: the longest gap between two 5 ms ticks is its longest stall.
  QElapsedTimer beat;
  beat.start();
  qint64 longest = 0;
  QTimer heart;
  QObject::connect(&heart, &QTimer::timeout, [&] {
    longest = std::max(longest, beat.restart());
  });
  heart.start(5);

  // Watch the terminal from the event loop itself; the stream is over after 1 s without news.
  int lastCount = -1;
  QElapsedTimer quiet;
  quiet.start();
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const int count = form.OutputWindow->document()->characterCount();
    if (count != lastCount) {
      lastCount = count;
      quiet.restart();
    } else if ((count > 100 && quiet.elapsed() > 1000) || wall.elapsed() > 120'000) {
      QApplication::quit();
    }
  });
  watch.start(100);
  QApplication::exec();
  const double seconds = (wall.elapsed() - quiet.elapsed()) / 1000.0;
  const double cpu = CpuSeconds() - cpu0;
  QByteArray shown = form.TerminalText().toLatin1();
  shown.replace(" ", "");
  std::printf("1 MB streamed at 460800 baud in %.1f s (wire time %.1f s): longest event-loop stall %lld ms "
              "(5 ms heartbeat), CPU %.2f s (%.1f %% of the stream time), every byte shown: %s\n",
              seconds, text.size() * 10.0 / 460800, static_cast<long long>(longest - 5), cpu,
              100.0 * cpu / seconds, shown == text ? "yes" : "NO");
  if (shown != text) {
    std::printf("tail shown %s sent %s\n", shown.right(6).toHex(' ').constData(), text.right(6).toHex(' ').constData());
    qsizetype i = 0;
    while (i < shown.size() && i < text.size() && shown[i] == text[i]) ++i;
    std::printf("first difference at byte %lld of %lld shown / %lld sent: shown '%s' sent '%s'\n",
                static_cast<long long>(i), static_cast<long long>(shown.size()), static_cast<long long>(text.size()),
                shown.mid(std::max<qsizetype>(0, i - 20), 40).toStdString().c_str(),
                text.mid(std::max<qsizetype>(0, i - 20), 40).toStdString().c_str());
  }
  sim.terminate();
  sim.waitForFinished();
  return shown == text ? 0 : 1;
}
