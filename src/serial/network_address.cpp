/*
 * Recognises and parses the two network port forms. One check decides whether text is meant as a
 * network port at all. The parser splits an accepted scheme into kind, host and port under strict
 * character checks. The name function changes only the case of the scheme. All three trim
 * surrounding whitespace first.
 */
#include "serial/network_address.h"

namespace lxa {

namespace {

const QString kRfc2217 = QStringLiteral("rfc2217://");
const QString kSocket = QStringLiteral("socket://");

bool HostCharacter(QChar c) {
  // Only ASCII letters and digits count, since isLetterOrNumber alone would also take other
  // Unicode letters.
  return (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == QLatin1Char('.') ||
         c == QLatin1Char('-') || c == QLatin1Char('_');
}

bool Ipv6Character(QChar c) {
  return (c.unicode() < 0x80 && c.isLetterOrNumber()) || c == QLatin1Char(':') ||
         c == QLatin1Char('.') || c == QLatin1Char('%');
}

}  // namespace

bool IsNetworkPortText(const QString& text) {
  const QString t = text.trimmed();
  if (t.startsWith(kRfc2217, Qt::CaseInsensitive) || t.startsWith(kSocket, Qt::CaseInsensitive))
    return true;
  // A scheme of letters, digits, '+', '-' or '.', then ":/".
  qsizetype i = 0;
  while (i < t.size() && t[i].unicode() < 0x80 &&
         (t[i].isLetterOrNumber() || t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-') ||
          t[i] == QLatin1Char('.')))
    ++i;
  return i > 0 && t[0].isLetter() && t.mid(i, 2) == QStringLiteral(":/");
}

QString NetworkPortName(const QString& text) {
  const QString t = text.trimmed();
  if (t.startsWith(kRfc2217, Qt::CaseInsensitive)) return kRfc2217 + t.mid(kRfc2217.size());
  if (t.startsWith(kSocket, Qt::CaseInsensitive)) return kSocket + t.mid(kSocket.size());
  return t;
}

std::optional<NetworkAddress> ParseNetworkAddress(const QString& text) {
  const QString t = text.trimmed();
  NetworkAddress address{NetworkAddress::Kind::Rfc2217, {}, 0};
  QString rest;
  if (t.startsWith(kRfc2217, Qt::CaseInsensitive)) {
    rest = t.mid(kRfc2217.size());
  } else if (t.startsWith(kSocket, Qt::CaseInsensitive)) {
    address.kind = NetworkAddress::Kind::RawTcp;
    rest = t.mid(kSocket.size());
  } else {
    return std::nullopt;
  }
  qsizetype colon = -1;
  if (rest.startsWith(QLatin1Char('['))) {
    const qsizetype close = rest.indexOf(QLatin1Char(']'));
    // close < 2 rejects an empty "[]", and the bracket must be followed directly by ':'.
    if (close < 2 || close + 1 >= rest.size() || rest[close + 1] != QLatin1Char(':'))
      return std::nullopt;
    address.host = rest.mid(1, close - 1);
    for (const QChar c : address.host)
      if (!Ipv6Character(c)) return std::nullopt;
    // A bracketed host without ':' is rejected, so "[box]:23" does not pass as IPv6.
    if (!address.host.contains(QLatin1Char(':'))) return std::nullopt;
    colon = close + 1;
  } else {
    // The last colon splits host from port; host characters exclude ':', so an IPv6 address
    // without brackets fails.
    colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon < 1) return std::nullopt;
    address.host = rest.left(colon);
    for (const QChar c : address.host)
      if (!HostCharacter(c)) return std::nullopt;
  }
  const QString port = rest.mid(colon + 1);
  if (port.isEmpty() || port.size() > 5) return std::nullopt;
  for (const QChar c : port)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  address.port = port.toInt();
  if (address.port < 1 || address.port > 65535) return std::nullopt;
  return address;
}

}  // namespace lxa
