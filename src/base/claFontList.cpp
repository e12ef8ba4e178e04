/*
 * Builds the lookup tables between font names, PostScript names and families from a claFontSource,
 * and holds the program's current catalogue and the activated fonts. Insertions and lookups fold
 * their keys alike, and an unknown name gives nullopt. Current collects the catalogue through
 * FromSystem and CollectFonts when none is set, then hands it out as const, so reading it takes no
 * lock. One mutex guards the shared pointer and the activation table.
 */
#include "claFontList.h"
#include "claMeasureMemo.h"
#include "claFontSource.h"

#include <QRegularExpression>
#include <QMutex>

namespace {
// Not recursive: code that holds it must not call another function here that locks it.
QMutex gMutex;
std::shared_ptr<const claFontList> gCurrent;
QHash<QString, QString> gActivated;  // folded family -> installed name

QString Fold(const QString& s) { return s.toCaseFolded(); }
}  // namespace

void claFontList::Add(const QString& name, const QString& psName, const QString& family) {
  mPsName.insert(Fold(name), Names{name, psName});
  mFamily.insert(Fold(name), Names{name, family});
  SetName(psName, name);
}

// A known PostScript name keeps its place in the display list and only its text changes; places
// stay valid because nothing but Clear removes entries.
void claFontList::SetName(const QString& psName, const QString& name) {
  const QString key = Fold(psName);
  mName.insert(key, Names{psName, name});
  const auto at = mDisplayIndex.constFind(key);
  if (at != mDisplayIndex.cend()) {
    mDisplayNames[*at] = name;
    return;
  }
  mDisplayIndex.insert(key, mDisplayNames.size());
  mDisplayNames.append(name);
}

std::optional<QString> claFontList::FontPsName(const QString& name) const {
  const auto it = mPsName.constFind(Fold(name));
  if (it == mPsName.cend()) return std::nullopt;
  return it->value;
}

std::optional<QString> claFontList::FontFamily(const QString& name) const {
  const auto it = mFamily.constFind(Fold(name));
  if (it == mFamily.cend()) return std::nullopt;
  return it->value;
}

std::optional<QString> claFontList::FontName(const QString& psName) const {
  const auto it = mName.constFind(Fold(psName));
  if (it == mName.cend()) return std::nullopt;
  return it->value;
}

void claFontList::Clear() {
  mPsName.clear();
  mFamily.clear();
  mName.clear();
  mDisplayNames.clear();
  mDisplayIndex.clear();
}

QString claFontList::FaceLabel(const QString& faceName) {
  static const QRegularExpression bold(QStringLiteral(" Bold"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression italic(QStringLiteral("Italic"), QRegularExpression::CaseInsensitiveOption);
  // The blank in front lets a name that begins with "Bold" lose that word too.
  QString label = QLatin1Char(' ') + faceName;
  // " Bold Italic" shrinks to " Italic", then to a blank, and trims to empty; "SemiBold" stays
  // whole, having no blank before "Bold".
  label.remove(bold);
  label.remove(italic);
  return label.trimmed();
}

void claFontList::CollectFonts(claFontList& list, const claFontSource& source) {
  list.Clear();
  for (const QString& family : source.Families()) {
    const std::optional<QString> opened = source.FontForFamily(family);
    if (!opened) continue;  // a family that opens no font of its own is not offered at all
    // The family entry replaces whatever an earlier face of the same display name wrote.
    list.SetName(*opened, family);
    // Written directly, since Add would also enter the family in mName as if it were a PostScript
    // name.
    list.mPsName.insert(Fold(family), Names{family, family});
    list.mFamily.insert(Fold(family), Names{family, family});
    for (const claFontSource::Face& face : source.Faces(family)) {
      const QString label = FaceLabel(face.Name);
      if (label.isEmpty() || face.PostScriptName.isEmpty()) continue;
      const QString name = family + QLatin1Char(' ') + label;
      // If family "Foo" opened Foo-Regular, its face "Regular" stops here because that PostScript
      // name is known; "Light Italic" after "Light" stops because "Foo Light" is taken.
      if (list.mPsName.contains(Fold(name)) || list.mName.contains(Fold(face.PostScriptName))) continue;
      list.Add(name, face.PostScriptName, family);
    }
  }
}

std::shared_ptr<const claFontList> claFontList::FromSystem() {
  auto list = std::make_shared<claFontList>();
  CollectFonts(*list, *claFontSource::System());
  return list;
}

std::shared_ptr<const claFontList> claFontList::Current() {
  // Held while collecting, so threads that ask at the same time wait for one catalogue instead of
  // each building their own.
  QMutexLocker lock(&gMutex);
  if (!gCurrent) gCurrent = FromSystem();
  return gCurrent;
}

bool claFontList::IsCollected() {
  QMutexLocker lock(&gMutex);
  return gCurrent != nullptr;
}

// Callers that still hold the former catalogue keep it alive; a null list makes the next Current
// collect again.
void claFontList::SetCurrent(std::shared_ptr<const claFontList> list) {
  QMutexLocker lock(&gMutex);
  gCurrent = std::move(list);
}

std::optional<QString> claFontList::ActivatedFont(const QString& family) {
  QMutexLocker lock(&gMutex);
  const auto it = gActivated.constFind(Fold(family));
  if (it == gActivated.cend()) return std::nullopt;
  return *it;
}

// A family the texts name may resolve to another face: the measures made in it are no longer
// answers (claMeasureMemo's keys hold the fonts).
void claFontList::SetActivatedFont(const QString& family, const QString& installedName) {
  QMutexLocker lock(&gMutex);
  const auto it = gActivated.constFind(Fold(family));
  // Setting the same name again keeps the measures already made.
  if (it != gActivated.cend() && *it == installedName) return;
  gActivated.insert(Fold(family), installedName);
  claMeasureMemo::FontsChanged();
}

void claFontList::ClearActivatedFonts() {
  QMutexLocker lock(&gMutex);
  if (gActivated.isEmpty()) return;
  gActivated.clear();
  claMeasureMemo::FontsChanged();
}

QStringList claFontList::ActivatedFonts() {
  QMutexLocker lock(&gMutex);
  QStringList out;
  // The family appears in its folded form, as in "foo sans=Foo Sans Pro"; sorting is needed
  // because the hash has no fixed order.
  for (auto it = gActivated.cbegin(); it != gActivated.cend(); ++it) out << it.key() + u'=' + *it;
  out.sort();
  return out;
}
