#pragma once
// What the port field names: a COM number, a device name or a path; opening the port it names;
// and the line settings' text.
#include <QString>

#include "serial/serial_port.h"

namespace lxa {

// The decimal number at the start of the port field: blanks skipped, optional sign, digits.
// 0 when the text holds no number.
int ReadPortNumber(const QString& fieldText);
// The device the port field names: a path starting with '/' as it stands, a bare device name
// ("ttyUSB0", "serial/by-id/...") below /dev/, otherwise COMn as /dev/ttyS<n-1>, where the text is
// the number n or "COMn", and a network port ("rfc2217://HOST:PORT", "socket://HOST:PORT") with its
// scheme in small letters. Empty when it names nothing.
QString DevicePath(const QString& fieldText);

// Opens the device the port field names (see SerialPort::Open). Without closeFirst the port is
// closed first whatever it holds.
bool OpenPort(SerialPort& port, const QString& portFieldText, const LineSettings& settings,
              bool closeFirst);

// The settings as the box shows them: "115200,8,E,1" and so on.
QString LineSettingsText(const LineSettings& settings);

}  // namespace lxa
