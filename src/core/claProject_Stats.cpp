// ExportStats: the statistics viewer of an exported site.
#include "claProject.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claSiteFileSync.h"
#include "claTextFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The settings that fill the placeholders 1 to 9 of "functions.php".
constexpr const char16_t* kStatsTexts[] = {
    u"StatsStringToday",      u"StatsStringThisMonth",  u"StatsStringThisYear",
    u"StatsStringTotal",      u"StatsStringTotalFormat", u"StatsStringTimeFormat",
    u"StatsStringDayFormat",  u"StatsStringMonthFormat", u"StatsStringOpenWebsite"};

QString Placeholder(int i) { return QStringLiteral("<!%PLACEHOLDER#") + QString::number(i + 1) + QStringLiteral("%!>"); }

// A template of the data folder, decoded as UTF-8 with every line end made "\n", and its
// modification date in seconds since 1970.
struct Template {
  QString text;
  double modified = 0;
};

Template ReadTemplate(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw claIOException(QStringLiteral("Cannot read the statistics template %1: %2").arg(path, file.errorString()));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw claIOException(QStringLiteral("Cannot read the statistics template %1: %2").arg(path, file.errorString()));
  Template t;
  t.text = QString::fromUtf8(bytes);
  t.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.text.replace(u'\r', u'\n');
  t.modified = QFileInfo(file).lastModified().toMSecsSinceEpoch() / 1000.0;
  return t;
}

// The program brings newer statistics files than the project's last change: the rewritten files
// then carry the build time, so that a publish sends them although the project did not change.
// Bookkeeping of the build, not an edit the user could undo: the run moves its own date, which the
// project takes at the job's finish.
void MoveDateForTemplate(claCreateWebsite& website, const Template& t) {
  if (t.modified > website.ProjectModificationDate().seconds)
    website.MoveProjectModificationDate(claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
}

QDateTime FileDate(const claCreateWebsite& website) {
  return QDateTime::fromMSecsSinceEpoch(qint64(website.ProjectModificationDate().seconds * 1000.0), Qt::UTC);
}

// Attribute values of the fixed head lines stand between double quotes.
QString Quoted(const char* value) { return u'"' + QString::fromLatin1(value) + u'"'; }

}  // namespace

void claProject::ExportStats(claHtmlFile* /*html*/, claCreateWebsite& website, bool /*flag*/) {
  claDynamicVariables& d = *mDyn;
  website.GetSavedFolder();

  const QString source = Host().DataFolder().filePath(QStringLiteral("stats"));
  if (!QFileInfo(source).isDir())
    throw claIOException(QStringLiteral("The data folder has no statistics folder %1.").arg(source));
  const QString folder = website.GetSupportFolder() + QStringLiteral("/stats");
  // The viewer's pictures and scripts of an earlier build are brought up to date; the two pages are
  // written below in any case.
  for (const QString& told :
       claSiteFileSync::CopyWhenChanged(source, folder, {QStringLiteral("index.php"), QStringLiteral("functions.php")}))
    website.ReportWarning(told);

  // The templates come from the data folder, never from the site: after a first build the site's
  // copies are the finished files, and wrapping them again would nest one document in another.
  const Template page = ReadTemplate(source + QStringLiteral("/index.php"));
  MoveDateForTemplate(website, page);
  {
    claTextFile file(folder + QStringLiteral("/index.php"), FileDate(website), GetCodeFileEncoding());
    claHtmlFile html(&file, nullptr, nullptr);
    html.Title = QStringLiteral("Site Stats");
    html.RequiresSpinner = true;
    html.WriteHeaderLine(QStringLiteral("<meta name=") + Quoted("viewport") + QStringLiteral(" content=") +
                         Quoted("initial-scale=1.0, user-scalable=0") + QStringLiteral(" />"));
    html.WriteHeaderLine(QStringLiteral("<meta name=") + Quoted("apple-mobile-web-app-capable") +
                         QStringLiteral(" content=") + Quoted("yes") + QStringLiteral(" />"));
    html.WriteHeaderLine(QStringLiteral("<link rel=") + Quoted("apple-touch-icon") + QStringLiteral(" href=") +
                         Quoted("iPhoneIcon.png") + QStringLiteral(" sizes=") + Quoted("57x57") + u'>');
    html.WriteHeaderLine(QStringLiteral("<link rel=") + Quoted("apple-touch-icon") + QStringLiteral(" href=") +
                         Quoted("iPhoneRetinaIcon.png") + QStringLiteral(" sizes=") + Quoted("114x114") + u'>');
    html.WriteHeaderLine(QStringLiteral("<link href=") + Quoted("iPhoneSpashScreen.png") + QStringLiteral(" media=") +
                         Quoted("(device-width: 320px)") + QStringLiteral(" rel=") +
                         Quoted("apple-touch-startup-image") + u'>');
    html.WriteHeaderLine(QStringLiteral("<link href=") + Quoted("iPhoneRetinaSpashScreen.png") +
                         QStringLiteral(" media=") + Quoted("(device-width: 320px) and (-webkit-device-pixel-ratio: 2)") +
                         QStringLiteral(" rel=") + Quoted("apple-touch-startup-image") + u'>');
    html.WriteHeaderLine(
        QStringLiteral("<link href=") + Quoted("iPhone5SpashScreen.png") + QStringLiteral(" media=") +
        Quoted("(device-width: 320px) and (device-height: 568px) and (-webkit-device-pixel-ratio: 2)") +
        QStringLiteral(" rel=") + Quoted("apple-touch-startup-image") + u'>');
    html.Write(page.text);
    html.ExportFile(website);
  }

  Template functions = ReadTemplate(source + QStringLiteral("/functions.php"));
  MoveDateForTemplate(website, functions);
  // Each placeholder stands between the single quotes of a PHP string: the text is escaped for
  // that string, so a quote, a backslash or "?>" in a setting stays text and never becomes code.
  // The places are found in the template before anything is filled in, so a text that itself
  // reads like a later placeholder is not taken for it.
  std::vector<std::pair<qsizetype, int>> places;  // position in the template, placeholder index
  for (int i = 0; i < 9; ++i) {
    const qsizetype at = functions.text.indexOf(Placeholder(i));
    if (at >= 0) places.emplace_back(at, i);
  }
  std::sort(places.begin(), places.end());
  QString filled;
  filled.reserve(functions.text.size() + 256);
  qsizetype done = 0;
  for (const auto& [at, i] : places) {
    filled += QStringView(functions.text).mid(done, at - done);
    filled += claCreateWebsite::GetPhpSingleQuotedString(d.GetString(kStatsTexts[i]));
    done = at + Placeholder(i).size();
  }
  filled += QStringView(functions.text).mid(done);

  claTextFile file(folder + QStringLiteral("/functions.php"), FileDate(website), GetCodeFileEncoding());
  file.Write(filled);
  file.Close();
}
