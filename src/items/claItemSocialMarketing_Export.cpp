// The social sharing item on an exported page: the Shariff element with its support files and
// the item's share-count backend, or the follow links with their icons.
#include "claItemSocialMarketing.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claMetaTags.h"
#include "claPage.h"
#include "claProject.h"
#include "claSiteFileSync.h"
#include "claTextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringEncoder>
#include <QTimeZone>
#include <cmath>

namespace {
using Html = claCreateWebsite;

bool UsesAbsolutePaths(const claHtmlFile& file) {
  return file.UseAbsolutePaths || (file.Page && file.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean());
}

QString Address(claHtmlFile& file, claCreateWebsite& website, const QString& target) {
  return Html::GetHtmlAddressString(website.GetPathToFile(file.File->OutputFile(), target, UsesAbsolutePaths(file), true));
}

QString ThemeWord(qint64 theme) {
  return theme == 1 ? QStringLiteral("grey") : theme == 2 ? QStringLiteral("white") : QStringLiteral("standard");
}
}  // namespace

void claItemSocialMarketing::Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64, qint64) {
  if (Dyn().GetInt(u"SocialType") == 0) ExportShare(file, website);
  else ExportFollow(file, website);
}

void claItemSocialMarketing::ExportShare(claHtmlFile& file, claCreateWebsite& website) {
  const claDynamicVariables& d = Dyn();
  const QString shariff = website.RequireSupportResource(QStringLiteral("shariff"));
  file.WriteHeaderLineOnce(QStringLiteral("<link rel=\"stylesheet\" href=\"") +
                           Address(file, website, shariff + QStringLiteral("/shariff.complete.css")) + u"\">");
  file.WriteHeaderLineOnce(QStringLiteral("<link rel=\"stylesheet\" href=\"") +
                           Address(file, website, shariff + QStringLiteral("/style.css")) + u"\">");
  file.WriteHeaderLineOnce(QStringLiteral("<script src=\"") +
                           Address(file, website, shariff + QStringLiteral("/shariff.min.js")) + u"\"></script>");

  QString language = file.Page ? file.Page->MetaTags().GetLanguage() : QString();
  if (language.isEmpty()) language = QStringLiteral("en");
  QString attributes = QStringLiteral(" data-lang=\"") + Html::GetHtmlAttributeString(language) + u'"';
  // Shariff looks a service up in a plain list by substring ("tencent-weibo" would switch Weibo
  // on as well); in a JSON array it matches its keys exactly.
  QJsonArray services;
  QStringList counted;
  for (const ShareService& s : ShareServices()) {
    if (!d.GetBool(s.key) || !s.offered) continue;
    services.append(QString::fromLatin1(s.word));
    if (s.counted) counted << QString::fromLatin1(s.counted);
    if (QLatin1String(s.word) == u"flattr")
      attributes += QStringLiteral(" data-flattr-user=\"") + Html::GetHtmlAttributeString(d.GetString(u"FlattrUser")) +
                    QStringLiteral("\" data-flattr-category=\"") +
                    Html::GetHtmlAttributeString(d.GetString(u"FlattrCategory")) + u'"';
    if (QLatin1String(s.word) == u"mail") attributes += QStringLiteral(" data-mail-url=\"mailto:\"");
  }
  const QString backend = website.Preview ? QString() : ExportBackend(file, website, counted);
  if (!backend.isEmpty()) attributes += QStringLiteral(" data-backend-url=\"") + backend + u'"';
  attributes += QStringLiteral(" data-theme=\"") + ThemeWord(d.GetInt(u"Theme")) + u'"';
  const QString list = QString::fromUtf8(QJsonDocument(services).toJson(QJsonDocument::Compact));
  file.WriteLine(QStringLiteral("<div class=\"shariff\" data-button-style=\"standard\" data-services=\"") +
                 Html::GetHtmlAttributeString(list) + u'"' + attributes + QStringLiteral("></div>"));
}

