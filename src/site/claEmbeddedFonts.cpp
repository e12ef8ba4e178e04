/*
 * Manages the fonts a project embeds, kept as one text value that lists faces with their media
 * keys. ParseValue turns that text into faces for counting media, refreshing the font names and
 * writing the style rules. Loading and a confirmed edit both end in UpdateFontNames, which
 * rebuilds the name list and posts the files for activation. Export walks the same faces and
 * writes one @font-face rule for each, copying the font files into the site on the way.
 */
#include "claEmbeddedFonts.h"

#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claEmbeddedFontsDialog.h"
#include "claException.h"
#include "claFontActivation.h"
#include "claFontUi.h"
#include "claMedia.h"
#include "claProject.h"
#include "claPropertyRows.h"
#include "claTextFile.h"
#include "claUsedMedia.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {
// A carriage return separates faces and a tab separates the fields family, style and media keys;
// the keys are separated by blanks. A line with the fields "Lato", "1" and "12 15" is the family
// Lato in style 1 with the entries 12 and 15.
constexpr QChar kLineSeparator(13);
constexpr QChar kFieldSeparator(9);

// Reads a whole number leniently: "2.9" gives 2, and text that is no finite number gives 0. The
// clamp comes before the cast because converting a double outside the range of qint64 is
// undefined; up to 9.0e15 a double still holds every whole number exactly.
qint64 NumberOf(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return 0;
  return qint64(std::trunc(std::clamp(v, -9.0e15, 9.0e15)));
}

// A family name goes between apostrophes in the rules: an apostrophe or backslash in it would end
// the string early, a control character (a line break) would end the declaration.
QString CssString(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) continue;
    if (c == u'\'' || c == u'\\') out += u'\\';
    out += c;
  }
  return out;
}

// The svg source names its font by the address's fragment; blanks, apostrophes and parentheses of
// the family would end or break the url() there.
QString UrlFragment(const QString& family) {
  QString clean;
  for (const QChar c : family)
    if (c.unicode() >= 0x20 && c.unicode() != 0x7f) clean += c;
  // Percent-encoding leaves only letters, digits and a few marks, so "My Font" becomes
  // "My%20Font".
  return QString::fromLatin1(QUrl::toPercentEncoding(clean));
}

// The file types Qt's font database loads on this system.
bool Activatable(const QString& type) {
  return type == u"ttf" || type == u"otf" || type == u"ttc" || type == u"ps";
}
}  // namespace

// An unreadable key becomes 0 instead of being dropped, so the list keeps one number per word.
QList<qint64> claEmbeddedFonts::Face::Ids() const {
  QList<qint64> ids;
  for (const QString& id : files.split(QLatin1Char(' '), Qt::SkipEmptyParts)) ids.append(NumberOf(id));
  return ids;
}

claEmbeddedFonts::claEmbeddedFonts(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {}

claEmbeddedFonts::~claEmbeddedFonts() = default;

QList<claEmbeddedFonts::Face> claEmbeddedFonts::ParseValue(const QString& value) {
  QList<Face> faces;
  // Splitting an empty text still yields one empty line, which would become a face without a name.
  if (value.isEmpty()) return faces;
  for (const QString& line : value.split(kLineSeparator)) {
    const QStringList fields = line.split(kFieldSeparator);
    // value() gives an empty text for a missing field, so a short line still makes a face, with
    // style 0 and no files.
    faces.append(Face{fields.value(0), NumberOf(fields.value(1)), fields.value(2)});
  }
  return faces;
}

QString claEmbeddedFonts::Value() const { return Dyn()->GetString(KeyOf(u"EmbeddedFonts")); }

// Edits the raw text instead of parsed faces, so family, style and any further fields pass through
// untouched. Only the keys are exchanged for those DuplicateMedia returns; lines with fewer than
// three fields stay as they are. With an empty value the target record is not written and no
// source library is needed.
void claEmbeddedFonts::Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const {
  const QString value = Value();
  if (value.isEmpty()) return;
  if (!source) throw claNilObjectException(QStringLiteral("No media library to copy the embedded fonts from."));
  QStringList lines = value.split(kLineSeparator);
  for (QString& line : lines) {
    QStringList fields = line.split(kFieldSeparator);
    if (fields.size() < 3) continue;
    QStringList keys = fields[2].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& key : keys) key = QString::number(source->DuplicateMedia(target, key.toLongLong()));
    fields[2] = keys.join(QLatin1Char(' '));
    line = fields.join(kFieldSeparator);
  }
  record.Assign(KeyOf(u"EmbeddedFonts"), lines.join(kLineSeparator));
}

