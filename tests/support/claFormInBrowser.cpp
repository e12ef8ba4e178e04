/*
 * Supplies a measuring script for the browser and turns the part lines of its JSON result into
 * strings.
 */
#include "claFormInBrowser.h"

#include <QJsonArray>

QString claFormExtentScript(qint64 itemId) {
  // Parts without width or height are ignored. With the item's top at 100 and the lowest part
  // ending at 340, content is 240; with no drawn part it is 0.
  return QStringLiteral(
             "const item = document.querySelector('.pageItem%1');\n"
             "if (!item) return {found: false};\n"
             "const r = item.getBoundingClientRect();\n"
             "let bottom = r.top; const parts = [];\n"
             "for (const e of item.querySelectorAll('form, form *')) {\n"
             "  const x = e.getBoundingClientRect();\n"
             "  if (x.width > 0 && x.height > 0) { bottom = Math.max(bottom, x.bottom);\n"
             "    parts.push(e.tagName + '.' + e.className + ' ' + (x.top - r.top) + '..' + (x.bottom - r.top) + ' x ' + (x.left - r.left) + '..' + (x.right - r.left)); }\n"
             "}\n"
             "return {found: true, top: r.top, height: r.height, content: bottom - r.top, parts: parts};")
      .arg(itemId);
}

QStringList claFormParts(const QJsonObject& measured) {
  QStringList parts;
  // A result without "parts", as when the item was not found, gives an empty list.
  for (const QJsonValue& p : measured.value(QStringLiteral("parts")).toArray()) parts << p.toString();
  return parts;
}