QString claItemSocialMarketing::ExportBackend(claHtmlFile& file, claCreateWebsite& website, const QStringList& counted) {
  const claDynamicVariables& d = Dyn();
  const QString folder = QDir(website.GetSupportFolder()).filePath(QStringLiteral("shariffBackend"));
  const QString script = QDir(folder).filePath(BackendFileName());
  if (!d.GetBool(u"HasBackend")) {
    // An earlier build's script may hold the Facebook secret; it must not be published again.
    if (QFileInfo::exists(script) && !QFile::remove(script))
      throw claIOException(QStringLiteral("The old share counter %1 could not be removed.").arg(script));
    return {};
  }
  website.RequireSupportResource(QStringLiteral("shariffBackend"));
  website.RequireSupportResource(QStringLiteral("serverKit"));  // the limits of what it asks the networks
  const QString cache = QDir(website.GetSavedFolder()).filePath(QStringLiteral("shariffCache"));
  claHost::MakeFolder(cache);

  // Every page that shows the item (one of a template) has the same script: written once a run.
  website.WrittenFiles.Once(script, [&] {
    QFile templateFile(Host().DataFolder().filePath(QStringLiteral("shariffBackend.php")));
    if (!templateFile.open(QIODevice::ReadOnly))
      throw claIOException(QStringLiteral("The share counter's template %1 could not be read.").arg(templateFile.fileName()));
    // Counts are asked for the site's own pages only, by the address the project gives it (a
    // publish run fills it in once known). Without one the backend counts nothing; the build does
    // not stop to ask, as the buttons work without counts.
    const QString site = website.SiteAddress(script, claCreateWebsite::SiteAddressForm::WithoutSlash,
                                             claCreateWebsite::SiteAddressNeed::Known);
    const QString text = BackendScript(QString::fromUtf8(templateFile.readAll()), counted, site);

    // The script changes with the item and with the backend's files: its date is the later of the
    // two, so that a publish by date uploads it again. The item itself is not touched.
    const claDate modified = d.GetDate(u"ModificationDate");
    QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(modified.seconds * 1000.0)), QTimeZone::utc());
    const QDateTime folderDate = QFileInfo(folder).lastModified().toUTC();
    if (folderDate.isValid() && folderDate > date) date = folderDate;
    QStringEncoder encode(Base() ? Base()->GetCodeFileEncoding() : QStringConverter::Utf8);
    const QByteArray bytes = encode(text);
    claSiteFileSync::WriteWhenChanged(script, bytes, date);
    return true;
  });
  website.RecordWrittenFile(script);
  ExportBackendPages(website, folder);
  return Address(file, website, script);
}

void claItemSocialMarketing::ExportBackendPages(claCreateWebsite& website, const QString& folder) {
  const QString list = QDir(folder).filePath(QStringLiteral("pages.php"));
  // Every backend of the site reads the one list, which the first of them writes.
  website.WrittenFiles.Once(list, [&] {
    // The pages a whole-site run writes, by their paths below the site's root as the backend sees
    // them in a page's address (not percent-encoded: it decodes the address). A file of PHP that
    // answers 404 when it is asked for itself, so the list is no page of its own.
    QString text = QStringLiteral(
        "<?php\n// The pages of the built site, by their paths below its address.\n"
        "if (isset($_SERVER['SCRIPT_FILENAME']) && realpath((string)$_SERVER['SCRIPT_FILENAME']) === __FILE__) {\n"
        "  http_response_code(404);\n  exit;\n}\nreturn array(\n");
    const std::vector<std::unique_ptr<claPage>>& pages = website.Project->Page;
    for (size_t i = 1; i < pages.size(); ++i) {
      const claDynamicVariables& d = pages[i]->Dyn();
      if (i > 1 && (!d.GetBool(u"Active") || d.GetBool(u"IsExternalMenuLink") || !d.GetString(u"Alias").isEmpty())) continue;
      const QString path = QDir(website.GetProjectFolder()).relativeFilePath(website.GetFileOfPage(pages[i].get()));
      text += u'\'' + claCreateWebsite::GetPhpSingleQuotedString(path) + QStringLiteral("',\n");
    }
    text += QStringLiteral(");\n");
    // Dated when its pages change only, so that an unchanged site sends it once.
    QString reason;
    if (!claSiteFileSync::TryWriteWhenChanged(list, text.toUtf8(), QDateTime(), &reason))
      throw claIOException(QStringLiteral("The share counter's page list %1 could not be written: %2").arg(list, reason));
    return true;
  });
  website.RecordWrittenFile(list);
}

void claItemSocialMarketing::ExportFollow(claHtmlFile& file, claCreateWebsite& website) {
  const claDynamicVariables& d = Dyn();
  const QString follow = website.RequireSupportResource(QStringLiteral("follow"));
  const qint64 theme = d.GetInt(u"Theme");
  const QString container = theme == 1   ? QStringLiteral("socialMarketingFollowGrey")
                            : theme == 2 ? QStringLiteral("socialMarketingFollowWhite")
                                         : QStringLiteral("socialMarketingFollowStandard");
  const QString suffix = theme == 2 ? QString() : QStringLiteral("White");
  file.WriteHeaderLineOnce(QStringLiteral("<link rel=\"stylesheet\" href=\"") +
                           Address(file, website, follow + QStringLiteral("/style.css")) + u"\">");
  file.WriteLine(QStringLiteral("<div class=\"socialMarketingFollow ") + container + u"\">");
  for (const FollowNetwork* n : FollowedNetworks()) {
    const QString profile = QStringLiteral("https://") + QLatin1String(n->host) + QLatin1String(n->path) +
                            FollowIdSegment(d.GetString(n->idKey));
    const QString title = QString::fromLatin1(n->title);
    file.WriteLine(QStringLiteral("<a href=\"") + Html::GetHtmlAttributeString(profile) + QStringLiteral("\" class=\"") +
                   QLatin1String(n->icon) + QStringLiteral("\" target=\"_blank\" title=\"") + title +
                   QStringLiteral("\"><img src=\"") +
                   Address(file, website, follow + u'/' + QLatin1String(n->icon) + suffix + QStringLiteral(".svg")) +
                   QStringLiteral("\" alt=\"") + title + QStringLiteral("\"></a>"));
  }
  file.WriteLine(QStringLiteral("</div>"));
}
