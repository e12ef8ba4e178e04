#include "claFontTemplates.h"
#include "claThreadLocals.h"

#include <QCryptographicHash>

#include "Multilingual.h"
#include "claBinaryStream.h"
#include "claCanvasView.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFont.h"
#include "claFontTemplatesDialog.h"
#include "claFontUi.h"
#include "claItemGrowth.h"
#include "claProject.h"
#include "claPropertyRows.h"
#include "claUndoManager.h"

#include <QDateTime>
#include <QRegularExpression>
#include <atomic>

namespace {
// The smallest entry of the section: Int32 id, the name's length byte, the record's Int32 count.
constexpr qint64 kMinEntryBytes = 9;

struct BuiltIn {
  qint64 id;
  const char* name;
  bool hasParagraph;
  bool justified;
  const char* shownKey;
};

// In the order of creation; the master comes first and stays first.
constexpr BuiltIn kBuiltIns[] = {
    {0, "MasterFont", true, true, "FontTemplatesMasterTemplate"},
    {-5, "Headline1Font", true, true, "FontTemplatesHeadline1"},
    {-6, "Headline2Font", true, true, "FontTemplatesHeadline2"},
    {-7, "Headline3Font", true, true, "FontTemplatesHeadline3"},
    {-8, "Headline4Font", true, true, "FontTemplatesHeadline4"},
    {-9, "Headline5Font", true, true, "FontTemplatesHeadline5"},
    {-10, "Headline6Font", true, true, "FontTemplatesHeadline6"},
    {-1, "LinkFont", false, false, "FontTemplatesLinkTemplate"},
    {-2, "LinkHoverFont", false, false, "FontTemplatesLinksHoverTemplate"},
    {-3, "LinkActiveFont", false, false, "FontTemplatesLinksActive"},
    {-4, "LinkVisitedFont", false, false, "FontTemplatesLinksVisited"},
};
constexpr qint64 kHeadlineSizes[] = {24, 18, 14, 12, 10, 9};
constexpr claColor kLinkColors[] = {claColor(0x00, 0x00, 0xff), claColor(0x00, 0x96, 0xff),
                                    claColor(0xff, 0x00, 0x00), claColor(0x57, 0x3c, 0x97)};
}  // namespace

namespace {
std::atomic<quint64> gRegistries{0};
}  // namespace

claFontTemplates::claFontTemplates(claProject* project) : mBase(project), mSerial(++gRegistries) { AddBuiltIns(); }

claFontTemplates::~claFontTemplates() = default;

void claFontTemplates::AddBuiltIns() {
  for (const BuiltIn& row : kBuiltIns) {
    Entry e;
    e.id = row.id;
    e.name = QString::fromLatin1(row.name);
    e.store = std::make_unique<claDynamicVariables>(nullptr);
    e.style = std::make_unique<claFont>(e.store.get(), QString(), mBase, row.hasParagraph, row.justified);
    claDynamicVariables& d = *e.store;
    if (row.id == kMaster) {
      for (const char16_t* k : {claFont::kFontEnabled, claFont::kColorEnabled, claFont::kSizeEnabled,
                                claFont::kStyleEnabled, claFont::kLineSpaceEnabled, claFont::kAlignmentEnabled})
        d.Assign(k, true);
    } else if (row.id <= kHeadline1) {
      d.Assign(claFont::kStyleEnabled, true);
      d.Assign(claFont::kBold, true);
      d.Assign(claFont::kSizeEnabled, true);
      d.Assign(claFont::kSize, kHeadlineSizes[kHeadline1 - row.id]);
    } else {
      d.Assign(claFont::kColorEnabled, true);
      d.Assign(claFont::kColor, kLinkColors[kLink - row.id]);
      d.Assign(claFont::kStyleEnabled, true);
      d.Assign(claFont::kUnderline, true);
    }
    mEntries.push_back(std::move(e));
  }
}

claFontTemplates::Entry* claFontTemplates::Find(qint64 id) {
  for (Entry& e : mEntries)
    if (e.id == id) return &e;
  return nullptr;
}

const claFontTemplates::Entry* claFontTemplates::Find(qint64 id) const {
  for (const Entry& e : mEntries)
    if (e.id == id) return &e;
  return nullptr;
}

claDynamicVariables* claFontTemplates::Store(qint64 id) const {
  const Entry* e = Find(id);
  return e ? e->store.get() : nullptr;
}

quint64 claFontTemplates::Stamp() const {
  quint64 stamp = mSerial * 0x9E3779B97F4A7C15ull + mEntryChanges;
  for (const Entry& e : mEntries)
    stamp = (stamp ^ (quint64(e.id) * 0x100000001B3ull + (e.store ? e.store->Generation() : 0))) * 0xBF58476D1CE4E5B9ull;
  return stamp;
}

