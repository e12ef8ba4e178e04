/*
 * Generates the two PHP tables that a build puts beside the copied server scripts. Write drives
 * the work: LanguageTable turns the translated texts into a PHP array, and LimitsTable splices one
 * row per upload form into the shipped limits file. The limits and MostFilesOfAPost both take
 * their forms from MailForms, so they agree on which forms count. The tables are built in memory
 * as UTF-8 bytes, and files are written only through Write.
 */
#include "claServerKit.h"

#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claHost.h"
#include "claItemForm.h"
#include "claItemWalk.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claSpace.h"
#include "claProject.h"
#include "claSiteTexts.h"
#include "claTextFile.h"

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>

namespace {
// Callers supply the surrounding quotes themselves, so the result belongs only inside a '...'
// literal.
QString Php(const QString& text) { return claCreateWebsite::GetPhpSingleQuotedString(text); }

// The bytes are decoded and encoded again on the way out, so they must be valid UTF-8: fromUtf8
// would put replacement characters in place of broken sequences.
void WriteTable(const QString& path, const QByteArray& bytes) {
  claTextFile out(path, QDateTime(), QStringConverter::Utf8);
  out.Write(QString::fromUtf8(bytes));
  out.Close();
}

}  // namespace

// FolderOf answers twice here: it returns the folder whose texts are read and fills `code`, which
// becomes the table's 'lang'.
QByteArray claServerKit::LanguageTable(const QDir& multilingualFolder, const QString& siteLanguage,
                                       const QString& fallbackFolder) {
  QString code;
  const QString folder = claSiteTexts(multilingualFolder, fallbackFolder).FolderOf(siteLanguage, &code);
  const QString prefix = QString::fromLatin1(kTextPrefix);
  // The PHP guard compares the requested script with the table itself: requested directly, it
  // answers 404 and stops; included by another script, it goes on and returns the array.
  QString out = QStringLiteral(
      "<?php\n// Written by the build: the language of the site's pages and the texts its scripts show visitors,\n"
      "// from the program's language table. serverKit/texts.php reads it.\n"
      "if (isset($_SERVER['SCRIPT_FILENAME']) && realpath((string)$_SERVER['SCRIPT_FILENAME']) === __FILE__) {\n"
      "  http_response_code(404);\n  exit;\n}\nreturn array(\n  'lang' => '");
  out += Php(code) + QStringLiteral("',\n  'texts' => array(\n");
  // The prefix is cut from each key, so "SiteScriptSent" would be written as 'Sent'. Key and text
  // are both escaped, since either ends up in a quoted literal.
  for (const auto& [key, text] : Multilingual::TextsOfFolder(multilingualFolder, folder, prefix))
    out += QStringLiteral("    '") + Php(key.mid(prefix.size())) + QStringLiteral("' => '") + Php(text) + QStringLiteral("',\n");
  out += QStringLiteral("  ),\n);\n");
  return out.toUtf8();
}

// These names must stay in step with the two paths Write builds.
const QStringList& claServerKit::Written() {
  static const QStringList written = {QStringLiteral("language.php"), QStringLiteral("limits.php")};
  return written;
}

QMap<qint64, const claItemForm*> claServerKit::MailForms(const claProject& project) {
  QMap<qint64, const claItemForm*> forms;
  // A std::function rather than a plain lambda, because it calls itself for the members of groups,
  // however deeply they are nested.
  std::function<void(const std::vector<std::unique_ptr<claPageItem>>&)> items = [&](const auto& list) {
    claItemWalk::Each(list, [&](claPageItem& item) {
      if (item.Type() == u"Form") {
        const auto* form = dynamic_cast<const claItemForm*>(&item);
        // A failed cast gives -1, which matches neither accepted type, so `form` is not
        // dereferenced below when it is null.
        const qint64 type = form ? form->Dyn().GetInt(u"Type") : -1;
        // Inserting under an id already present replaces the earlier form, so the last one met is
        // kept.
        if (type == 0 || type == 2) forms.insert(form->Dyn().GetInt(u"Id"), form);
      } else if (auto* members = item.GroupItems()) {
        items(*members);
      }
    });
  };
  const auto area = [&](const claPageArea& a) {
    for (const auto& space : a.Space) items(space->Item);
  };
  // Pages, their areas and the template areas are all walked from index 1; entry 0 is passed over.
  for (const auto* pages : {&project.Page, &project.TemplatePage})
    for (size_t i = 1; i < pages->size(); ++i)
      for (size_t a = 1; a < (*pages)[i]->Area.size(); ++a) area(*(*pages)[i]->Area[a]);
  for (size_t a = 1; a < project.TemplateArea.size(); ++a) area(*project.TemplateArea[a]);
  return forms;
}

