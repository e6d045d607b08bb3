// Debian's lpc21isp, an independent host, flashes through the emulator's boot loader and verifies
// every sector with the compare command: it leaves out the first 64 bytes, which the boot loader
// maps over with its own vectors, and gives up on a compare error without starting the program.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include "support/test_support.h"

namespace lxa {
namespace {

struct Flash {
  int exitCode = -1;
  QString log;
};

Flash FlashWithVerify(const QStringList& emulatorFaults) {
  QStringList arguments{QStringLiteral("--mode"), QStringLiteral("isp")};
  for (const QString& f : emulatorFaults) arguments << QStringLiteral("--fault") << f;
  test::EmulatorProcess sim(arguments);
  Flash out;
  if (!sim.started()) return out;
  const QString hex = sim.dir() + QStringLiteral("/f.hex");
  QProcess srec;
  srec.start(QStringLiteral("srec_cat"),
             {QStringLiteral("-generate"), QStringLiteral("0"), QStringLiteral("10000"),
              QStringLiteral("-repeat-string"), QStringLiteral("LXA demo firmware, "),
              QStringLiteral("-o"), hex, QStringLiteral("-intel"), QStringLiteral("-obs=16")});
  if (!srec.waitForFinished(30000) || srec.exitCode() != 0) return out;
  QProcess lpc21isp;
  lpc21isp.setProcessChannelMode(QProcess::MergedChannels);
  lpc21isp.start(QStringLiteral("lpc21isp"),
                 {QStringLiteral("-verify"), QStringLiteral("-debug2"), hex, sim.link(),
                  QStringLiteral("115200"), QStringLiteral("12000")});
  if (!lpc21isp.waitForFinished(60000)) lpc21isp.kill();
  out.exitCode = lpc21isp.exitCode();
  sim.Stop();
  out.log = sim.Log();
  return out;
}

TEST(Lpc21ispVerify, EverySectorComparesEqualFromByte64On) {
  const Flash flash = FlashWithVerify({});
  EXPECT_EQ(flash.exitCode, 0) << flash.log.toStdString();
  // Sectors 1 and 2 whole, then sector 0 from 0x40 on.
  EXPECT_EQ(flash.log.count(QRegularExpression(QStringLiteral("isp: compare .*: equal"))), 3);
  EXPECT_TRUE(flash.log.contains(QStringLiteral("isp: compare 0x00000040 with ")));
  EXPECT_FALSE(flash.log.contains(QStringLiteral("difference")));
  EXPECT_TRUE(flash.log.contains(QStringLiteral("user program started, vector checksum valid")));
}

TEST(Lpc21ispVerify, ACompareErrorStopsItBeforeTheProgramIsStarted) {
  const Flash flash = FlashWithVerify({QStringLiteral("comparefail@2")});
  EXPECT_NE(flash.exitCode, 0);
  EXPECT_TRUE(flash.log.contains(QStringLiteral("fault: compare 2 finds a difference")));
  EXPECT_FALSE(flash.log.contains(QStringLiteral("rx: G "))) << flash.log.toStdString();
}

}  // namespace
}  // namespace lxa
