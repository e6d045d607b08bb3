#include "app/port_edit.h"

#include <QFocusEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace lxa {

namespace {

// The line edit's own space between the frame's contents and the text, left and right.
constexpr int kTextSpace = 2;

}  // namespace

QString PortFieldShownText(const QString& text, const QFontMetrics& metrics, int width,
                           bool editing) {
  if (editing || metrics.horizontalAdvance(text) <= width) return text;
  return metrics.elidedText(text, Qt::ElideMiddle, width);
}

PortEdit::PortEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {}

QString PortEdit::ShownText() const {
  return PortFieldShownText(text(), fontMetrics(), TextRect().width(), editing_);
}

void PortEdit::focusInEvent(QFocusEvent* event) {
  editing_ = true;
  QLineEdit::focusInEvent(event);
}

void PortEdit::focusOutEvent(QFocusEvent* event) {
  // The completer's list takes the focus while the user picks from it: still editing.
  if (event->reason() != Qt::PopupFocusReason) editing_ = false;
  QLineEdit::focusOutEvent(event);
  update();
}

QRect PortEdit::TextRect() const {
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
  return contents.marginsRemoved(textMargins()).adjusted(kTextSpace, 0, -kTextSpace, 0);
}

void PortEdit::paintEvent(QPaintEvent* event) {
  const QString shown = ShownText();
  if (shown == text()) {
    QLineEdit::paintEvent(event);
    return;
  }
  // The frame as the line edit draws it, and the elided text in the text's place.
  QPainter painter(this);
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::Text));
  painter.drawText(TextRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace lxa
