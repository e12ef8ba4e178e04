#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

class QDir;
class QObject;

// The language table: every text the user sees, and every localised text an export writes, is
// looked up here by key.
//
// File format of "strings.txt" (UTF-8, one entry a line, "Key: value", split at the first ": "):
// whole-line "/*" ... "*/" comment blocks (not nested), "//" line comments, empty lines skipped.
// A key part holding a blank is a platform-prefixed line ("LINUX MenuFileQuit: Quit"). This is the
// Linux build: it takes the lines whose prefix is "LINUX" (any letter case) and skips every other
// prefix ("MAC", "WIN", ...), so one file can carry the wording of each desktop.
// Keys compare without letter case; the line nearer the top wins.
//
// Threads: Initialize (and LoadLanguageFile) run once on the main thread during start-up, before
// any worker exists; afterwards the table is only read, so lookups from builds and publishing
// threads take no lock. Loading a table while workers run is not supported.
class Multilingual {
 public:
  Multilingual() = delete;

  // The built-in language folder, used when the system's language has no folder of its own.
  static constexpr const char* kDefaultLanguageFolder = "01 en";

  // Selects the language folder `languageName` in `multilingualFolder` and loads its "strings.txt",
  // with the "01 en" table behind another language. A missing folder falls back to "01 en".
  // Throws claIOException when neither exists or the file cannot be read; the table is then empty.
  // Menu bars are built after this and localised with LocalizeMenu.
  static void Initialize(const QDir& multilingualFolder, const QString& languageName);

  // Replaces the whole table by the entries of `path`, with no English table behind it; throws
  // claIOException when it cannot be read (the table is left empty).
  static void LoadLanguageFile(const QString& path);
  // The same from text already in memory.
  static void LoadLanguageText(QStringView text);
  // Changes whenever the table is replaced: what was made from its texts is made again.
  static quint64 Generation();

  // The text of `key` with up to four arguments filled in: every two-character "\n" of the
  // table's text becomes a line end, then argument n replaces the first "<!%PLACEHOLDER#n%!>", in
  // the order 1 to 4, each on the result of the one before. An argument goes in as it stands (a
  // "\n" in it stays two characters). A key it lacks: the English text behind it, else "".
  // A count's word agrees with it: the table writes "<!%PLURAL#n|one|other%!>", which becomes
  // `one` when argument n is the count 1 and `other` for any other argument (both languages of
  // the program say one thing, and every other number alike), before the arguments go in.
  static QString GetString(const QString& key, const QString& p1 = {}, const QString& p2 = {},
                           const QString& p3 = {}, const QString& p4 = {});

  // GetString, and where no table has the key (a tool or test that loaded none, a start before the
  // table) the built-in `english` text filled the same way: for reasons the base layer gives, which
  // must never be empty.
  static QString GetStringOr(const QString& key, const QString& english, const QString& p1 = {}, const QString& p2 = {},
                             const QString& p3 = {}, const QString& p4 = {});

  // A table's text with up to four arguments filled in as GetString fills them, its two-character
  // "\n" already made line ends (as TextsOfFolder gives it): plurals chosen, then the arguments.
  static QString Fill(QString text, const QString& p1 = {}, const QString& p2 = {}, const QString& p3 = {},
                      const QString& p4 = {});

  // The texts of `keys` in every language the program has: the current table's first, then those of
  // the other language folders beside the current one (each file read afresh), each text once, with
  // "\n" a line end as GetString gives it. A key a table lacks adds nothing. For recognising a
  // text the program wrote under another interface language; any thread once start-up is done.
  static QHash<QString, QStringList> TextsInEveryLanguage(const QStringList& keys);

  // The texts of every key that begins with `prefix`, read afresh from the table of the language
  // folder `languageFolderName` of `multilingualFolder`, with the "01 en" table behind for the
  // keys it lacks; "\n" a line end as GetString gives it, placeholders left in. Sorted by key
  // (letter case aside), each key once as the first table naming it spells it. For what a build writes in another language
  // than the program's own (the site's); any thread. A folder without a table gives the English.
  static QList<std::pair<QString, QString>> TextsOfFolder(const QDir& multilingualFolder,
                                                          const QString& languageFolderName, QStringView prefix);

  // The language folder name for `language` (a locale name such as "de" or "pt_BR"; empty means
  // the user's preferred system languages), from the table "languages.txt" of
  // `multilingualFolder`; "01 en" when the table has none.
  static QString SystemLanguage(const QDir& multilingualFolder, const QString& language = {});

  // The folder of the current language (absolute path): of Initialize's choice, or of the file
  // LoadLanguageFile read; empty for a table loaded from text, and until either succeeded.
  static QString LanguageFolder();
  // The language code of a folder name ("02 de" -> "de").
  static QString LanguageCode(const QString& languageFolderName);

  // Sets the caption of each menu bar item from its key. Items are found by object name among
  // the QActions below `menuBar` (a menu's title is its menuAction()). An item the menu bar does
  // not have throws claNilObjectException; the items before it keep their new captions.
  static void LocalizeMenu(QObject& menuBar, const QString& appName);

  struct MenuCaption {
    QString item;
    QString key;
    bool takesAppName;
  };
  // The items LocalizeMenu sets, in its order, with their keys.
  static const QList<MenuCaption>& MenuCaptions();
};
