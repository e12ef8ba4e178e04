// The site build: which pages a run builds and in what order, the site stylesheet, the shop's
// product list, robots.txt and sitemap.xml, alias pages and the local publish manifest.
#include "claProject.h"
#include "claItemWalk.h"

#include "Multilingual.h"
#include "claAllocator.h"
#include "claCodeSnippets.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claEmbeddedFonts.h"
#include "claException.h"
#include "claFileWriter.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claItemPicture.h"
#include "claItemText.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPerformProgress.h"
#include "claPlaceCodeSnippetEngineTextFile.h"
#include "claShowMissingValues.h"
#include "claSolvantoInfoFile.h"
#include "claSpace.h"
#include "claStyle.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// In UTC: the date only stamps the file, and a local time would go through the time zone rules
// again for every page written (and could land an hour off in the hour a clock change repeats).
QDateTime ToDateTime(claDate date) { return QDateTime::fromMSecsSinceEpoch(qint64(date.seconds * 1000.0), Qt::UTC); }

// Whether a page after the first takes part in the run: chosen (or a whole-site run), no mere menu
// link to elsewhere, and published (or shown in a preview). Alias pages pass here and are copied
// after the pages.
bool IsSelected(const claPage& page, const claPage* only, bool preview) {
  if (only && only != &page) return false;
  if (page.Dyn().GetBool(u"IsExternalMenuLink")) return false;
  return preview || page.Dyn().GetBool(u"Active");
}

// `writer`: where the finished document goes to be written, or none to write it here.
void BuildPage(claProject& project, claPage& page, claCreateWebsite& website, bool wholeSite, claFileWriter* writer) {
  claTextFile file(website.GetFileOfPage(&page), ToDateTime(website.PageModificationDate(page)),
                   project.GetCodeFileEncoding(), writer);
  claHtmlFile html(&file, &page, &project);
  page.Export(html, website);
  if (wholeSite) {
    // The user's snippets belong into the published page only; the code view places them itself.
    file.PlaceCodeSnippetsEngine = std::make_unique<claPlaceCodeSnippetEngineTextFile>(&file, &website);
    file.PlaceCodeSnippetsEngine->Snippet = &page.Snippets().Snippet;
  }
  html.ExportFile(website);
}

// Whether the page loop below builds the page at `index` of the project's list.
bool IsBuilt(const claProject& project, size_t index, const claPage* only, bool preview) {
  const claPage& page = *project.Page[index];
  if (index == 1) return !only || only == &page;
  return IsSelected(page, only, preview) && page.Dyn().GetString(u"Alias").isEmpty();
}

// What the run prepares of the pages it builds before they are written, found in one walk over
// their items: the text items they export (those of the pages' areas and of the template areas
// these are based on, each once; none of a page whose content is off), and the picture items of the
// pages' own areas, in the order the pages are built. The same walk asks every item it passes
// whether it sets cookies, and keeps the areas where none does: the site's cookie question, which
// every page's notice asks, then does not walk their items again.
struct ItemsToPrepare {
  std::vector<claItemText*> texts;
  std::vector<char> ownText;        // per text: of the page's own area, not of a template
  std::vector<size_t> pageTextEnd;  // per page built, in build order: where its texts end
  std::vector<const claItemPicture*> pictures;
  QSet<const claPageArea*> cookieFree;
};

ItemsToPrepare ItemsToBuild(const claProject& project, const claPage* only, bool preview) {
  ItemsToPrepare out;
  std::unordered_set<const claPageArea*> seen;
  // The type name first: a cast across the libraries compares type names itself, for every item of
  // every page, and nearly all of them are something else.
  // `own`: the page's own area (not a template it is based on), whose pictures are the page's.
  const auto walk = [&out](const claPageArea& area, bool texts, bool own) {
    bool cookies = false;
    for (const auto& space : area.Space)
      claItemWalk::Each(space->Item, [&](claPageItem& each) {
        claPageItem* item = &each;
        if (!cookies) cookies = item->CallUseCookies();
        if (texts && item->Type() == u"Text") {
          if (auto* text = dynamic_cast<claItemText*>(item)) {
            out.texts.push_back(text);
            out.ownText.push_back(own);
          }
        } else if (own && item->Type() == u"Picture") {
          if (const auto* picture = dynamic_cast<const claItemPicture*>(item)) out.pictures.push_back(picture);
        }
      });
    if (!cookies) out.cookieFree.insert(&area);
  };
  for (size_t i = 1; i < project.Page.size(); ++i) {
    const claPage& page = *project.Page[i];
    if (!IsBuilt(project, i, only, preview)) continue;
    struct PageEnd {
      ItemsToPrepare& out;
      ~PageEnd() { out.pageTextEnd.push_back(out.texts.size()); }
    } end{out};
    const bool content = !page.Dyn().GetBool(u"DisableContent");
    for (size_t a = 1; a < page.Area.size(); ++a) {
      if (!content) {
        walk(*page.Area[a], false, true);
        continue;
      }
      // The same walk as the page's rows take, the page's own area first; a chain that comes back
      // to an area ends there.
      const std::vector<claPageArea*> chain = page.Area[a]->TemplateChain();
      for (size_t c = 0; c < chain.size(); ++c) {
        const bool texts = seen.insert(chain[c]).second;
        if (texts || c == 0) walk(*chain[c], texts, c == 0);
      }
    }
  }
  return out;
}

}  // namespace

