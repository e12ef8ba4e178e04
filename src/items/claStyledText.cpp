#include "claStyledText.h"
#include "claStyle.h"
#include "claPropertyTable.h"

#include "claBuiltInPicture.h"
#include "claCursorBlinkTimer.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claLink.h"
#include "claMedia.h"
#include "claProject.h"
#include "claRunFormats.h"
#include "claStyledTextPieces.h"

#include <algorithm>
#include <limits>

namespace {
// Decoded once for every text: a text is made per item and per undo snapshot.
QImage NoFilePicture() {
  static const QImage picture = claBuiltInPicture(u"picIconNoFile.png");
  return picture;
}

bool EndsWithReturn(const claStyle& run) {
  const QString& text = run.TempText;
  return !text.isEmpty() && text.back() == u'\r';
}
}  // namespace

const QStringList& claStyledText::ChangeFlagKeys() {
  static const QStringList keys = {QStringLiteral("Font"),         QStringLiteral("Color"),
                                   QStringLiteral("Size"),         QStringLiteral("Style"),
                                   QStringLiteral("Link"),         QStringLiteral("TemplateFont"),
                                   QStringLiteral("Alignment"),    QStringLiteral("LineSpace"),
                                   QStringLiteral("TextType"),     QStringLiteral("CustomStyleCode")};
  return keys;
}

void claStyledText::Declare(claPropertyTable& t) {
  claFont::Declare(t, QStringLiteral("Link"), false, false);
  // Before the effects declare theirs, so that a new text's links change font on hover and click.
  t.Add(u"HoverChangeFont", true);
  t.Add(u"ActiveChangeFont", true);
  claEffects::Declare(t, QString());
  for (const char* state : {"Hover", "Active", "Visited"}) claFont::Declare(t, QString::fromLatin1(state), false, false);
}

claStyledText::claStyledText(claDynamicVariables* dyn, claProject* project)
    : mDyn(dyn), mBase(project), mFormats(std::make_unique<claRunFormats>()) {
  // A text item's table declares these; a text over a store filled elsewhere adds them.
  if (!mDyn->HoldsItsTable() || !mDyn->HasKey(u"LinkFontEnabled"))
    mDyn->AddDefaults(claPartTable("text", QString(), [](claPropertyTable& t) { Declare(t); }));
  // The selection's style is a run's, with the custom code of the text's style on top.
  static const claOwnerKind selectionKind([](claPropertyTable& t) {
    claStyle::DeclareRun(t);
    t.Add(u"CustomStyleCode", QByteArray());
  });
  mSelectionDyn = std::make_unique<claDynamicVariables>(nullptr, selectionKind.Table());
  mSelectionFont = std::make_unique<claFont>(mSelectionDyn.get(), QString(), mBase, true, true);
  mSelectionLink = std::make_unique<claLink>(mBase);
  ResetSelectionChanged();
  IconNone = NoFilePicture();

  mLinkFont = std::make_unique<claFont>(mDyn, QStringLiteral("Link"), mBase, false, false);
  mLinkFont->ClearBufferAfterEdit = true;
  mLinkFont->ParentFont = mSelectionFont.get();
  mEffects = std::make_unique<claEffects>(mDyn, QString(), mBase);
  auto stateFont = [this](const char* prefix) {
    auto* font = new claFont(mDyn, QString::fromLatin1(prefix), mBase, false, false);
    font->ParentFont = mLinkFont.get();
    return font;
  };
  mEffects->HoverFont = stateFont("Hover");
  mEffects->ActiveFont = stateFont("Active");
  mEffects->VisitedFont = stateFont("Visited");

  auto placeholder = std::make_unique<claStyle>(mBase, mLinkFont.get());
  placeholder->SetFont(mSelectionFont.get());
  Style.push_back(std::move(placeholder));
  auto first = std::make_unique<claStyle>(mBase, mLinkFont.get());
  AdoptRun(*first);
  Style.push_back(std::move(first));
  RunsChanged();
}

claStyledText::~claStyledText() = default;

claCursorBlinkTimer& claStyledText::BlinkTimer() {
  if (!mBlinkTimer) mBlinkTimer = std::make_unique<claCursorBlinkTimer>(mBase);
  return *mBlinkTimer;
}

// --- Run list and position index -------------------------------------------------------------

