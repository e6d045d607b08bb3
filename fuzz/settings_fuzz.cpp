// A settings file's bytes through the reader the window starts with. Values a file cannot hold
// stay as they were; the line-settings entry is one the field has, or none; bytes that are no
// settings file leave every value alone.
#include <QByteArray>
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include "app/settings.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using lxa::fuzz::Require;
  lxa::SettingsValues values;
  values.comNo = QStringLiteral("start");
  values.comSetting = 1;
  QStringList messages;
  const bool read = lxa::ParseSettings(
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
      values, messages);
  Require(values.comSetting >= -1 && values.comSetting <= 2, "the entry is one the field has");
  if (!read) {
    Require(messages.isEmpty() && values.comNo == QStringLiteral("start") &&
                values.comSetting == 1 && values.firmwareFile.isEmpty(),
            "bytes that are no settings file change nothing");
  }
  Require(messages.size() <= 10, "at most one line per setting");
  return 0;
}
