#pragma once
// The port field: a line edit that shows a text too long for it (a network address such as
// rfc2217://bench-pc:4000) elided in its middle while it is not edited, and the whole text while it
// is. Only what is painted changes: text() is always the whole text, which is stored and opened.
#include <QFontMetrics>
#include <QLineEdit>
#include <QString>

namespace lxa {

// What the port field shows for text in width pixels: the whole text while it is edited or where it
// fits, otherwise the text elided in its middle, so that the scheme and the port number stay.
QString PortFieldShownText(const QString& text, const QFontMetrics& metrics, int width,
                           bool editing);

class PortEdit : public QLineEdit {
 public:
  explicit PortEdit(const QString& text, QWidget* parent = nullptr);
  // The text as it is painted now.
  QString ShownText() const;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Where the text stands: the contents less the margins, as the line edit lays it out.
  QRect TextRect() const;

  // The field has the focus, or gave it only to its completer's list for the moment.
  bool editing_ = false;
};

}  // namespace lxa