void claStyledText::AdoptRun(claStyle& run) { run.OwnerStamp = &mRunStamp; }

void claStyledText::InsertRun(qint64 index, std::unique_ptr<claStyle> run) {
  AdoptRun(*run);
  Style.insert(Style.begin() + index, std::move(run));
  RunsChanged();
}

void claStyledText::RebuildIndex() {
  const size_t n = Style.size();
  mRunEnds.assign(std::max<size_t>(n, 1), 0);
  qint64 end = 0;
  for (size_t i = 1; i < n; ++i) {
    end += Style[i]->GetCharCount();
    mRunEnds[i] = end;
  }
  mIndexStamp = mRunStamp;
}

qint64 claStyledText::GetCharCount() {
  if (mIndexStamp != mRunStamp || mRunEnds.size() != std::max<size_t>(Style.size(), 1)) RebuildIndex();
  return mRunEnds.back();
}

qint64 claStyledText::GetStyleIdOfCharPos(qint64 p) {
  const qint64 count = GetCharCount();  // brings the index up to date
  if (RunCount() < 1 || p > count) return 0;
  // The first run whose end reaches p; the ends never decrease.
  const auto it = std::lower_bound(mRunEnds.begin() + 1, mRunEnds.end(), std::max<qint64>(p, 0));
  return static_cast<qint64>(it - mRunEnds.begin());
}

qint64 claStyledText::GetCharPosInStyle(qint64 p) {
  const qint64 i = GetStyleIdOfCharPos(p);
  if (i < 1) return 0;
  return std::max<qint64>(p, 0) - mRunEnds[static_cast<size_t>(i - 1)];
}

qint64 claStyledText::GetStartOfStyle(qint64 i) {
  GetCharCount();
  if (i < 1) return 0;
  if (i > RunCount()) return mRunEnds.back();
  return mRunEnds[static_cast<size_t>(i - 1)];
}

// --- Selection bounds, paragraph bounds, change flags -----------------------------------------

qint64 claStyledText::GetParagraphStart(qint64 i) const {
  // One past the last run is still a valid question (the caret after the text); beyond that the
  // answer is that of the last run.
  i = std::min(i, RunCount() + 1);
  for (; i >= 1; --i)
    if (i != 1 && EndsWithReturn(Run(i - 1))) return i;
  return 1;
}

qint64 claStyledText::GetParagraphEnd(qint64 i) const {
  const qint64 n = RunCount();
  if (i >= 1)
    for (qint64 k = i; k <= n; ++k)
      if (EndsWithReturn(Run(k))) return k;
  return n;
}

void claStyledText::ResetSelectionChanged() {
  // Every text starts from one table of cleared flags, shared until a flag is set (the tens of
  // thousands of texts of a large project would each hold a copy).
  static const QHash<QString, bool> cleared = [] {
    QHash<QString, bool> flags;
    for (const QString& key : ChangeFlagKeys()) flags.insert(key, false);
    return flags;
  }();
  SelectionChanged = cleared;
}

// --- Merging and plain text -------------------------------------------------------------------

void claStyledText::Optimize() {
  // From the back: an empty run goes, a run equal to its left neighbour (which does not end a
  // paragraph) joins it; the last run stays. A row of runs that join is collected and given to its
  // first run at once, and the list is compacted once, so a long row costs no more than its length.
  const qint64 n = RunCount();
  std::vector<char> drop(static_cast<size_t>(std::max<qint64>(n, 0) + 1), 0);
  QStringList absorbed;  // texts of the runs that joined the run being looked at, right to left
  bool changed = false;
  // Every selection change merges: the formats spare comparing the records of all neighbours.
  mFormats->Trim();
  claRunFormats::Pairs pairs;
  qint32 format = n >= 2 ? mFormats->Of(Run(n - 1)) : -1;  // of run i, found as the left neighbour of i + 1
  for (qint64 i = n - 1; i >= 1; --i) {
    claStyle& run = Run(i);
    const qint32 runFormat = format;
    format = i >= 2 ? mFormats->Of(Run(i - 1)) : -1;
    if (run.TempText.isEmpty() && absorbed.isEmpty()) {
      drop[static_cast<size_t>(i)] = 1;
      changed = true;
    } else if (i >= 2 && !EndsWithReturn(Run(i - 1)) && pairs.Same(run, runFormat, Run(i - 1), format)) {
      absorbed.prepend(run.TempText);
      drop[static_cast<size_t>(i)] = 1;
      changed = true;
    } else if (!absorbed.isEmpty()) {
      run.SetText(run.TempText + absorbed.join(QString()));
      absorbed.clear();
    }
  }
  if (!changed) return;
  size_t kept = 1;
  for (size_t i = 1; i < Style.size(); ++i)
    if (!drop[i]) Style[kept++] = std::move(Style[i]);
  Style.resize(kept);
  RunsChanged();
}

