#include "claRecentMenu.h"

#include "Multilingual.h"
#include "claHost.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QSaveFile>
#include <QUrl>

namespace {

struct RecentList {
  QString store;
  QStringList urls;
};

RecentList& List() {
  static RecentList list;
  return list;
}

// The list reaches its file whole or not at all: a crash while writing leaves the old list.
void Save() {
  const RecentList& list = List();
  if (list.store.isEmpty()) return;
  QSaveFile file(list.store);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QJsonDocument(QJsonArray::fromStringList(list.urls)).toJson(QJsonDocument::Indented));
  file.commit();
}

QString LocalFile(const QString& url) { return QUrl(url).toLocalFile(); }

bool Exists(const QString& url) {
  const QString file = LocalFile(url);
  return !file.isEmpty() && QFileInfo(file).isFile() && QFileInfo(file).isReadable();
}

}  // namespace

void claRecentMenu::SetStore(const QString& file) {
  List().store = file;
  List().urls.clear();
}

void claRecentMenu::Load() {
  RecentList& list = List();
  list.urls.clear();
  if (list.store.isEmpty()) return;
  QFile file(list.store);
  if (!file.open(QIODevice::ReadOnly)) return;
  // A damaged list is no reason to stop the start: what is readable of it is kept.
  const QJsonArray entries = QJsonDocument::fromJson(file.read(1 << 20)).array();
  bool dropped = false;
  for (const QJsonValue& entry : entries) {
    const QString url = entry.toString();
    if (list.urls.size() < kLimit && Exists(url) && !list.urls.contains(url))
      list.urls.append(url);
    else
      dropped = true;
  }
  if (dropped) Save();
}

QStringList claRecentMenu::RecentDocumentURLs() { return List().urls; }

void claRecentMenu::AddToRecentMenu(const QString& file) {
  RecentList& list = List();
  const QString url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded);
  // Paths are told apart by letter case, as the file system does: "Site.svp" and "site.svp" are
  // two projects.
  if (list.urls.contains(url)) return;
  list.urls.prepend(url);
  while (list.urls.size() > kLimit) list.urls.removeLast();
  Save();
}

void claRecentMenu::ClearMenu() {
  List().urls.clear();
  Save();
}

void claRecentMenu::Remove(const QString& url) {
  if (List().urls.removeAll(url) > 0) Save();
}

std::function<void(const QString&)>& claRecentMenu::OpenDocument() {
  static std::function<void(const QString&)> open;
  return open;
}

void claRecentMenu::InstallRecentMenu(QMenu* menu) {
  if (!menu) return;
  Fill(*menu);
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { Fill(*menu); });
}

void claRecentMenu::Fill(QMenu& menu) {
  menu.clear();
  const QStringList urls = List().urls;
  const QStringList captions = Captions(urls);
  for (qsizetype i = 0; i < urls.size(); ++i) {
    QAction* entry = menu.addAction(captions[i]);
    entry->setData(urls[i]);
    const QString url = urls[i];
    // The caption shows "&&" for "&": the message names the file as the menu shows it.
    const QString shown = QString(captions[i]).replace(QStringLiteral("&&"), QStringLiteral("&"));
    QObject::connect(entry, &QAction::triggered, &menu, [url, shown] { Choose(url, shown); });
  }
  menu.addSeparator();
  QAction* clear = menu.addAction(Multilingual::GetString(QStringLiteral("MenuOpenRecentClearMenu")));
  QObject::connect(clear, &QAction::triggered, &menu, [] { ClearMenu(); });
}

void claRecentMenu::Choose(const QString& url, const QString& caption) {
  if (Exists(url)) {
    if (OpenDocument()) OpenDocument()(LocalFile(url));
    return;
  }
  // A project that is gone stays gone: its entry would only fail again.
  List().urls.removeAll(url);
  Save();
  Host().Error(Multilingual::GetString(QStringLiteral("AppRecentFileUnavailable"), caption));
}

QString claRecentMenu::DisplayName(const QString& url, bool showExtension) {
  QStringList fields = url.split(QLatin1Char('/'));
  if (url.endsWith(QLatin1Char('/')) && fields.size() > 1) fields.removeLast();
  QString name = fields.isEmpty() ? QString() : fields.last();
  if (!showExtension) {
    // A name without a dot has no extension to hide: it shows whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) name.truncate(dot);
  }
  name = QUrl::fromPercentEncoding(name.toUtf8());
  return name.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QStringList claRecentMenu::Captions(const QStringList& urls) {
  QStringList captions;
  QHash<QString, qsizetype> seen;  // caption in lower case -> the entry first shown with it
  for (qsizetype i = 0; i < urls.size(); ++i) {
    captions << DisplayName(urls[i], false);
    const QString key = captions[i].toLower();
    if (const auto it = seen.constFind(key); it != seen.cend()) {
      captions[*it] = DisplayName(urls[*it], true);
      captions[i] = DisplayName(urls[i], true);
    }
    seen.insert(captions[i].toLower(), i);
  }
  return captions;
}
