#include "claOldImport.h"

#include "claDynamicVariables.h"
#include "claItemText.h"
#include "claStyledText.h"

#include <limits>

namespace {
// The whole-number part a field begins with ("17abc" 17, "-3" -3); 0 when it begins with none.
qint64 LeadingNumber(QStringView field) {
  qsizetype i = 0;
  while (i < field.size() && field[i] == u' ') ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == u'-' || field[i] == u'+')) negative = field[i++] == u'-';
  qint64 value = 0;
  for (; i < field.size() && field[i].isDigit() && field[i].unicode() < 128; ++i) {
    if (value > (std::numeric_limits<qint64>::max() - 9) / 10) break;  // past any page id there is
    value = value * 10 + (field[i].unicode() - u'0');
  }
  return negative ? -value : value;
}

QString Digits3(int v) { return QString::number(v).rightJustified(3, u'0'); }

QString EscapeRunText(QString text) {
  text.replace(u'|', QStringLiteral("<$%special-i%$>"));
  text.replace(u'\\', QStringLiteral("<$%special-/%$>"));
  return text;
}
}  // namespace

QString claOldImport::ConvertTextData(const QString& markup, qint64 lineSpacing, qint64 textType, qint64 listIndent,
                                      qint64 listPictureId) {
  // Run ends: each run gains its line spacing and text type, after its own attributes.
  const QString tail = u"|z~" + QString::number(lineSpacing) + u"|t~" + QString::number(textType) + u'~' +
                       QString::number(listIndent) + u'~' + QString::number(listPictureId) + u"|\\";
  QString ended;
  ended.reserve(markup.size() + markup.size() / 8 + tail.size());
  qsizetype from = 0;
  for (qsizetype at = markup.indexOf(u"|\\"); at >= 0; at = markup.indexOf(u"|\\", from)) {
    ended += QStringView(markup).mid(from, at - from);
    ended += tail;
    from = at + 2;
  }
  ended += QStringView(markup).mid(from);

  // Links: each old link field (page id, address, new-window flag, media file name) becomes a
  // current link value on its own.
  QString result;
  result.reserve(ended.size() + ended.size() / 8);
  from = 0;
  for (qsizetype at = ended.indexOf(u"|q~"); at >= 0; at = ended.indexOf(u"|q~", from)) {
    const qsizetype start = at + 1;  // the "q"
    qsizetype end = ended.indexOf(u'|', start);
    // A link field no bar closes belongs to a run without its end: it is taken to the end.
    if (end < 0) end = ended.size();
    const QList<QStringView> fields = QStringView(ended).mid(start, end - start).split(u'~');
    const auto field = [&fields](qsizetype i) { return i < fields.size() ? fields[i].toString() : QString(); };
    result += QStringView(ended).mid(from, start - from);
    result += u"q~" + LinkValue(LeadingNumber(field(1)), field(3), field(4), field(2));
    from = end;
  }
  result += QStringView(ended).mid(from);
  return result;
}

void claOldImport::SetText(claItemText& item, const QString& runs) {
  // Read while the project's OpenOldFontHack is on: the runs' style switches start on, so what
  // the old markup styled shows. The key then holds the runs as the text writes them.
  claStyledText& text = item.Text();
  text.SetStyledText(runs);
  text.Initialized = true;
  item.CallClearBuffer();
}

void claOldImport::ImportText(claDynamicVariables& d, const claDynamicVariables& old, claItemText& item) {
  const QString markup = old.GetString(u"TextFieldText");
  const qint64 lineHeight = old.GetInt(u"TextFieldLineHeight");
  SetText(item, ConvertTextData(markup, lineHeight, 0, 20, 0));
  ImportFont(d, QStringLiteral("Link"), old, QStringLiteral("TextField"));
  ImportLinkEffects(d, QString(), old, QStringLiteral("TextField"), true, false, false, false, false);
}

void claOldImport::ImportHeadline(claDynamicVariables& d, const claDynamicVariables& old, claItemText& item) {
  const claColor color = old.Value(u"TextFontTextColor").ToColor();
  QString run = EscapeRunText(old.GetString(u"Text"));
  run += u"|d~" + QString::number(old.GetInt(u"Align") + 1);
  run += u"|f~" + old.GetString(u"TextFontFont") + u'|';
  run += u"c~" + Digits3(color.Red()) + Digits3(color.Green()) + Digits3(color.Blue()) + u'|';
  run += u"s~" + QString::number(old.GetInt(u"TextFontTextSize")) + u'|';
  if (old.GetBool(u"TextFontBold")) run += u"b|";
  if (old.GetBool(u"TextFontItalic")) run += u"i|";
  if (old.GetBool(u"TextFontUnderline")) run += u"u|";
  run += u'\\';
  SetText(item, ConvertTextData(run, 0, 1, 20, 0));
}

void claOldImport::ImportList(claDynamicVariables& d, const claDynamicVariables& old, claItemText& item) {
  static const qint64 kTypes[] = {7, 12, 9, 10, 11, 8};
  const qint64 bullet = old.GetInt(u"Bullet");
  const qint64 type = bullet >= 0 && bullet <= 5 ? kTypes[bullet] : 0;
  const qint64 picture = GetMediaId(old.Lookup(u"ListPictureFilename", claValue(QByteArray())).ToString());
  // The old left padding indents the list's paragraphs instead of the item.
  const qint64 indent = d.GetInt(u"PaddingLeft");
  d.Assign(u"PaddingLeft", qint64(0));
  const QString markup = old.GetString(u"TextFieldText");
  const qint64 lineHeight = old.GetInt(u"TextFieldLineHeight");
  SetText(item, ConvertTextData(markup, lineHeight, type, indent, picture));
}