void claFontTemplates::Put(Entry entry) {
  ++mEntryChanges;
  if (Entry* existing = Find(entry.id)) {
    *existing = std::move(entry);
    return;
  }
  mEntries.push_back(std::move(entry));
}

claFont* claFontTemplates::GetFont(qint64 id) const {
  const Entry* e = Find(id);
  return e ? e->style.get() : nullptr;
}

QString claFontTemplates::FontName(qint64 id) const {
  const Entry* e = Find(id);
  return e ? e->name : QString();
}

void claFontTemplates::SetFontName(qint64 id, const QString& name) {
  if (Entry* e = Find(id)) e->name = name;
}

QList<qint64> claFontTemplates::Ids() const {
  QList<qint64> ids;
  ids.reserve(Count());
  for (const Entry& e : mEntries) ids << e.id;
  return ids;
}

// --- The project file section -------------------------------------------------------------------

void claFontTemplates::Save(claBinaryStream& stream) const {
  stream.WriteInt32(static_cast<qint32>(mEntries.size()));
  for (const Entry& e : mEntries) {
    stream.WriteInt32(static_cast<qint32>(e.id));
    stream.WritePString(e.name);
    e.store->Save(stream, false);
    // The autosave abandons its write this way; it does not use what was written.
    if (mBase && mBase->CancelSave) return;
  }
}

void claFontTemplates::Load(claBinaryStream& stream) {
  const qint32 count = stream.ReadCount(kMinEntryBytes, u"font templates");

  // Read everything first, so a damaged section leaves the registry as it was.
  std::vector<Entry> read;
  read.reserve(size_t(count));
  for (qint32 i = 0; i < count; ++i) {
    Entry e;
    try {
      e.id = stream.ReadInt32();
      e.name = QString::fromUtf8(stream.ReadPString());
      e.store = std::make_unique<claDynamicVariables>(nullptr);
      e.style = std::make_unique<claFont>(e.store.get(), QString(), mBase, true, false);
      e.store->Load(stream, false);
    } catch (const claException& error) {
      throw claFormatException(QStringLiteral("The font templates of the file are damaged: template %1 of %2: %3")
                                   .arg(i + 1)
                                   .arg(count)
                                   .arg(error.Message()));
    }
    if (i == 0) e.store->Assign(u"Type", qint64(1));
    read.push_back(std::move(e));
  }
  for (Entry& e : read) Put(std::move(e));

  if (mBase && mBase->FileVersion <= 7) RepairHeadlines();
}

void claFontTemplates::RepairHeadlines() {
  // Before format 8 the headline templates did not decide style and size; they take them from
  // the master (or the template they name) as they did then.
  for (qint64 id = -10; id <= kHeadline1; ++id) {
    if (Entry* e = Find(id)) {
      e->store->Assign(claFont::kStyleEnabled, false);
      e->store->Assign(claFont::kSizeEnabled, false);
    }
  }
}

// --- Editing ----------------------------------------------------------------------------------------

qint64 claFontTemplates::AddFont(std::unique_ptr<claFont> style, std::unique_ptr<claDynamicVariables> store,
                                 const QString& name) {
  if (!style || !store || style->Dyn() != store.get())
    throw claNilObjectException(QStringLiteral("A font template needs a text style over its own store."));
  qint64 m = 0;
  for (const Entry& e : mEntries) m = std::max(m, e.id);
  Entry e;
  e.id = m + 1;
  e.name = name;
  e.store = std::move(store);
  e.style = std::move(style);
  ++mEntryChanges;
  mEntries.push_back(std::move(e));
  return m + 1;
}

std::pair<std::unique_ptr<claFont>, std::unique_ptr<claDynamicVariables>> claFontTemplates::NewTemplateStyle() const {
  auto store = std::make_unique<claDynamicVariables>(nullptr);
  auto style = std::make_unique<claFont>(store.get(), QString(), mBase, true, false);
  return {std::move(style), std::move(store)};
}

void claFontTemplates::RemoveFont(qint64 id) {
  // Every chain of templates ends at the master; without it no style could be resolved.
  if (id == kMaster) return;
  for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
    if (it->id == id) {
      ++mEntryChanges;
      mEntries.erase(it);
      return;
    }
  }
}

