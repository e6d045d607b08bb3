/*
 * Turns the text of the port field into a device name and opens it: DevicePath tries, in order, an
 * absolute path, a network port, COMn, a bare device name and a plain number, and OpenPort hands
 * the result to SerialPort::Open, which fails with NoDevice on an empty name.
 */
#include "serial/port_field.h"

#include "serial/network_address.h"
#include "serial/text_codec.h"

namespace lxa {

int ReadPortNumber(const QString& fieldText) {
  const QByteArray text = NarrowText(fieldText);
  qsizetype i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    // Clamping after each digit keeps value in range, so "99999999999" reads as 2147483647 and
    // "-99999999999" as -2147483647.
    if (value > 0x7fffffff) value = 0x7fffffff;  // saturate instead of overflowing
  }
  return static_cast<int>(negative ? -value : value);
}

QString DevicePath(const QString& fieldText) {
  const QString text = fieldText.trimmed();
  if (text.isEmpty()) return {};
  if (text.startsWith(QLatin1Char('/'))) return text;
  // A network port as it stands: the port says what is wrong with a malformed one.
  if (IsNetworkPortText(text)) return NetworkPortName(text);
  // "COM7" is COM7 as the number 7 is.
  if (text.size() > 3 && text.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive)) {
    bool number = false;
    const int n = text.mid(3).toInt(&number);
    // A digit right after COM is required, so "COM+7" falls through to the device-name case as
    // "/dev/COM+7"; "COM7" gives /dev/ttyS6 and "COM0" names nothing.
    if (number && text[3].isDigit())
      return n < 1 ? QString() : QStringLiteral("/dev/ttyS%1").arg(n - 1);
  }
  if (text[0].isLetter()) {
    // A name holding ".." is refused, so that "x/../../etc" cannot lead out of /dev/.
    if (text.contains(QStringLiteral(".."))) return {};
    return QStringLiteral("/dev/") + text;
  }
  // Text starting with neither '/' nor a letter is read as a number: "3" gives /dev/ttyS2, while
  // text without digits reads as 0 and names nothing.
  const int n = ReadPortNumber(text);
  if (n < 1) return {};
  return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

bool OpenPort(SerialPort& port, const QString& portFieldText, const LineSettings& settings,
              bool closeFirst) {
  // With closeFirst false the port is closed here, so Open always opens afresh; with it true, Open
  // may keep a port already open on the same device.
  if (!closeFirst) port.Close();
  return port.Open(DevicePath(portFieldText), settings) == PortResult::Ok;
}

QString LineSettingsText(const LineSettings& s) {
  return QStringLiteral("%1,%2,%3,%4")
      .arg(s.baud)
      .arg(s.dataBits)
      .arg(QLatin1Char(s.parity))
      .arg(s.stopBits);
}

}  // namespace lxa
