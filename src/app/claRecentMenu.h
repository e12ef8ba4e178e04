#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QMenu;

// The File menu's Open Recent submenu and the list behind it: the projects and designs opened or
// saved lately, most recent first, kept per user in a small file of the settings folder so that
// the list survives a restart. Every window's menu bar has its own submenu; each is filled from
// the one list when it opens.
class claRecentMenu {
 public:
  // Entries kept beyond this are dropped, the oldest first.
  static constexpr int kLimit = 20;

  // The file that keeps the list; empty: the list lives only in memory. Start-up sets it, tests set
  // their own.
  static void SetStore(const QString& file);
  // Reads the list from its file. Entries whose files are gone are dropped (and the file rewritten),
  // so a restart never offers a deleted project.
  static void Load();
  // The files' addresses ("file://" URLs), most recent first.
  static QStringList RecentDocumentURLs();
  // Notes a file that was read whole or saved. A file already in the list (compared without
  // regard to case) keeps its place; a new one goes to the top.
  static void AddToRecentMenu(const QString& file);
  // Empties the list.
  static void ClearMenu();
  // Takes the entry of `url` out of the list, if it is there.
  static void Remove(const QString& url);

  // How a chosen entry is opened; start-up sets it to the application's open path.
  static std::function<void(const QString& file)>& OpenDocument();
  // Makes `menu` an Open Recent submenu: filled anew from the list each time it opens.
  static void InstallRecentMenu(QMenu* menu);
  // Fills `menu`: the file entries, a separator and the clear entry.
  static void Fill(QMenu& menu);
  // The user chose the entry of `url`: a file that exists opens; one that is gone is told and
  // leaves the list.
  static void Choose(const QString& url, const QString& caption);

  // An entry's caption: the file name percent-decoded, without its extension unless
  // `showExtension`, with "&" doubled for the menu.
  static QString DisplayName(const QString& url, bool showExtension);
  // The captions of `urls` in order: entries whose captions are equal without regard to case show
  // their extensions.
  static QStringList Captions(const QStringList& urls);
};
