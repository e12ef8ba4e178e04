#pragma once

// What the tests that make a site of a shipped design and open it in a browser share: the page
// commands' view, the design's main area and menu, the site exported and served and its start page.
#include "claProjectPageCommands.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class claItemMenu;
class claPage;
class claPageArea;
class claProject;

// The list and window as the page commands see them: the start page selected.
struct claSelectedStartPage : claPageCommandView {
  qint64 ListId() const override { return 1; }
  qint64 PreviousEntryDrawOrder() const override { return 0; }
  void ShowListEntry(qint64) override {}
  void InvalidateList() override {}
  void SetSaveChanged() override {}
  QString ProjectFile() const override { return {}; }
  QString ChooseAliasItem(bool) override { return {}; }
};

// The design file at `path` read as the design chooser reads it; null when it cannot be read.
std::unique_ptr<claProject> claReadDesign(const QString& path);

// The file name `page` was exported under in the site folder `root` (".php" or ".html").
QString claPageFileOf(const QString& root, const claPage& page);

// The area of `page` that is the page's main content, by its template's landmark; null if none is.
claPageArea* claMainArea(claProject& project, claPage& page);

// The first menu on the design's shared areas; null when it has none.
claItemMenu* claSharedMenu(claProject& project);

// The project exported into `folder` as the user exports a site; false, with `why`, when the build
// made no website.
bool claExportSite(claProject& project, const QString& folder, QString* why);

// The project exported into the server's folder, then the server started on it, as a visitor gets
// the site.
template <class Server>
bool claBuildAndServe(claProject& project, Server& server, QString* why) {
  return claExportSite(project, server.Root(), why) && server.Start(why);
}

// The start page of the site exported into `folder`: a design with mobile pages redirects phones
// from its start page, which is a PHP page then.
QString claStartPageOf(const QString& folder);

template <class Server>
QUrl claStartPageUrl(const Server& server) {
  return QUrl(QStringLiteral("http://%1/%2").arg(server.Host(), claStartPageOf(server.Root())));
}

// The menu titles of the start page and of the pages added after it (the last of the list), in
// that order: one title each.
void claNameSitePages(claProject& project, const QStringList& titles);
