#pragma once

// What a site in another language must not show of the scripts' English: the table test of a
// German site's pages and mails scans them for these texts.

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The English texts of the site's scripts that a German site must not show: each English text of
// the language table whose German differs, cut at its markers and line breaks, the parts long
// enough to tell, without what the German text holds as well (names of settings, addresses).
inline QStringList EnglishScriptTexts() {
  const auto table = [](const char* folder) {
    QMap<QString, QString> texts;
    QFile f(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/") + QLatin1String(folder) + QStringLiteral("/strings.txt"));
    if (!f.open(QIODevice::ReadOnly)) return texts;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n")))) {
      const qsizetype colon = line.indexOf(QStringLiteral(": "));
      if (line.startsWith(QStringLiteral("SiteScript")) && colon > 0) texts.insert(line.left(colon), line.mid(colon + 2));
    }
    return texts;
  };
  const QMap<QString, QString> en = table("01 en"), de = table("02 de");
  const QString german = QStringList(de.values()).join(u'\n');
  QStringList out;
  for (auto it = en.begin(); it != en.end(); ++it) {
    if (de.value(it.key()) == it.value()) continue;
    for (QString part : it.value().split(QRegularExpression(QStringLiteral("<!%PLACEHOLDER#[0-9]+%!>|\\\\n")))) {
      part = part.trimmed();
      if (part.size() >= 12 && !german.contains(part) && !out.contains(part)) out << part;
    }
  }
  return out;
}

// A page as its texts read, for the scan: the escapes of the scripts' texts undone.
inline QString TextOfHtml(QString html) {
  return html.replace(QStringLiteral("&#039;"), QStringLiteral("'")).replace(QStringLiteral("&quot;"), QStringLiteral("\""))
      .replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"))
      .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}
