// The emulator's command line: every fault spelling the tests use is read as meant; a misspelt
// fault, option, mode or file kind is refused with the usage text and exit status 2 before any
// pseudo-terminal is made; --help and --version answer on standard output.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "lxa_version.h"
#include "sim.h"
#include "support/test_support.h"

namespace lxa {
namespace {

using sim::FaultKind;

// Each spelling goes through sim::ParseFault on its own, and the kind, value and count it yields
// are checked. A spelling without =value gets a default: 0xFC for error and 500 for xoff, and 0
// for the kinds that take no value.
TEST(FaultSpelling, EveryKindIsReadWithItsValueAndCount) {
  const struct {
    const char* text;
    FaultKind kind;
    long value;
    // The N after @. It is 0 where the spelling has no @N (chatter, gosilent, split), which cannot
    // be told apart from an explicit @0 by this field alone.
    long at;
  } cases[] = {
      {"silence@1", FaultKind::Silence, 0, 1},
      {"hangup@8", FaultKind::HangUp, 0, 8},
      {"garbage@4", FaultKind::Garbage, 0, 4},
      {"error=0xFA@2", FaultKind::Error, 0xFA, 2},
      {"error=0xFE@0", FaultKind::Error, 0xFE, 0},
      {"error@3", FaultKind::Error, 0xFC, 3},
      {"errbyte=0xF3@2", FaultKind::ErrByte, 0xF3, 2},
      {"noack@2", FaultKind::NoAck, 0, 2},
      {"xoff=8000@3", FaultKind::Xoff, 8000, 3},
      {"xoff@1", FaultKind::Xoff, 500, 1},
      {"lateerror=0xF9@20", FaultKind::LateError, 0xF9, 20},
      {"resend@1", FaultKind::Resend, 0, 1},
      {"rc=9@3", FaultKind::ReturnCode, 9, 3},
      {"comparefail@2", FaultKind::CompareFail, 0, 2},
      {"chatter", FaultKind::Chatter, 0, 0},
      {"twice@4", FaultKind::AnswerTwice, 0, 4},
      {"twice=5@6", FaultKind::AnswerTwice, 5, 6},
      {"gosilent", FaultKind::GoSilent, 0, 0},
      {"split", FaultKind::Split, 0, 0},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto fault = sim::ParseFault(c.text, error);
    // ASSERT rather than EXPECT, because the lines below dereference fault. A spelling that fails
    // to parse ends the test here, with the parser's message.
    ASSERT_TRUE(fault) << c.text << ": " << error;
    EXPECT_EQ(fault->kind, c.kind) << c.text;
    EXPECT_EQ(fault->value, c.value) << c.text;
    EXPECT_EQ(fault->at, c.at) << c.text;
  }
}

// exitCode stays -1, and out and err stay empty, when the emulator crashed or did not finish
// within ten seconds.
struct Outcome {
  int exitCode = -1;
  QByteArray out, err;
};

// lang, when given, is the locale the emulator runs in (LANG, nothing outranking it).
Outcome RunEmulator(const QStringList& arguments, const QString& lang = {}) {
  QProcess process;
  // With no lang the child inherits the test's environment. Otherwise LC_ALL, LC_MESSAGES and
  // LANGUAGE are removed, since each would outrank LANG and hide the locale under test.
  if (!lang.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) env.remove(name);
    env.insert(QStringLiteral("LANG"), lang);
    process.setProcessEnvironment(env);
  }
  process.start(test::BinDir() + QStringLiteral("/lxa-monitor-sim"), arguments);
  Outcome run;
  // On a timeout the child is killed and then waited for, so no running process is left behind
  // when process goes out of scope. The partly filled run is returned with its -1.
  if (!process.waitForFinished(10000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  // A crash reports -1 instead of exitCode(), so a crashed run can never pass as status 0 or 2.
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

// Every case also checks that standard output stays empty and that no link file appears. That
// shows the mistake was refused before the pseudo-terminal was made and linked.
TEST(CommandLine, MistakesAreRefusedWithTheUsageAndStatus2) {
  QTemporaryDir dir;
  const QString link = dir.filePath(QStringLiteral("monitor"));
  const struct {
    QStringList arguments;
    const char* says;
  } cases[] = {
      {{"--fault", "sillence@1"}, "unknown fault 'sillence'"},
      {{"--fault", "error=0xFB"}, "needs its @N"},
      {{"--fault", "error=0x1FF@1"}, "from 0 to 255"},
      {{"--fault", "error=FB@1"}, "from 0 to 255"},
      {{"--fault", "noack=3@1"}, "takes no value"},
      {{"--mode", "isp", "--fault", "rc@3"}, "needs a value"},
      {{"--mode", "isp", "--fault", "chatter@2"}, "takes no @N"},
      {{"--mode", "isp", "--fault", "resend@0"}, "@N must be a number from 1"},
      {{"--fault", "hangup@x"}, "@N must be a number"},
      {{"--mode", "isp", "--fault", "noack@1"}, "does nothing in --mode isp"},
      {{"--fault", "resend@1"}, "does nothing in --mode monitor"},
      {{"--fault", "comparefail@1"}, "does nothing in --mode monitor"},
      {{"--files", "txt"}, "--files takes text or binary"},
      {{"--mode", "isp", "--files", "text"}, "--files is for --mode monitor only"},
      {{"--mode", "monitr"}, "unknown mode: monitr"},
      {{"--mode", "demo", "--files", "binary"}, "--files is for --mode monitor only"},
      {{"--mode", "demo", "--fault", "chatter"}, "does nothing in --mode demo"},
      {{"--baud", "fast"}, "--baud needs a rate"},
      {{"--baud", "-9600"}, "--baud needs a rate"},
      {{"--bogus"}, "unknown option: --bogus"},
      {{"--fault"}, "--fault needs a value"},
      {{"--mode", "isp", "stray"}, "unexpected argument: stray"},
      {{"--l", "x"}, "unknown option: --l"},  // ambiguous: --link or --log
  };
  for (const auto& c : cases) {
    // --link comes first and is always valid, so the only mistake in each run is the case's own.
    // Without it every run would fail on "--link is required" instead.
    const QStringList arguments = QStringList{QStringLiteral("--link"), link} + c.arguments;
    const Outcome run = RunEmulator(arguments);
    const QString what = arguments.join(QLatin1Char(' '));
    EXPECT_EQ(run.exitCode, 2) << what.toStdString();
    EXPECT_TRUE(run.err.contains(c.says)) << what.toStdString() << "\n" << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("usage: lxa-monitor-sim")) << what.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << what.toStdString();
    EXPECT_FALSE(QFileInfo::exists(link)) << what.toStdString();
  }
  // A valid mode alone is still refused, because --link is the one argument the emulator cannot do
  // without.
  const Outcome noLink = RunEmulator({QStringLiteral("--mode"), QStringLiteral("isp")});
  EXPECT_EQ(noLink.exitCode, 2);
  EXPECT_TRUE(noLink.err.contains("--link is required"));
}

TEST(CommandLine, HelpFitsOneScreenAndVersionIsTheProjects) {
  const Outcome help = RunEmulator({QStringLiteral("--help")});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.err.isEmpty());
  EXPECT_TRUE(help.out.startsWith("usage: lxa-monitor-sim --link PATH"));
  for (const char* option : {"--mode demo", "--files", "--baud", "--log", "--capture",
                             "--image-out", "--stream", "--fault", "comparefail@N", "--version"}) {
    EXPECT_TRUE(help.out.contains(option)) << option;
  }
  // If the help ends in a newline, split gives an empty last element, which also counts toward the
  // 27.
  const QList<QByteArray> lines = help.out.split('\n');
  EXPECT_LE(lines.size(), 27);
  // size() counts bytes, so a character beyond ASCII would count by its UTF-8 length against the
  // 80.
  for (const QByteArray& line : lines) EXPECT_LE(line.size(), 80) << line.toStdString();
  const Outcome shortHelp = RunEmulator({QStringLiteral("-h")});
  EXPECT_EQ(shortHelp.exitCode, 0);
  // -h must give the very same bytes as --help, not merely similar text.
  EXPECT_EQ(shortHelp.out, help.out);
  // The emulator is a developer's tool and speaks English whatever the locale says.
  EXPECT_EQ(RunEmulator({QStringLiteral("--help")}, QStringLiteral("de_DE.UTF-8")).out, help.out);

  for (const char* option : {"--version", "-V"}) {
    const Outcome version = RunEmulator({QString::fromLatin1(option)});
    EXPECT_EQ(version.exitCode, 0) << option;
    // LXA_VERSION is pasted into the literal at compile time. The emulator must therefore print
    // exactly the version this test was built with, followed by one newline.
    EXPECT_EQ(version.out, QByteArray("lxa-monitor-sim " LXA_VERSION "\n")) << option;
  }
}

// A file the emulator cannot use is no mistake on the command line: it is named with its reason,
// without the usage text, and the status is 1. No link is left behind.
TEST(CommandLine, FilesItCannotUseEndWithStatus1AndNoUsage) {
  QTemporaryDir dir;
  const QString link = dir.filePath(QStringLiteral("monitor"));
  // The folder does not exist, so opening the file fails with ENOENT. That is why every message
  // below names "No such file or directory".
  const QString missing = dir.filePath(QStringLiteral("no-such-folder/file"));
  const struct {
    const char* option;
    const char* says;
  } cases[] = {
      {"--log", "cannot open log "},
      {"--capture", "cannot open capture "},
      {"--stream", "cannot open stream "},
  };
  for (const auto& c : cases) {
    const Outcome run =
        RunEmulator({QStringLiteral("--link"), link, QString::fromLatin1(c.option), missing});
    EXPECT_EQ(run.exitCode, 1) << c.option;
    // The message begins with the program's name, then the option's own wording, then the path, in
    // that order.
    EXPECT_TRUE(run.err.startsWith(QByteArray("lxa-monitor-sim: ") + c.says + missing.toUtf8()))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("No such file or directory")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("usage:")) << c.option;
    EXPECT_FALSE(QFileInfo::exists(link)) << c.option;
  }

  // An image that cannot be written at the end fails the run, after serving as ever. SIGTERM as
  // soon as the device is named ends it in order: the image is tried and the link removed.
  QProcess process;
  // --image-out is only written at the end, so a path that cannot be written does not stop the
  // emulator from starting and serving.
  process.start(test::BinDir() + QStringLiteral("/lxa-monitor-sim"),
                {QStringLiteral("--link"), link, QStringLiteral("--image-out"), missing});
  // The first output is the pseudo-terminal's device name, printed once it exists. Waiting for it
  // ensures the SIGTERM below reaches a running emulator.
  ASSERT_TRUE(process.waitForReadyRead(10000));
  EXPECT_TRUE(process.readAllStandardOutput().startsWith("/dev/pts/"));
  // terminate() sends SIGTERM. The emulator then tries the image, fails, ends with status 1 and
  // removes its link.
  process.terminate();
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_EQ(process.exitCode(), 1);
  EXPECT_TRUE(process.readAllStandardError().contains("cannot write image " + missing.toUtf8()));
  EXPECT_FALSE(QFileInfo::exists(link));
}

}  // namespace
}  // namespace lxa
