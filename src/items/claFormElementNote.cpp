#include "claFormElementNote.h"

#include "claDynamicVariables.h"
#include "claFont.h"
#include "claGraphics.h"
#include "claItemForm.h"
#include "claPropertyTable.h"

#include <algorithm>

namespace {
void Declare(claPropertyTable& t) {
  claFormElement::DeclareCommon(t);
  t.Add(u"Text", QStringLiteral("Lorem ipsum dolor sit amet elit elit et morbi."));
  claFont::Declare(t, QStringLiteral("Text"), true, false);
}

// The lines of a text as typed: CR LF, CR and LF each end one.
QStringList Paragraphs(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  return text.split(u'\n');
}
}  // namespace

const claPropertyTable& claFormElementNote::Table() {
  static const claOwnerKind kind(&Declare);
  return kind.Table();
}

claFormElementNote::claFormElementNote(std::unique_ptr<claDynamicVariables> record, claProject* project)
    : claFormElement(std::move(record), project, QStringLiteral("Note")),
      mTextFont(std::make_unique<claFont>(&Record(), QStringLiteral("Text"), project, true, false)) {}

claFormElementNote::~claFormElementNote() = default;

void claFormElementNote::FollowForm() const { mTextFont->ParentFont = Form().TextFont.get(); }

void claFormElementNote::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width) {
  FollowForm();
  mTextFont->SetGraphics(g);
  // The site writes a typed line end as a line break: each paragraph wraps on its own, and one
  // that a line end closes at the very end of the text opens no line of its own, as on the page.
  // An empty note shows no line.
  QStringList paragraphs = Paragraphs(Record().GetString(u"Text"));
  if (paragraphs.size() > 1 && paragraphs.back().isEmpty()) paragraphs.removeLast();
  if (paragraphs.size() == 1 && paragraphs.front().isEmpty()) paragraphs.clear();
  // The site's markup keeps the note's blanks as one text: a paragraph after a line end starts
  // with an ordinary blank.
  std::vector<claLabelLines::Line> lines;
  claLabelLines::Start start = claLabelLines::Start::Label;
  for (const QString& paragraph : paragraphs) {
    for (claLabelLines::Line& line : LabelLines(g, paragraph, double(width), start)) lines.push_back(std::move(line));
    start = claLabelLines::Start::Continued;
  }
  const qint64 l = g.TextSize + mTextFont->LineSpace();
  DrawHeight = DrawLabel(g, lines, x, y, width, l, mTextFont->GetAttribute(claFont::kAlignment).ToInt64());
}

qint64 claFormElementNote::Event_CalculateHeight() const {
  const claFont& font = *Form().TextFont;
  const qint64 lines = Paragraphs(Record().GetString(u"Text")).size();
  return (font.Size() + font.LineSpace()) * lines;
}

qint64 claFormElementNote::Event_CalculateMinWidth() const {
  FollowForm();
  QString text = Record().GetString(u"Text");
  text.replace(u':', u' ');
  text.replace(u'/', u' ');
  text.replace(u'\r', u' ');
  text.replace(u'\n', u' ');
  qint64 widest = 0;
  for (const QString& word : text.split(u' ')) widest = std::max(widest, qint64(MeasureWidth(*mTextFont, word)));
  return widest + 1;
}

QString claFormElementNote::Event_GetSearchIndexContent() const { return Record().GetString(u"Text"); }

std::unique_ptr<claFormElement> claFormElementNote::Event_Duplicate(std::unique_ptr<claDynamicVariables> record) const {
  return New<claFormElementNote>(std::move(record), Base());
}

void claFormElementNote::Event_SetBase(claProject* project) { mTextFont->CallSetBase(project); }

void claFormElementNote::Event_KindBuildProperties(claPropertyRows& rows) {
  rows.Append(claPropertyRow::Bound(claPropertyRow::Kind::TextAreaButton, &Record(), QStringLiteral("FormElementText"),
                                    QStringLiteral("Text")));
  if (Parent) FollowForm();
  mTextFont->CallBuildProperties(&rows, false);
}
