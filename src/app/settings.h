#pragma once
// The settings that survive a restart: port, line-settings entry, firmware and send-file paths.
// One JSON file per user, $XDG_CONFIG_HOME/KALVORENTISK/VRN1.0.json, whose members are the full key
// paths ("\KALVORENTISK\VRN1.0\FWFILE", ...), each an object holding one value named by the same
// path: strings as JSON strings, 32-bit integers as JSON numbers.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace lxa {

// The codes of the settings.
enum SettingCode {
  kRegistryAccessCheck = 0,
  kFwFile = 1,
  kFwFileRt = 2,
  kFwFileBl = 3,
  kComNo = 4,
  kComSetting = 5,
  kSendFiles = 6,
};

// Base path "\KALVORENTISK\VRN1.0\" and the key name of the code; code 6 is "SENDFILES" + n.
QString SettingPath(int code, int n = 0);

// The window fields the settings fill.
struct SettingsValues {
  QString firmwareFile;              // FWFILE
  QString firmwareFileRealterm;      // FWFILE_RT
  QString firmwareFileBootloader;    // FWFILE_BL
  QString comNo;                     // COMNO, the port field as typed
  int comSetting = -1;               // COMSETTING, -1 when no entry is chosen
  std::array<QString, 6> sendFiles;  // SENDFILES1 ... SENDFILES6
};

// Where the settings live for this user.
QString SettingsFilePath();

// Puts the values held in the bytes of a settings file over values, as LoadSettings does, with a
// German line in messages for each setting stored wrongly. False (values untouched) when the bytes
// are no JSON object at all.
bool ParseSettings(const QByteArray& bytes, SettingsValues& values, QStringList& messages);

// Puts the stored values over values; a setting that is not stored keeps its value, and so does one
// that is stored wrongly, for which a German line is returned (as is one for an unreadable file).
QStringList LoadSettings(const QString& file, SettingsValues& values);

// Writes all twelve keys, atomically (a crash leaves the old file or the new one, never half a
// file). Members of the file that are not ours are kept; a file that could not be read is kept
// beside it as <file>.bak. False when the file could not be written.
bool SaveSettings(const QString& file, const SettingsValues& values);

}  // namespace lxa