// Puts the product records in front of the first closing PHP tag of the shop's product list, in
// one pass: the records keep their order, and a record that itself holds "?>" cannot draw the
// next one into its own text.
void claProject::MergeStoreProducts(claCreateWebsite& website) {
  if (!StoreProducts) return;
  const claStoreProducts& products = *StoreProducts;
  const QString path = website.GetSupportFolder() + QStringLiteral("/store/products.php");
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly))
    throw claIOException(QStringLiteral("Cannot read the shop's product list %1: %2").arg(path, in.errorString()));
  QString text = QString::fromUtf8(in.readAll());
  in.close();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

  const qsizetype close = text.indexOf(QStringLiteral("?>"));
  if (close >= 0) {
    qsizetype size = 0;
    for (const QString& record : products.Records) size += record.size();
    QString merged;
    merged.reserve(text.size() + size);
    merged.append(QStringView(text).first(close));
    for (const QString& record : products.Records) merged.append(record);
    merged.append(QStringView(text).sliced(close));
    text = std::move(merged);
  }
  const QDateTime date = products.ModificationDate ? ToDateTime(*products.ModificationDate) : QDateTime::currentDateTime();
  claTextFile out(path, date, GetCodeFileEncoding());
  out.Write(text);
  out.Close();
}

namespace {

void WriteManifest(claProject& project, claCreateWebsite& website, const QString& websiteName) {
  website.SolvantoInfoFile = std::make_unique<claSolvantoInfoFile>();
  claSolvantoInfoFile& manifest = *website.SolvantoInfoFile;
  const QString root = website.GetProjectFolder();
  website.FillSolvantoInfoFile(root, manifest);
  // A folder's own date is the moment the run made it; it carries the site's date instead, so that
  // an unchanged site's folders compare equal with the server's and are not made again.
  const QString siteDate =
      ToDateTime(website.SiteModificationDate()).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  for (const QString& key : manifest.Entries().keys())
    if (claSolvantoInfoFile::Entry* entry = manifest.GetFileInfo(key); entry && entry->IsFolder)
      entry->ModificationDate = siteDate;
  manifest.WebsiteId = project.Dyn().GetInt(u"WebsiteId");
  manifest.WebsiteName = websiteName;

  const QString ownFile = root + QStringLiteral("/solvanto_info.txt");
  manifest.AddFile(ownFile, website.GetPathToFile(root, ownFile, false, false));
  if (claSolvantoInfoFile::Entry* own = manifest.GetFileInfo(QStringLiteral("solvanto_info.txt")))
    own->Permissions = 0700;

  // Plain bytes: the manifest is read by the upload as UTF-8 whatever the site's code encoding. A
  // new file, so that the earlier one is not changed under its second name; whatever the name
  // named (a link included) goes.
  const QByteArray bytes = manifest.GetData(Host().LongVersion()).toUtf8();
  const QByteArray native = QFile::encodeName(ownFile);
  const auto fail = [&ownFile](int error) {
    throw claIOException(QStringLiteral("Cannot write the file %1: %2").arg(ownFile, qt_error_string(error)));
  };
  ::unlink(native.constData());
  int fd;
  do {
    fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail(errno);
  for (qsizetype at = 0; at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      fail(error);
    }
    at += n;
  }
  ::fchmod(fd, 0700);
  if (::close(fd) != 0 && errno != EINTR) fail(errno);

  // Only the manifest kept for the upload: the scripts' data folder must be writable there. The
  // walk names folders with their closing "/".
  const QString saved = project.GetSupportFolderName() + QStringLiteral("/saved");
  for (const QString& key : {QString(saved + QLatin1Char('/')), saved})
    if (claSolvantoInfoFile::Entry* entry = manifest.GetFileInfo(key)) entry->Permissions = 0777;
}

}  // namespace