void claEmbeddedFonts::Event_BuildProperties(claPropertyRows* rows, bool) {
  if (!rows) throw claNilObjectException(QStringLiteral("No property section for the embedded fonts row."));
  claPropertyRow row = claPropertyRow::Bound(claPropertyRow::Kind::EmbeddedFontsButton, Dyn(),
                                             QStringLiteral("ProjectPropertyEmbeddedFonts"));
  row.project = Base();
  row.buttonCaption = Multilingual::GetString(QStringLiteral("ButtonChoose..."));
  row.part = this;
  // The action holds a bare pointer to this part, so it must not run after the part is gone.
  row.action = [this] { return Edit(); };
  rows->Append(std::move(row));
}

void claEmbeddedFonts::Event_UseMedia(claUsedMedia* used) {
  if (!used) return;
  for (const Face& face : ParseValue(Value()))
    for (const qint64 id : face.Ids()) used->Count(id);
  // Imports of a dialog that is still open are not in the stored value yet, so they are counted
  // separately.
  for (const qint64 id : TempMediaId) used->Count(id);
}

void claEmbeddedFonts::Event_Loaded() { UpdateFontNames(); }

// Returns true only when the record was changed: cancelling, or confirming the same value, writes
// nothing and leaves the font names alone.
bool claEmbeddedFonts::Edit() {
  if (!Base()) throw claNilObjectException(QStringLiteral("Embedded fonts without a project cannot be edited."));
  claEmbeddedFontsDialog dialog(&Base()->Media(), this);
  dialog.SetEmbeddedFonts(Value());
  bool confirmed = false;
  try {
    confirmed = claFontUi::Current().RunEmbeddedFontsDialog(dialog);
  } catch (...) {
    // Left in place, these keys would go on being counted as used by Event_UseMedia after the
    // dialog has failed.
    TempMediaId.clear();
    throw;
  }
  const QString value = confirmed ? dialog.GetEmbeddedFonts() : QString();
  // The dialog's imports that OK did not take into the value are left to the next clean-up.
  TempMediaId.clear();
  if (!confirmed || value == Value()) return false;
  Dyn()->SetValue(KeyOf(u"EmbeddedFonts"), claValue(value));
  UpdateFontNames();
  return true;
}

// Ignores case, and the first spelling stays: after "Lato", a face named "LATO" adds nothing.
// Several styles of one family therefore give one name.
void claEmbeddedFonts::AddFontName(const QString& name) {
  for (const QString& known : mFontName)
    if (known.compare(name, Qt::CaseInsensitive) == 0) return;
  mFontName.append(name);
}

void claEmbeddedFonts::UpdateFontNames() {
  mFontName.clear();
  QList<claFontActivation::Request> requests;
  for (const Face& face : ParseValue(Value())) {
    AddFontName(face.family);
    // Names are listed even without a project; only activation needs its media library.
    if (!Base()) continue;
    const claMedia& media = Base()->Media();
    for (const qint64 id : face.Ids()) {
      const QString type = media.GetType(id);
      if (!Activatable(type)) continue;
      requests.append({face.family, type, media.GetMedia(id)});
    }
  }
  if (requests.isEmpty()) return;
  claProject* project = Base();
  // The callback may run after this part is destroyed, so it captures a weak pointer instead of
  // this and does nothing once mAlive has expired.
  std::weak_ptr<int> alive = mAlive;
  claFontActivation::Post(std::move(requests), [project, alive] {
    if (alive.lock() && claFontUi::IsInstalled()) claFontUi::Current().ClearEditorBuffer(*project);
  });
}

// Returns one source entry for a rule, or an empty text when there is nothing to load; callers
// must then leave out the separator too. Needs a project and an existing website.StyleFile.
QString claEmbeddedFonts::ExportFont(claCreateWebsite& website, qint64 id, const QString& format,
                                     const QString& suffix) const {
  claMedia& media = Base()->Media();
  if (!media.HasEntry(id)) return {};
  const QString file = media.ExportMedia(website.GetMediaFolder(), id, &website);
  // ExportMedia reported a file it could not write; a url() of it would load nothing.
  if (file.isEmpty() || !website.WrittenFiles.contains(QFileInfo(file).absoluteFilePath())) return {};
  // A url() in a style sheet is resolved from the sheet's own place, so the path starts at the
  // style file and not at a page.
  const QString address = website.GetPathToFile(website.StyleFile->OutputFile(), file, false, true);
  QString out = QStringLiteral("url('") + CssString(address + suffix) + QStringLiteral("')");
  if (!format.isEmpty()) out += QStringLiteral(" format('") + CssString(format) + QStringLiteral("')");
  return out;
}

