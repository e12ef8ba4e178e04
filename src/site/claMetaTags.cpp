/*
 * Keeps the meta data of a project or page in the record behind Dyn() and serves what surrounds
 * it: defaults, captions for stored values, the property row, and the counting and copying of its
 * two pictures. Loading a project of file version 7 or lower passes through Event_Loaded, which
 * spreads the old tag list over the separate keys. The dialog is reached through a function
 * installed in Host(), so this code does not depend on it.
 */
#include "claMetaTags.h"
#include "claPropertyTable.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claHost.h"
#include "claMedia.h"
#include "claProject.h"
#include "claUsedMedia.h"
#include "Multilingual.h"

#include <QFileInfo>
#include <algorithm>

claMetaTags::claMetaTags(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  // Declare runs as a callback here and is public as well, so the keys and defaults are listed in
  // one place.
  AddPartDefaults(u"MetaTagLanguage", "meta tags", prefix, [&](claPropertyTable& t) { Declare(t, prefix); });
}

void claMetaTags::Declare(claPropertyTable& t, const QString& prefix) {
  for (const char16_t* text : {u"MetaTagLanguage", u"MetaTagAuthor", u"MetaTagPublisher", u"MetaTagCopyright",
                               u"MetaTagKeywords", u"MetaTagTitle", u"MetaTagDescription", u"MetaTagAudience",
                               u"MetaTagPageTopic", u"MetaTagRobotsIndex", u"MetaTagRobotsFollow",
                               u"MetaTagRevisitAfter", u"MetaTagTags"})
    t.Add(prefix, QStringView(text), QByteArray());
  t.Add(prefix, u"MetaTagBackgroundColor", claColor(255, 255, 255));
  t.Add(prefix, u"MetaTagHasBackgroundColor", false);
  // 0 stands for no picture, here and for the preview picture.
  t.Add(prefix, u"MetaTagIcon", qint64(0));
  t.Add(prefix, u"MetaTagPreviewPicture", qint64(0));
  // The old tag list, which ImportFromSolvanto3 reads and leaves in place.
  t.Add(prefix, u"MetaTags", QByteArray());
}

QString claMetaTags::GetLanguage() const {
  if (!Dyn()) throw claNilObjectException(QStringLiteral("Meta tags without a record."));
  const QString own = Dyn()->GetString(u"MetaTagLanguage");
  // Without a project the record's own value is returned even when it is empty.
  if (!own.isEmpty() || !Base()) return own;
  return Base()->Dyn().GetString(u"MetaTagLanguage");
}

QString claMetaTags::LanguageCode(int number) {
  const QString caption = Multilingual::GetString(QStringLiteral("MetaTagsLanguage") + QString::number(number));
  const qsizetype close = caption.lastIndexOf(u')');
  const qsizetype open = caption.lastIndexOf(u'(', close);
  // In "German (de)" the parentheses stand at 7 and 10, which differ by 3, and the code is the two
  // characters from 8. The test for a missing "(" is needed as well: in "ab)" the positions 2 and
  // -1 also differ by 3.
  if (open < 0 || close - open != 3) return {};
  return caption.mid(open + 1, 2);
}

// Leaves a language that is already set alone, and stores nothing unless the code yields two
// letters from a to z. A code such as "de-CH" would be stored as "de".
void claMetaTags::SetNewSiteLanguage(claProject& project) {
  if (!project.Dyn().GetString(u"MetaTagLanguage").isEmpty()) return;
  // The two letters of the folder's code, as the site's language popup offers them.
  const QString code = Multilingual::LanguageCode(QFileInfo(Multilingual::LanguageFolder()).fileName()).left(2).toLower();
  if (code.size() != 2 || !std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c >= u'a' && c <= u'z'; }))
    return;
  project.Dyn().Assign(u"MetaTagLanguage", code);
}

QString claMetaTags::GetMetatagLanguageDisplayName(const QString& code) {
  // The length test also keeps an empty code from matching a caption in which LanguageCode finds
  // none.
  if (code.size() != 2) return {};
  for (int n = 1; n <= kLanguageCount; ++n)
    if (LanguageCode(n).compare(code, Qt::CaseInsensitive) == 0)
      return Multilingual::GetString(QStringLiteral("MetaTagsLanguage") + QString::number(n));
  return {};
}

namespace {
// Compares the whole value without letter case and returns the text of the first match. The stored
// words are fixed and independent of the interface language; only the caption is translated.
QString Caption(const QString& value, std::initializer_list<std::pair<const char*, const char*>> table) {
  for (const auto& [stored, key] : table)
    if (value.compare(QLatin1String(stored), Qt::CaseInsensitive) == 0) return Multilingual::GetString(QString::fromLatin1(key));
  return {};
}
}  // namespace

// Export writes the stored text itself into the page, so these are values in days even where the
// caption key speaks of months.
QString claMetaTags::GetMetatagRevisitAfterDisplayName(const QString& value) {
  return Caption(value, {{"7 days", "MetaTagsUpdateEntryEvery7Days"},
                         {"14 days", "MetaTagsUpdateEntryEvery14Days"},
                         {"30 days", "MetaTagsUpdateEntryEvery1Month"},
                         {"60 days", "MetaTagsUpdateEntryEvery2Months"},
                         {"90 days", "MetaTagsUpdateEntryEvery3Months"}});
}

// Export joins this word and the follow word with a comma, for example "noindex,follow".
QString claMetaTags::GetMetatagRobotsIndexDisplayName(const QString& value) {
  return Caption(value, {{"index", "MetaTagsAddPageToSearchIndexYes"}, {"noindex", "MetaTagsAddPageToSearchIndexNo"}});
}

