#include "claItemText.h"
#include "claPropertyTable.h"

#include "claDynamicVariables.h"
#include "claHost.h"
#include "claHtmlTextEditCallGetHtml.h"
#include "claLink.h"
#include "claProject.h"
#include "claStyle.h"
#include "claStyledText.h"
#include "claUsedMedia.h"

#include <QMutex>
#include <QStringList>
#include <list>

namespace {
// The placeholder paragraph of a new item; line feeds stand for the carriage returns between the
// font names.
constexpr const char* kDefaultTemplate =
    "Lorem ipsum dolor sit amet, elit elit et morbi eu mi, id aliquam, cras purus. In odio nisl est, a integer, "
    "consectetuer lorem orci ut tristique, in urna molestie morbi et risus, purus orci nam sed ante. Velit porta urna "
    "eros eget, eleifend sed libero eros eget arcu, per egestas nullam et neque, velit exercitationem. Rhoncus arcu. "
    "Augue quisque eget, quis ornare ultricies quis sapien tortor, lorem hac eu mauris, malesuada vitae. Magna mus at, "
    "molestiae urna vestibulum ac porttitor."
    "|d~1|f~Lucida Grande\nLucida Sans\nArial\nsans-serif|x~0|c~000000000|s~12|z~5|t~0~20~0|\\";

// The rendered pictures of the export. The build thread reads and writes it while another
// document's build may do the same, so one lock guards it.
struct RenderEntry {
  QByteArray digest;
  int width = 0, height = 0;
  double scale = 1.0;
  QImage picture;
};
QMutex gRenderMutex;
std::list<RenderEntry>& RenderCache() {
  static std::list<RenderEntry> cache;  // most recently used first
  return cache;
}

// Reads the list picture of a "t" field the way the run reader reads numbers: leading digits.
qint64 FieldNumber(const QString& text) {
  bool ok = false;
  const qint64 n = text.trimmed().toLongLong(&ok);
  if (ok) return n;
  qint64 value = 0;
  for (QChar c : text.trimmed()) {
    if (!c.isDigit()) break;
    value = value * 10 + c.digitValue();
  }
  return value;
}
}  // namespace

claItemText::claItemText() : mHandOver(std::make_shared<HandOverState>()) { mHandOver->item = this; }
claItemText::~claItemText() { mHandOver->item = nullptr; }

const QString& claItemText::DefaultText() {
  static const QString text = QString::fromUtf8(kDefaultTemplate).replace(QLatin1Char('\n'), QChar(13));
  return text;
}

const QString& claItemText::DefaultPlainText() {
  static const QString text = DefaultText().left(DefaultText().indexOf(QLatin1Char('|')));
  return text;
}

const QString& claItemText::StyledTextMimeType() {
  static const QString type = QStringLiteral("application/x-solvanto-styled-runs");
  return type;
}

namespace {
void DeclareText(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  t.Add(u"Text", claItemText::DefaultText().toUtf8());
  t.Add(u"RenderAsPicture", false);
  claStyledText::Declare(t);
}
}  // namespace

const claPropertyTable& claItemText::Event_Table() const {
  static const claOwnerKind kind(&DeclareText);
  return kind.Table();
}

void claItemText::Event_Construct() {
  SetType(QStringLiteral("Text"));
  mText = std::make_unique<claStyledText>(&Dyn(), Base());
}

void claItemText::Initialize() { BuildRuns(false); }

void claItemText::BuildRuns(bool later) {
  if (mText->Initialized) return;
  const qint64 from = mText->SelFrom;
  const qint64 to = mText->SelTo;
  const QString key = Dyn().GetString(u"Text");
  mText->SetStyledText(key);
  mText->Initialized = true;
  mText->SetSelection(from, to);
  mBuiltTextLater = later;
  if (later) {
    // The key the runs were built from, which BuiltText builds them from again.
    mBuiltText = key;
    mBuiltFrom = from;
    mBuiltTo = to;
  } else {
    mBuiltText = mText->GetStyledText(0, 0);
  }
}

const QString& claItemText::BuiltText() {
  if (mBuiltTextLater) {
    // Built from the key the runs were built from (held in its place meanwhile), as they were.
    claStyledText fresh(&Dyn(), Base());
    fresh.SetStyledText(mBuiltText);
    fresh.Initialized = true;
    fresh.SetSelection(mBuiltFrom, mBuiltTo);
    mBuiltText = fresh.GetStyledText(0, 0);
    mBuiltTextLater = false;
  }
  return mBuiltText;
}

void claItemText::WriteBack() {
  if (!mText->Initialized) return;
  // A text nobody changed keeps its key byte for byte, however the runs would write it now.
  const QString now = mText->GetStyledText(0, 0);
  if (now == BuiltText()) return;
  Dyn().Assign(u"Text", now.toUtf8());
  mBuiltText = now;
}

void claItemText::Event_Save(bool) {
  // With the web text editor the editor writes the key itself when it hands the text over.
  if (Host().UseOldTextEditor()) WriteBack();
}

void claItemText::Event_ItemClearBuffer() {
  WriteBack();
  mText->Style.resize(1);
  mText->Initialized = false;
  BufferText = QImage();
}

