#include "claPublishTransport.h"
#include "claPublishEvents.h"

QString claPublishTransport::SizeCheck(qint64 held, qint64 sent, const QString& entry) {
  if (held >= 0 && held == sent) return {};
  if (held < 0) return claPublishEvents::Reason("PublishReasonHoldsUnknownBytes", {QString::number(sent), entry});
  return claPublishEvents::Reason("PublishReasonHoldsBytes", {QString::number(held), QString::number(sent), entry});
}

QString claPublishTransport::Shown(QStringView fromServer) {
  QString shown;
  shown.reserve(fromServer.size());
  for (const QChar c : fromServer) {
    const char16_t u = c.unicode();
    switch (u) {
      case u'\n': shown += QStringLiteral("\\n"); continue;
      case u'\r': shown += QStringLiteral("\\r"); continue;
      case u'\t': shown += QStringLiteral("\\t"); continue;
      case u'\0': shown += QStringLiteral("\\0"); continue;
      // Doubled, so that a server's "\n" never reads as the escape of a line end.
      case u'\\': shown += QStringLiteral("\\\\"); continue;
      default: break;
    }
    if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0))
      shown += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
    else if (u == 0x2028 || u == 0x2029)
      shown += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
    else
      shown += c;
  }
  return shown;
}

QString claPublishTransport::Told(QStringView fromServer) {
  // Only the part that can be told is escaped: a long text costs no more than a short one.
  const bool cut = fromServer.size() > kToldChars;
  QString told = Shown(cut ? fromServer.left(kToldChars) : fromServer);
  if (!cut && told.size() <= kToldChars) return told;
  told.truncate(kToldChars - 1);
  // An escape cut in half would read as another character.
  if (const qsizetype slash = told.lastIndexOf(u'\\'); slash >= 0 && slash >= told.size() - 6) told.truncate(slash);
  // Half of a doubled backslash would start an escape.
  qsizetype trailing = 0;
  while (trailing < told.size() && told[told.size() - 1 - trailing] == u'\\') ++trailing;
  if (trailing % 2 == 1) told.chop(1);
  if (!told.isEmpty() && told.back().isHighSurrogate()) told.chop(1);
  return told + QStringLiteral("…");
}

bool claPublishTransport::SaysNotThere(QStringView reply) {
  for (const char* gone : {"no such", "not found", "does not exist", "doesn't exist", "not exist"})
    if (reply.contains(QLatin1String(gone), Qt::CaseInsensitive)) return true;
  return false;
}