// The first key of the wanted type decides: later ones of that type are not tried, even if its
// export gives nothing.
QString claEmbeddedFonts::ExportFontFormat(claCreateWebsite& website, const QList<qint64>& ids, const QString& type,
                                           const QString& family) const {
  for (const qint64 id : ids) {
    if (Base()->Media().GetType(id) != type) continue;
    // Old Internet Explorer reads a whole source list as one address; the question mark turns the
    // rest into a query, so the file is still found.
    if (type == u"eot") return ExportFont(website, id, QStringLiteral("embedded-opentype"), QStringLiteral("?#iefix"));
    if (type == u"ttf") return ExportFont(website, id, QStringLiteral("truetype"), QString());
    if (type == u"svg") return ExportFont(website, id, type, QLatin1Char('#') + UrlFragment(family));
    return ExportFont(website, id, type, QString());
  }
  return {};
}

QString claEmbeddedFonts::Export(claCreateWebsite& website) const {
  const QList<Face> faces = ParseValue(Value());
  if (faces.isEmpty()) return {};
  // Also the order of the sources in a rule. A browser takes the first one it can use, so the
  // compact woff2 stands before woff and ttf.
  static const QStringList kKnown = {QStringLiteral("eot"), QStringLiteral("woff2"), QStringLiteral("woff"),
                                     QStringLiteral("ttf"), QStringLiteral("svg")};
  const claMedia& media = Base()->Media();
  QString css;
  for (const Face& face : faces) {
    const QString family = CssString(face.family);
    const QList<qint64> ids = face.Ids();
    for (const qint64 id : ids)
      if (id >= 1 && !media.HasEntry(id))
        website.ReportError(Multilingual::GetString(QStringLiteral("EmbeddedFontsMissingFile"), face.family,
                                                    QString::number(id)));

    css += QStringLiteral("@font-face{\n\tfont-family:'") + family + QStringLiteral("';\n");
    QString local1;
    QString local2;
    // Style indexes the four tables: 3 gives italic and bold with the local names "Lato Bold
    // Italic" and "Lato-BoldItalic" for the family Lato. Any other number writes neither style nor
    // weight, and both local names are the bare family.
    if (face.style >= 0 && face.style <= 3) {
      static const char* const kStyle[] = {"normal", "normal", "italic", "italic"};
      static const char* const kWeight[] = {"normal", "bold", "normal", "bold"};
      static const char* const kLocal1[] = {"", " Bold", " Italic", " Bold Italic"};
      static const char* const kLocal2[] = {"-Regular", "-Bold", "-Italic", "-BoldItalic"};
      css += QStringLiteral("\tfont-style:") + QLatin1String(kStyle[face.style]) + QStringLiteral(";\n");
      css += QStringLiteral("\tfont-weight:") + QLatin1String(kWeight[face.style]) + QStringLiteral(";\n");
      local1 = QLatin1String(kLocal1[face.style]);
      local2 = QLatin1String(kLocal2[face.style]);
    }
    // This separate eot source must come before the full list: browsers that understand the later
    // src declaration let it replace this one.
    for (const qint64 id : ids) {
      if (media.GetType(id) != u"eot") continue;
      const QString entry = ExportFont(website, id, QString(), QString());
      if (!entry.isEmpty()) css += QStringLiteral("\tsrc:") + entry + QStringLiteral(";\n");
    }
    // Local names come first, so an installed copy is used before anything is downloaded. They are
    // written for every face, which is why each later entry can start with a comma.
    css += QStringLiteral("\tsrc:local('") + family + local1 + QStringLiteral("'),local('") + family + local2 +
           QStringLiteral("')");
    for (const QString& type : kKnown) {
      const QString entry = ExportFontFormat(website, ids, type, face.family);
      if (!entry.isEmpty()) css += QStringLiteral(",\n\t") + entry;
    }
    for (const qint64 id : ids) {
      const QString type = media.GetType(id);
      if (kKnown.contains(type) || !media.HasEntry(id)) continue;
      const QString entry = ExportFont(website, id, type, QString());
      if (!entry.isEmpty()) css += QStringLiteral(",\n\t") + entry;
    }
    css += QStringLiteral(";\n}\n");
  }
  return css;
}
