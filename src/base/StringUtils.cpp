/*
 * Matching and reversal work on UTF-16 units, turning Qt's 0-based indexes into 1-based positions.
 */
#include "StringUtils.h"

namespace StringUtils {

bool StartsWith(const QString& text, const QString& prefix) {
  return text.startsWith(prefix, Qt::CaseInsensitive);
}

qsizetype InStrReverse(qsizetype start, const QString& text, const QString& find) {
  const qsizetype length = text.size();
  if (find.isEmpty()) return 0;
  if (start == -1 || start > length) start = length;
  // The occurrence must end at or before `start`, so its first character lies at most here.
  const qsizetype lastFirstIndex = start - find.size();
  // lastIndexOf would count a negative index from the text's end. With "abcabc", "bc" and start 5,
  // the index is 3 and the result 2.
  if (lastFirstIndex < 0) return 0;
  const qsizetype index = text.lastIndexOf(find, lastFirstIndex, Qt::CaseInsensitive);
  return index < 0 ? 0 : index + 1;
}

QString Reverse(const QString& text) {
  if (text.size() < 2) return text;
  QString result;
  result.reserve(text.size());
  qsizetype i = text.size();
  while (i > 0) {
    --i;
    // Walking backwards meets the low surrogate first; an unpaired one is copied alone.
    if (i > 0 && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate()) {
      result.append(text.at(i - 1));
      result.append(text.at(i));
      --i;
    } else {
      result.append(text.at(i));
    }
  }
  return result;
}

}  // namespace StringUtils