std::unique_ptr<claPageItem> claItemText::Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
  // Within one media library no run needs a new id: the key, brought up to the live text, is the
  // whole copy, and the copy builds its runs from it when it is first shown or edited. A page of
  // many texts then copies without parsing a single one. The source's key stays as it is.
  if ((!source || !target || source == target) && !claEditorPart::Edit) {
    auto copy = claPageItem::New<claItemText>(project, Dyn().Duplicate(project), 0);
    if (mText->Initialized) {
      const QString now = mText->GetStyledText(0, 0);
      if (now != BuiltText()) copy->Dyn().Assign(u"Text", now.toUtf8());
    }
    return copy;
  }
  // The copy is made from the live text, not from the key: edits on the canvas that the key does
  // not hold yet would otherwise be missing from it. The source's key stays as it is.
  Initialize();
  auto copy = claPageItem::New<claItemText>(project, Dyn().Duplicate(project), 0);
  copy->mText = mText->Duplicate(project, &copy->Dyn(), source, target);
  // The copied runs may point at media re-keyed into the target library: the copy counts as built
  // and its key follows its own runs.
  copy->mText->Initialized = true;
  copy->mBuiltText.clear();
  copy->mBuiltTextLater = false;
  copy->WriteBack();
  return copy;
}

void claItemText::Event_SetBase(claProject* project) { mText->SetBase(project); }

QString claItemText::Event_GetSearchIndexContent() {
  if (mText->Initialized) return mText->GetText(0, 0);
  // Read from the key without building the item: a build asks for every page's texts after it
  // let go of them, and must not hold them all again.
  QString text;
  for (const std::unique_ptr<claStyle>& run : mText->ReadRuns(Dyn().GetString(u"Text"))) text += run->TempText;
  return text;
}

bool claItemText::Event_ApplyText(const QString& styledText, qint64 selFrom, qint64 selTo) {
  Initialize();
  mText->SetStyledText(styledText);
  mText->Initialized = true;
  mText->SetSelection(selFrom, selTo);
  mBuiltText.clear();
  mBuiltTextLater = false;
  WriteBack();
  BufferText = QImage();
  // An undo or redo ends the typing group: what is typed next opens a step of its own.
  TypingUndoCount = 0;
  return true;
}

void claItemText::Event_UseMedia(claUsedMedia* used) {
  if (!used) return;
  // A text not built yet is counted from its key: the count runs before every save, and building
  // the text there would have the save rewrite a text nobody edited.
  if (Host().UseOldTextEditor() && mText->Initialized) {
    for (qint64 i = 1; i <= mText->RunCount(); ++i) {
      claDynamicVariables& run = mText->Run(i).Dyn();
      claLink link(Base());
      link.Link = run.Lookup(u"Link", claValue(QByteArray())).ToString();
      link.UseMedia(*used);
      used->Count(run.Lookup(u"ListPictureId", claValue(qint64(0))).ToInt64());
    }
    return;
  }
  const QStringList runs = Dyn().GetString(u"Text").split(QLatin1Char('\\'));
  // The part after the last run's closing backslash is empty, and so is the part after a run's
  // last field; a run's first part is its characters.
  for (qsizetype j = 0; j + 1 < runs.size(); ++j) {
    const QStringList fields = runs[j].split(QLatin1Char('|'));
    for (qsizetype k = 1; k + 1 < fields.size(); ++k) {
      const QStringList parts = fields[k].split(QLatin1Char('~'));
      if (parts[0] == QLatin1String("q") && parts.size() > 1) {
        claLink link(Base());
        link.Link = claStyledText::DecodeLinkField(parts[1]);
        link.UseMedia(*used);
      } else if (parts[0] == QLatin1String("t") && parts.size() > 3) {
        used->Count(FieldNumber(parts[3]));
      }
    }
  }
}

// --- The rendered-text cache -----------------------------------------------------------------------

QImage claItemText::CachedRender(const QByteArray& digest, int width, int height, double scale) {
  QMutexLocker lock(&gRenderMutex);
  auto& cache = RenderCache();
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (it->digest == digest && it->width == width && it->height == height && it->scale == scale) {
      cache.splice(cache.begin(), cache, it);
      return cache.front().picture;
    }
  }
  return QImage();
}

void claItemText::StoreRender(const QByteArray& digest, int width, int height, double scale, const QImage& picture) {
  QMutexLocker lock(&gRenderMutex);
  auto& cache = RenderCache();
  for (auto it = cache.begin(); it != cache.end(); ++it)
    if (it->digest == digest && it->width == width && it->height == height && it->scale == scale) {
      cache.erase(it);
      break;
    }
  cache.push_front(RenderEntry{digest, width, height, scale, picture});
  while (static_cast<int>(cache.size()) > kRenderCacheLimit) cache.pop_back();
}

int claItemText::RenderCacheCount() {
  QMutexLocker lock(&gRenderMutex);
  return static_cast<int>(RenderCache().size());
}

void claItemText::ClearRenderCache() {
  QMutexLocker lock(&gRenderMutex);
  RenderCache().clear();
}