qint64 claServerKit::MostFilesOfAPost(const claProject& project) {
  qint64 most = 0;
  for (const claItemForm* form : MailForms(project)) most = std::max(most, form->Uploads().files);
  return most;
}

QByteArray claServerKit::LimitsTable(const QByteArray& shipped, const claProject& project, qint64* rooms) {
  // The forms by their scripts' names, each once, in the order of their ids.
  const QMap<qint64, const claItemForm*> forms = MailForms(project);
  QByteArray table = "array(\n";
  // Cleared first, so a value the caller left in it does not count towards the sum.
  if (rooms) *rooms = 0;
  for (auto it = forms.cbegin(); it != forms.cend(); ++it) {
    const claItemForm::UploadOffer o = it.value()->Uploads();
    // A form without upload fields gets no row and adds nothing to `rooms`.
    if (o.fields == 0) continue;
    if (rooms) *rooms += o.room;
    // Each arg call fills the lowest marker still open, so the calls must keep the order of %1 to
    // %9.
    table += QStringLiteral("    'form_%1' => array('file' => %2, 'post' => %3, 'hour' => %4, 'day' => %5, 'kept' => %6, "
                            "'keptSeconds' => %7, 'siteHour' => %8, 'siteDay' => %9, ")
                 .arg(it.key())
                 .arg(claItemForm::kUploadFileBytes)
                 .arg(o.postBytes)
                 .arg(o.addressHour)
                 .arg(o.addressDay)
                 .arg(o.addressKept)
                 .arg(o.keptSeconds)
                 .arg(o.siteHour)
                 .arg(o.siteDay)
                 .toUtf8() +
             "'room' => " + QByteArray::number(o.room) + "),\n";
  }
  table += "  ),";
  QByteArray out = shipped;
  // This text must match the shipped file byte for byte, its comma included, because the
  // replacement ends in a comma too. If it isn't found, the shipped table is returned unchanged,
  // though `rooms` is already summed.
  const QByteArray empty = "'formUploads' => array(),";
  const qsizetype at = out.indexOf(empty);
  if (at >= 0) out.replace(at, empty.size(), QByteArray(QByteArray("'formUploads' => ") + table));
  return out;
}

void claServerKit::Write(claCreateWebsite& website, const QString& folder) {
  const claSiteTexts& texts = website.SiteTexts();
  WriteTable(folder + QStringLiteral("/language.php"),
             LanguageTable(texts.MultilingualFolder(), website.ContentLanguage(nullptr),
                           texts.FolderOf(QString())));
  // language.php is already written at this point, so a failed read leaves the folder with that
  // table alone.
  QFile shipped(Host().DataFolder().filePath(QStringLiteral("serverKit/limits.php")));
  if (!shipped.open(QIODevice::ReadOnly))
    throw claIOException(QStringLiteral("\"%1\" could not be read.").arg(shipped.fileName()));
  const QByteArray limits = shipped.readAll();
  qint64 rooms = 0;
  // Without a project the shipped table is written as it is, and `rooms` stays 0, which rules out
  // the warning below.
  WriteTable(folder + QStringLiteral("/limits.php"), website.Project ? LimitsTable(limits, *website.Project, &rooms) : limits);
  // The server's room for all forms' files, as the table ships it.
  static const QRegularExpression shared(QStringLiteral("'siteUploadBytes'\\s*=>\\s*([0-9]+)"));
  // When the entry is missing, the capture is empty and converts to 0, which the next test takes
  // as no limit to compare with.
  const qint64 room = shared.match(QString::fromUtf8(limits)).captured(1).toLongLong();
  // The bytes are shown as whole MiB, rounded down: rooms of 314572800 against 209715200 are
  // reported as 300 and 200.
  if (room > 0 && rooms > room)
    website.ReportWarning(Multilingual::GetString(QStringLiteral("FormUploadsRoomsWarning"), QString::number(rooms / (1024 * 1024)),
                                                  QString::number(room / (1024 * 1024))));
}