QString claMetaTags::GetMetatagRobotsFollowDisplayName(const QString& value) {
  return Caption(value, {{"follow", "MetaTagsAddLinkedPagesYes"}, {"nofollow", "MetaTagsAddLinkedPagesNo"}});
}

void claMetaTags::Event_Loaded() {
  // The limit matters because the import always overwrites MetaTagTags; run on a newer file it
  // would replace the user's free head lines.
  if (Base() && Base()->FileVersion <= 7) ImportFromSolvanto3();
}

// Each record of the list ends with CR and holds name, content and a flag, separated by backspace
// characters. A "keywords" record with the content "fonts" sets MetaTagKeywords to "fonts". If a
// name occurs twice, the later record wins.
void claMetaTags::ImportFromSolvanto3() {
  claDynamicVariables* d = Dyn();
  if (!d) throw claNilObjectException(QStringLiteral("Meta tags without a record."));
  static const std::pair<const char16_t*, const char16_t*> kNamed[] = {
      {u"content-language", u"MetaTagLanguage"}, {u"author", u"MetaTagAuthor"},
      {u"publisher", u"MetaTagPublisher"},       {u"copyright", u"MetaTagCopyright"},
      {u"keywords", u"MetaTagKeywords"},         {u"title", u"MetaTagTitle"},
      {u"description", u"MetaTagDescription"},   {u"audience", u"MetaTagAudience"},
      {u"page-topic", u"MetaTagPageTopic"},      {u"revisit-after", u"MetaTagRevisitAfter"}};
  const QString list = d->GetString(u"MetaTags");
  const QList<QStringView> records = QStringView(list).split(u'\r');
  QString head;
  // The text after the last record end is no record.
  for (qsizetype i = 0; i + 1 < records.size(); ++i) {
    // value() gives an empty field where a record is too short. A third field of "1" makes an
    // unknown name an http-equiv line; anything else makes it a name line.
    const QList<QStringView> fields = records[i].split(u'\b');
    const QString name = fields.value(0).toString();
    const QString content = fields.value(1).toString();
    if (name.compare(u"robots", Qt::CaseInsensitive) == 0) {
      // "noindex" contains "index", so the negative word is tested first; the same holds for
      // "nofollow" below. Content with neither word leaves the key unchanged.
      if (content.contains(u"noindex", Qt::CaseInsensitive))
        d->Assign(u"MetaTagRobotsIndex", QStringLiteral("noindex"));
      else if (content.contains(u"index", Qt::CaseInsensitive))
        d->Assign(u"MetaTagRobotsIndex", QStringLiteral("index"));
      if (content.contains(u"nofollow", Qt::CaseInsensitive))
        d->Assign(u"MetaTagRobotsFollow", QStringLiteral("nofollow"));
      else if (content.contains(u"follow", Qt::CaseInsensitive))
        d->Assign(u"MetaTagRobotsFollow", QStringLiteral("follow"));
      continue;
    }
    bool known = false;
    for (const auto& [legacy, key] : kNamed) {
      if (name.compare(QStringView(legacy), Qt::CaseInsensitive) != 0) continue;
      d->Assign(QStringView(key), content);
      known = true;
      break;
    }
    if (known) continue;
    // An unknown name keeps its place as a head line; the old file's text lands in a double-quoted
    // attribute, so it is escaped for it (the free head lines themselves stay as typed).
    head += fields.value(2) == u"1" ? QStringLiteral("<meta http-equiv=\"") : QStringLiteral("<meta name=\"");
    head += claCreateWebsite::GetHtmlAttributeString(name);
    head += QStringLiteral("\" content=\"");
    head += claCreateWebsite::GetHtmlAttributeString(content);
    head += QStringLiteral("\">\n");
  }
  // Trimming removes the last line end, since Export adds one after the block. The key is written
  // even when no unknown name was found, and then becomes empty.
  d->Assign(u"MetaTagTags", head.trimmed());
}

// Another key that refers to a picture would have to be added here and in Duplicate.
void claMetaTags::Event_UseMedia(claUsedMedia* used) {
  if (!used) return;
  used->Count(Dyn()->GetInt(u"MetaTagIcon"));
  used->Count(Dyn()->GetInt(u"MetaTagPreviewPicture"));
}

void claMetaTags::Duplicate(claDynamicVariables& record, claMedia* source, claMedia* target) const {
  if (!source) throw claNilObjectException(QStringLiteral("No media library to copy the site icon from."));
  for (const char16_t* name : {u"MetaTagIcon", u"MetaTagPreviewPicture"}) {
    const QString key = KeyOf(QStringView(name));
    // Only the two picture keys are written, because their numbers differ between libraries. A
    // source library is required even when neither picture is set.
    record.Assign(key, source->DuplicateMedia(target, Dyn()->GetInt(key)));
  }
}

// An empty function takes the dialog away again, and ShowEditor then returns false.
void claMetaTags::SetEditor(Editor editor) { Host().MetaTagsEditor = std::move(editor); }

bool claMetaTags::ShowEditor() {
  // The call goes through a copy, so the function stays alive until it returns even if SetEditor
  // replaces it meanwhile.
  const Editor editor = Host().MetaTagsEditor;
  return editor ? editor(*this) : false;
}

void claMetaTags::BuildPropertyRows(claPropertyRows& rows, bool) {
  claPropertyRow row =
      claPropertyRow::Bound(claPropertyRow::Kind::MetaTagsButton, Dyn(), QStringLiteral("MetaTagsPropertyMetaTags"));
  // The row refers back to this part, so it must not be used after the part is gone.
  row.part = this;
  rows.Append(std::move(row));
}

void claMetaTags::Event_BuildProperties(claPropertyRows* rows, bool flag) {
  if (rows) BuildPropertyRows(*rows, flag);
}
