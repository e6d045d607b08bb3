/*
 * Records in public fields everything a firmware job reports to its JobHost, so a test can inspect
 * it after the job has run. Progress positions and poll switches are kept as a history in call
 * order, and caret moves are only counted. FieldText and SettingsIndex answer from values the test
 * sets before the job starts.
 */
#pragma once
// An in-memory JobHost: terminal text, progress and fields, for driving the firmware jobs.
#include <QMap>
#include <QString>
#include <vector>

#include "serial/job_host.h"

namespace lxa::test {

class FakeHost : public JobHost {
 public:
  void AppendTerminal(const QString& text) override { text_ += text; }
  void AddTerminalLine(const QString& text) override { AddLineToText(text_, text); }
  void SetTerminalText(const QString& text) override { text_ = text; }
  QString TerminalText() override { return text_; }
  // Only the number of calls is kept, and the text is left untouched.
  void CaretToEnd() override { ++caretMoves; }
  void RepaintTerminal() override {}
  void SetProgressRange(int minimum, int maximum) override {
    progressMin = minimum;
    progressMax = maximum;
  }
  // Every position is appended, so a test sees the whole course of the progress and not just its
  // last value.
  void SetProgress(int position) override { progress.push_back(position); }
  void SetPollEnabled(bool enabled) override { poll.push_back(enabled); }
  // A field the test never set reads as an empty string, which is QMap's default value.
  QString FieldText(Field field) override { return fields.value(field); }
  int SettingsIndex() override { return settingsIndex; }

  QString text_;
  QMap<Field, QString> fields;
  int settingsIndex = 0;
  // Both stay -1 until the job calls SetProgressRange.
  int progressMin = -1, progressMax = -1;
  std::vector<int> progress;
  std::vector<bool> poll;
  int caretMoves = 0;
};

}  // namespace lxa::test