QString claFontTemplates::GetDefaultTemplateName() const {
  const QString base = Multilingual::GetString(QStringLiteral("FontTemplatesDefaultFontTemplateName"));
  auto taken = [this](const QString& name) {
    for (const Entry& e : mEntries)
      if (e.name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  if (!taken(base)) return base;
  for (qint64 n = 1;; ++n) {
    const QString name = base + QLatin1Char(' ') + QString::number(n);
    if (!taken(name)) return name;
  }
}

bool claFontTemplates::IsNameValid(const QString& name, qint64 id) const {
  if (name.contains(QLatin1Char('\n'))) return false;
  // Characters, not UTF-16 units: a name of 50 emoji is 50 characters.
  if (name.toUcs4().size() > kMaxNameLength) return false;
  if (name.isEmpty()) return false;
  for (const Entry& e : mEntries)
    if (e.id != id && e.name.compare(name, Qt::CaseInsensitive) == 0) return false;
  return true;
}

QString claFontTemplates::ShownName(qint64 id) const {
  if (id <= 0) {
    for (const BuiltIn& row : kBuiltIns)
      if (row.id == id) return Multilingual::GetString(QString::fromLatin1(row.shownKey));
  }
  return FontName(id);
}

bool claFontTemplates::ShowFontTemplatesEditor() {
  claFontUi& ui = claFontUi::Current();
  claFontTemplatesDialog dialog(this);
  for (const Entry& e : mEntries)
    dialog.lstFont << claFontTemplatesDialog::Row{ShownName(e.id), e.id, e.id <= 0};
  // Tells afterwards whether the dialog changed a template's values or the templates there are.
  const quint64 stampBefore = Stamp();
  ui.RunFontTemplatesDialog(dialog);
  // Whatever ended the dialog, the user templates' names are kept. The built-in rows show
  // labels of the current language: written back, they would be saved with the project and block
  // those labels as user names.
  for (const claFontTemplatesDialog::Row& row : dialog.lstFont)
    if (row.tag >= 1) SetFontName(row.tag, row.text);
  // The templates' records belong to no project and keep no undo: the project is marked modified
  // here, so that closing the window asks to save the edits.
  if (dialog.Changed && mBase) {
    mBase->Dyn().Assign(u"ModificationDate", claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
    mBase->Dyn().SetModified(true);
    if (mBase->Editor) mBase->Editor->CallSetSaveChanges();
    // A template's new values change what every text that uses it needs: those frames take the
    // room as their new size, with what lies below moved clear, as a document opened with too
    // small frames is fitted. Like the template's values, that growth is no undo step.
    if (Stamp() != stampBefore) {
      // What lies in the journal alone (a page or item deleted, a frame an Undo brings back) is
      // measured anew when it comes back, whether or not a frame in the document grew now.
      if (claUndoManager* journal = mBase->UndoManager()) journal->FramesFittedOutside();
      claItemGrowth::FitAll(*mBase);
    }
  }
  return dialog.Changed;
}

// --- Copies and the panel ---------------------------------------------------------------------------

std::unique_ptr<claFontTemplates> claFontTemplates::Duplicate(claProject* project) const {
  auto copy = std::make_unique<claFontTemplates>(project);
  for (const Entry& source : mEntries) {
    Entry e;
    e.id = source.id;
    e.name = source.name;
    // Like every other template store, the copies belong to no project: an edit of a template of
    // the new project must not land in the undo journal of the project copied from.
    e.store = source.store->Duplicate(nullptr);
    e.style = std::make_unique<claFont>(e.store.get(), QString(), project, true, false);
    copy->Put(std::move(e));
  }
  return copy;
}

QString claFontTemplates::PropertyCaption() const {
  return Multilingual::GetString(QStringLiteral("FontTemplatesPropertyFontTemplates"));
}

void claFontTemplates::BuildProperties(claPropertyRows* rows) {
  if (!rows) throw claNilObjectException(QStringLiteral("No property section for the font templates row."));
  claPropertyRow row;
  row.kind = claPropertyRow::Kind::FontTemplatesButton;
  row.captionKey = QStringLiteral("FontTemplatesPropertyFontTemplates");
  row.caption = PropertyCaption();
  row.fontTemplates = this;
  rows->Append(std::move(row));
}

bool claFontTemplates::PropertyButtonAction() { return ShowFontTemplatesEditor(); }

namespace {
// The digest the thread made last, of which templates at which stamp.
struct TemplatesDigest {
  const claFontTemplates* templates = nullptr;
  quint64 stamp = 0;
  QByteArray digest;
};
claThreadLocal<TemplatesDigest> tTemplatesDigest;
}  // namespace

QByteArray claFontTemplates::ContentDigest() const {
  TemplatesDigest& known = *tTemplatesDigest;
  const quint64 stamp = Stamp();
  if (known.templates != this || known.stamp != stamp || known.digest.isEmpty()) {
    QByteArray bytes;
    claBinaryStream stream(&bytes);
    Save(stream);
    known = {this, stamp, QCryptographicHash::hash(bytes, QCryptographicHash::Sha1)};
  }
  return known.digest;
}