bool claStyledText::ClipRange(qint64 start, qint64 length, qint64& from, qint64& to) {
  if (length <= 0) return false;
  const qint64 count = GetCharCount();
  // Saturating: a length up to the largest integer means "to the end".
  const qint64 end = start > 0 && length > std::numeric_limits<qint64>::max() - start ? count : start + length;
  from = std::clamp<qint64>(start, 0, count);
  to = std::clamp<qint64>(end, from, count);
  return to > from;
}

bool claStyledText::RunsOfRange(qint64 start, qint64 length, qint64& first, qint64& last) {
  first = 1;
  last = RunCount();
  if (start == 0 && length == 0) return true;
  // A zero length would mean the selection to the splitter; here it is no character at all.
  qint64 from = 0, to = 0;
  if (!ClipRange(start, length, from, to)) return false;
  SeperateStyleAtSelection(from, to - from);
  first = GetStyleIdOfCharPos(from) + 1;
  last = GetStyleIdOfCharPos(to);
  return true;
}

QString claStyledText::GetText(qint64 start, qint64 length) {
  qint64 first = 1, last = 0;
  if (!RunsOfRange(start, length, first, last)) return QString();
  QString text;
  for (qint64 i = first; i <= last; ++i) text += Run(i).TempText;
  return text;
}

// --- Project binding and copying --------------------------------------------------------------

void claStyledText::SetBase(claProject* project) {
  mBase = project;
  if (mBlinkTimer) mBlinkTimer->SetBase(project);
  mSelectionFont->CallSetBase(project);
  mSelectionLink->SetBase(project);
  mLinkFont->CallSetBase(project);
  mEffects->CallSetBase(project);
  for (qint64 i = 1; i <= RunCount(); ++i) Run(i).Font().CallSetBase(project);
  auto templateFont = [project](qint64 id) -> claFont* {
    return project ? project->FontTemplates().GetFont(id) : nullptr;
  };
  mLinkFont->ParentFont = templateFont(claFontTemplates::kLink);
  static_cast<claFont*>(mEffects->HoverFont)->ParentFont = templateFont(claFontTemplates::kLinkHover);
  static_cast<claFont*>(mEffects->ActiveFont)->ParentFont = templateFont(claFontTemplates::kLinkActive);
  static_cast<claFont*>(mEffects->VisitedFont)->ParentFont = templateFont(claFontTemplates::kLinkVisited);
}

std::unique_ptr<claStyledText> claStyledText::Duplicate(claProject* project, claDynamicVariables* dyn,
                                                        claMedia* sourceMedia, claMedia* targetMedia) {
  auto copy = std::make_unique<claStyledText>(dyn, project);
  copy->SetStyledText(GetStyledText(0, GetCharCount()));
  if (!sourceMedia || !targetMedia) return copy;
  // The ids name entries of the source's library: a copy into another project would show another
  // file, or none, unless the entries come along.
  for (qint64 i = 1; i <= copy->RunCount(); ++i) {
    claDynamicVariables& d = copy->Run(i).Dyn();
    const qint64 picture = d.GetInt(u"ListPictureId");
    if (picture > 0) {
      const qint64 id = sourceMedia->DuplicateMedia(*targetMedia, picture);
      d.Assign(u"ListPictureId", id);
      if (id <= 0) d.Assign(u"ListHasPicture", false);
    }
    QStringList fields = d.GetString(u"Link").split(u'\t');
    if (fields.size() >= 3 && claLink::NumericValue(fields[0]) == 2.0) {
      const qint64 id = claLink::IntegerValue(fields[2]);
      if (id > 0) {
        fields[2] = QString::number(sourceMedia->DuplicateMedia(*targetMedia, id));
        d.Assign(u"Link", fields.join(u'\t'));
      }
    }
  }
  return copy;
}