std::unique_ptr<claCreateWebsite> claProject::Export(const QString& folder, bool publish, bool preview,
                                                     bool exportRun, const QString& websiteName,
                                                     claPerformProgress* progress, claPage* page) {
  const bool singlePage = page != nullptr;
  claAllocator::ForManyThreads();
  // Every setting read during the run yields its base value; the variant set is the thread's own,
  // so the editor of another window keeps its set meanwhile.
  claVarSetScope baseValues(0);
  std::unique_ptr<claCreateWebsite> website;
  try {
    if (!progress) throw claNilObjectException(QStringLiteral("The site build has no progress record."));
    const qint64 pages = qint64(Page.size()) - 1;
    // The first round collects the settings the site lacks instead of asking for each where it is
    // met; the user fills them all in one sheet, and a second round builds with them. A site that
    // lacks nothing is built once.
    QHash<QString, QString> answered;
    for (int round = 0; round < 2; ++round) {
      progress->Maximum = std::max<qint64>(pages, 0);
      progress->Value = 0;
      website = std::make_unique<claCreateWebsite>(this, folder, publish, preview, exportRun, singlePage);
      claCreateWebsite& w = *website;
      w.CollectMissingValues = round == 0;
      for (auto it = answered.cbegin(); it != answered.cend(); ++it) w.SetLastBuildErrorData(it.key(), it.value());
      StoreProducts.reset();

      claDynamicVariables& d = *mDyn;
      // Pages built by another version of the program differ: the run dates them as changed now.
      if (d.GetString(u"SolvantoVersion") != Host().ShortVersion())
        w.MoveProjectModificationDate(claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});

      if (d.GetBool(u"IncludeStats") && !w.Preview) ExportStats(nullptr, w, false);

      // The pages' files are written on threads of their own while the next page is built; a build
      // of one page writes it itself, as quickly. Nothing else of the run reads them from the disk
      // before the writer has finished: the alias copies, the manifest and a cancelled run's
      // clean-up all come after it.
      std::optional<claFileWriter> writer;
      if (!singlePage && pages > 1) writer.emplace(claFileWriter::ThreadsForBuild());
      const auto cancel = [&website, &writer]() {
        if (writer) writer->Wait();
        website->DeleteOwnOutput();
        return nullptr;
      };

      // The pages' texts are built from their keys on every processor. Meanwhile this thread starts
      // the pictures, which are decoded, scaled and encoded on the pool while the pages are written,
      // in the order the pages meet them, and makes what the first page would otherwise stop for: the
      // run's page tables and, for a whole site, whether it sets cookies (a walk of every item that
      // the cookie notice asks for; a one-page preview leaves it to the notice).
      claItemPicture::PreparedRenderings pictures(w);
      ItemsToPrepare prepared = ItemsToBuild(*this, page, w.Preview);
      w.CookieFreeAreas = std::move(prepared.cookieFree);
      // The texts are built a window of pages at a time, and those the run built of the pages' own
      // areas are let go once the window's pages are written: a large site's texts, all built at
      // once, were a good part of its build's memory. Template areas' texts serve many pages and stay.
      constexpr size_t kWindowTexts = 4096;
      size_t pagesBuilt = 0, windowEnd = 0, textsPrepared = 0;
      std::vector<claItemText*> release;
      // The runs of the window before are freed on a thread of their own while the pages go on;
      // one window's at a time, and all of them before the run ends.
      std::thread freeing;
      struct JoinAtEnd {
        std::thread& thread;
        ~JoinAtEnd() {
          if (thread.joinable()) thread.join();
        }
      } joinFreeing{freeing};
      const auto letGo = [&] {
        if (freeing.joinable()) freeing.join();
        // A page's few texts go at once: a thread would cost more than freeing them.
        if (singlePage) claItemText::ReleaseBuilt(release);
        else if (!release.empty())
          freeing = std::thread([parts = std::make_shared<claItemText::Released>(claItemText::TakeBuilt(release))]() mutable {
            parts.reset();
          });
        release.clear();
      };
      const auto nextWindow = [&](const std::function<void()>& meanwhile) {
        letGo();
        const std::vector<size_t>& ends = prepared.pageTextEnd;
        while (windowEnd < ends.size() && (windowEnd == pagesBuilt || ends[windowEnd - 1] - textsPrepared < kWindowTexts))
          ++windowEnd;
        const size_t textsEnd = windowEnd > 0 ? ends[windowEnd - 1] : 0;
        const std::vector<claItemText*> window(prepared.texts.begin() + qsizetype(textsPrepared),
                                               prepared.texts.begin() + qsizetype(textsEnd));
        std::vector<claItemText*> own;
        for (size_t t = textsPrepared; t < textsEnd; ++t)
          if (prepared.ownText[t]) own.push_back(prepared.texts[t]);
        release = claItemText::NotBuilt(own);
        textsPrepared = textsEnd;
        claItemText::PrepareForExport(window, meanwhile);
      };
      const auto build = [&](claPage& p) {
        if (pagesBuilt == windowEnd) nextWindow({});
        BuildPage(*this, p, w, !singlePage, writer ? &*writer : nullptr);
        ++pagesBuilt;
        // A page that could not be written ends the run as the failed write of a page always did.
        if (writer && writer->Failed()) writer->Finish();
      };
      nextWindow([&] {
        for (const claItemPicture* item : prepared.pictures) pictures.Start(*item);
        w.Pages();
        if (!singlePage) w.ProjectUsesCookies();
        // The pages' folders, made here while the texts are built rather than one by one between
        // the pages, where each waited on the file system's locks that the writer's threads hold
        // for the files they create. In build order, up to a page whose file cannot be named: the
        // page loop meets that page and reports it in its turn.
        if (writer) {
          try {
            for (size_t i = 1; i < Page.size(); ++i)
              if (IsBuilt(*this, i, page, w.Preview)) w.GetFileOfPage(Page[i].get());
          } catch (const std::exception&) {
          }
        }
      });

      claPage* first = pages >= 1 ? Page[1].get() : nullptr;
      if (first && (!page || page == first)) build(*first);
      if (w.CancelBuild) return cancel();
      progress->Value = 1;
      mMedia->ResetMemory();

      for (qint64 i = 2; i <= pages; ++i) {
        claPage& p = *Page[size_t(i)];
        if (IsSelected(p, page, w.Preview) && p.Dyn().GetString(u"Alias").isEmpty()) build(p);
        if (w.CancelBuild) return cancel();
        progress->Value = i;
        mMedia->ResetMemory();
        QThread::yieldCurrentThread();
      }
      letGo();
      if (writer) writer->Finish();

      progress->Maximum = 0;
      if (w.StyleFile->TakesUtf8()) w.StyleFile->WriteUtf8(w.Style->ExportStyleUtf8());
      else w.StyleFile->Write(w.Style->ExportStyle());
      w.StyleFile->Write(mEmbeddedFonts->Export(w));
      // Dated by what it holds: an edit of a page that leaves the styles as they were does not
      // send the stylesheet again.
      w.StyleFile->SetDate(w.StyleFile->ContentDate(d.GetString(u"PageUrl")));
      w.StyleFile->Close();

      if (StoreProducts) MergeStoreProducts(w);
      if (!w.Preview && d.GetBool(u"RobotsTxtCreate")) ExportRobotsTxt(w);
      if (!w.Preview && d.GetBool(u"SitemapXmlCreate")) ExportSitemapXml(w);

      for (qint64 i = 2; i <= pages; ++i) {
        claPage& p = *Page[size_t(i)];
        const bool alias = IsSelected(p, page, w.Preview) && !p.Dyn().GetString(u"Alias").isEmpty();
        if (alias) p.ExportAlias(QFileInfo(w.GetFileOfPage(&p)).absolutePath(), w);
        if (w.CancelBuild) return cancel();
        // Only a copy gives way to other threads after it: a page that is no alias costs a look.
        if (alias) QThread::yieldCurrentThread();
      }

      if (w.CollectMissingValues && !w.MissingValues().empty()) {
        const claShowMissingValues ask(&w);
        if (!ask.Confirmed) return cancel();
        answered = w.AllLastBuildErrorData();
        // The next round starts from what the folder held before this one.
        website->DeleteOwnOutput();
        website.reset();
        continue;
      }

      w.KeepOutput();
      if (!w.Preview) WriteManifest(*this, w, websiteName);
      return website;
    }
    return nullptr;
  } catch (const std::exception&) {
    // Every failure of the program's own and of the library: one report, and the output stays for
    // the user to look at.
    if (website) website->KeepOutput();
    Host().ProgramError(Multilingual::GetString(QStringLiteral("ProjectBuildException")));
  }
  return nullptr;
}
