/*
 * Loads a language's strings.txt into a process-wide table and answers lookups by key, with a
 * second table of the default language behind it for keys the first one lacks. Loading goes
 * through ParseLines into Table::Append; GetString picks the text, turns written "\n" pairs into
 * line breaks and has Fill put in the arguments. TextsInEveryLanguage and TextsOfFolder read the
 * language files afresh and leave both tables as they are. The tables have no lock, so a load must
 * not overlap a lookup on another thread; only the change counter and the recorder pointer are
 * atomic.
 */
#include "Multilingual.h"
#include "MultilingualChecks.h"

#include "claDynamicVariables.h"
#include "claException.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMap>
#include <QObject>
#include <QSet>

#include <atomic>
#include <vector>

namespace {

struct Entry {
  QString key;
  QString value;
};

// The table in file order, and an index from the folded key to the first entry of that key.
std::atomic<quint64> generation{0};

// `entries` keeps repeated lines as well, in the file's spelling, while `index` leads to the first
// line of each folded key. The index holds positions, not pointers, so it stays valid while the
// vector grows.
struct Table {
  std::vector<Entry> entries;
  QHash<QString, qsizetype> index;
  QString languageFolder;

  void Clear() {
    entries.clear();
    index.clear();
    // One load clears both tables, some of them repeatedly, so the counter can rise by several
    // steps. Compare it for a change, not for a difference of one.
    generation.fetch_add(1, std::memory_order_relaxed);
  }
  void Append(QString key, QString value) {
    QString folded = claDynamicVariables::FoldKey(key);
    // The first line of a key wins. That is what lets a platform line work: "linux Key: a" above
    // "Key: b" gives "a", but below it the platform line would have no effect.
    if (!index.contains(folded)) index.insert(std::move(folded), qsizetype(entries.size()));
    entries.push_back({std::move(key), std::move(value)});
  }
};

// Created on first use, so a lookup does not depend on the order in which globals are set up.
Table& TheTable() {
  static Table table;
  return table;
}

// The built-in language's table behind a chosen other language: a key a translation lacks shows
// the English text instead of a blank caption.
Table& FallbackTable() {
  static Table table;
  return table;
}

// Not owned: whoever sets a recorder must keep it alive until another one or null takes its place.
std::atomic<MultilingualChecks::LookupRecorder*> lookupRecorder{nullptr};

const QString kPlatformPrefix = QStringLiteral("linux");

// Calls `accept(key, value, platformLine)` for each entry line of a language file, in file order;
// `platformLine` says the key came after this platform's prefix.
template <typename Accept>
void ParseLines(QStringView text, Accept&& accept) {
  // A byte order mark left in place would become part of the first line and spoil its key or
  // comment sign.
  if (text.startsWith(QChar(0xFEFF))) text = text.mid(1);
  bool inComment = false;
  qsizetype start = 0;
  // With "<=" the loop also runs when `start` is at the very end; that last line is empty and is
  // skipped below. It ends because `start` then becomes size + 1.
  while (start <= text.size()) {
    qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0) end = text.size();
    QStringView line = text.mid(start, end - start);
    start = end + 1;
    // Files edited on Windows end their lines in CR LF.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);

    if (line == u"/*") {
      inComment = true;
      continue;
    }
    if (line == u"*/") {
      inComment = false;
      continue;
    }
    if (inComment || line.isEmpty() || line.startsWith(u"//")) continue;

    // The first ": " separates, so a value may hold more of them: "Key: a: b" gives the value "a:
    // b".
    const qsizetype colon = line.indexOf(u": ");
    if (colon < 0) continue;  // nothing usable on a line without a separator
    const QStringView keyPart = line.left(colon);
    const QStringView value = line.mid(colon + 2);
    if (!keyPart.contains(QLatin1Char(' '))) {
      accept(keyPart, value, false);
      continue;
    }
    // A key part with a blank must start with the platform's word: "linux MenuFile: x" gives the
    // key "MenuFile", and any other first word drops the line. Two blanks after the prefix make
    // the second word empty, which drops the line as well.
    const QList<QStringView> words = keyPart.split(QLatin1Char(' '));
    if (words[0].compare(kPlatformPrefix, Qt::CaseInsensitive) != 0) continue;
    if (words.size() < 2 || words[1].isEmpty()) continue;
    accept(words[1], value, true);
  }
}

// Replaces one occurrence only; a second copy of the same marker stays in the text.
void ReplaceFirst(QString& text, QStringView marker, const QString& argument) {
  const qsizetype at = text.indexOf(marker);
  if (at >= 0) text.replace(at, marker.size(), argument);
}

// Each "<!%PLURAL#n|one|other%!>" of a table's text becomes `one` when argument n is the count 1,
// else `other`. A marker without its end or its two forms stays as it is.
void ChoosePlurals(QString& text, const QString* const arguments[4]) {
  static constexpr QStringView kStart = u"<!%PLURAL#";
  static constexpr QStringView kEnd = u"%!>";
  qsizetype from = 0;
  // With "<!%PLURAL#1|file|files%!>", a first argument "1" gives "file", and "3" or an empty one
  // gives "files".
  while ((from = text.indexOf(kStart, from)) >= 0) {
    // The marker ends at the first "%!>", so a form cannot hold a placeholder; the number has to
    // stand outside, as in "<!%PLACEHOLDER#1%!> <!%PLURAL#1|file|files%!>".
    const qsizetype end = text.indexOf(kEnd, from + kStart.size());
    if (end < 0) return;
    const QStringView inside = QStringView(text).mid(from + kStart.size(), end - from - kStart.size());
    const qsizetype bar = inside.indexOf(u'|');
    const qsizetype second = bar < 0 ? -1 : inside.indexOf(u'|', bar + 1);
    bool number = false;
    const int n = bar < 0 ? 0 : inside.left(bar).toInt(&number);
    // `number` stays false when there is no bar, so this one test covers a missing bar, a number
    // that cannot be read, one outside 1 to 4 and a missing second form.
    if (!number || n < 1 || n > 4 || second < 0) {
      from = end + kEnd.size();
      continue;
    }
    // Copied into a string of its own before the replacement, because `inside` is a view into the
    // very text being changed.
    const QString chosen =
        (arguments[n - 1]->trimmed() == u"1" ? inside.mid(bar + 1, second - bar - 1) : inside.mid(second + 1)).toString();
    text.replace(from, end + kEnd.size() - from, chosen);
    // Goes on behind the inserted form, so that it is not scanned again.
    from += chosen.size();
  }
}

// A usable language folder holds its table.
bool IsLanguageFolder(const QDir& multilingualFolder, const QString& name) {
  // An empty name is refused first: it would make the path "/strings.txt", which is absolute and
  // leaves the language folder.
  return !name.isEmpty() && QFileInfo(multilingualFolder.filePath(name + QStringLiteral("/strings.txt"))).isFile();
}

QString DeriveKey(QStringView item) {
  // A menu's title item is named after the menu and "Menu" ("FileMenu" takes "MenuFile").
  if (item.endsWith(u"Menu")) return QStringLiteral("Menu") + item.chopped(4);
  // Other items keep their whole name: "FileNew" takes "MenuFileNew".
  return QStringLiteral("Menu") + item;
}

}  // namespace

// Both tables are emptied before anything is checked, so after an exception lookups find nothing
// rather than the previous language. An unknown language falls back to the default folder with a
// warning; an empty name does so silently. It throws when the default folder has no table either.
void Multilingual::Initialize(const QDir& multilingualFolder, const QString& languageName) {
  Table& table = TheTable();
  table.Clear();
  table.languageFolder.clear();
  FallbackTable().Clear();

  QString chosen = languageName;
  if (!IsLanguageFolder(multilingualFolder, chosen)) {
    if (!languageName.isEmpty() && languageName != QLatin1String(kDefaultLanguageFolder)) {
      qWarning("Language folder \"%s\" not found in %s; using \"%s\".", qPrintable(languageName),
               qPrintable(multilingualFolder.absolutePath()), kDefaultLanguageFolder);
    }
    chosen = QString::fromLatin1(kDefaultLanguageFolder);
    if (!IsLanguageFolder(multilingualFolder, chosen)) {
      throw claIOException(
          QStringLiteral("Internal Language Error. The language \"%1\" was not found in the ressources.\n\n"
                         "Please delete this app and install it again.")
              .arg(languageName.isEmpty() ? chosen : languageName));
    }
  }
  const QString folder = QFileInfo(multilingualFolder.filePath(chosen)).absoluteFilePath();
  // Has to run before the English table is filled below, since loading the chosen language clears
  // the fallback too.
  LoadLanguageFile(folder + QStringLiteral("/strings.txt"));
  const QString english = QString::fromLatin1(kDefaultLanguageFolder);
  // When the chosen language is the default one, the fallback stays empty: it could add nothing.
  if (chosen != english && IsLanguageFolder(multilingualFolder, english)) {
    QFile file(multilingualFolder.filePath(english + QStringLiteral("/strings.txt")));
    // Without a readable English table the chosen one still works; only its gaps stay blank.
    if (file.open(QIODevice::ReadOnly)) {
      Table& fallback = FallbackTable();
      ParseLines(QString::fromUtf8(file.readAll()),
                 [&fallback](QStringView key, QStringView value, bool) { fallback.Append(key.toString(), value.toString()); });
    }
  }
  table.languageFolder = folder;
}

// A value different from one read earlier means that a table was cleared in between, so texts kept
// from before may be out of date.
quint64 Multilingual::Generation() { return generation.load(std::memory_order_relaxed); }

// Clears first, so a file that cannot be read leaves empty tables behind along with the exception.
void Multilingual::LoadLanguageFile(const QString& path) {
  TheTable().Clear();
  FallbackTable().Clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw claIOException(QStringLiteral("The language file \"%1\" cannot be read: %2").arg(path, file.errorString()));
  }
  const QByteArray bytes = file.readAll();
  // readAll() returns whatever it got before an error. Without this test, a table cut short would
  // pass as complete.
  if (file.error() != QFileDevice::NoError) {
    throw claIOException(QStringLiteral("The language file \"%1\" cannot be read: %2").arg(path, file.errorString()));
  }
  LoadLanguageText(QString::fromUtf8(bytes));
  // The table is that folder's now: LanguageFolder names it, not a language loaded before.
  TheTable().languageFolder = QFileInfo(path).absolutePath();
}

void Multilingual::LoadLanguageText(QStringView text) {
  Table& table = TheTable();
  table.Clear();
  // A bare text belongs to no folder. LoadLanguageFile therefore sets the folder only after this
  // method returns, and TextsInEveryLanguage stops at the loaded table while it is empty.
  table.languageFolder.clear();
  FallbackTable().Clear();
  ParseLines(text, [&table](QStringView key, QStringView value, bool) { table.Append(key.toString(), value.toString()); });
}

// Looks in the chosen language, then in the fallback, and returns an empty string when neither has
// the key. A key present with an empty value counts as found, so the fallback is not asked for it.
QString Multilingual::GetString(const QString& key, const QString& p1, const QString& p2, const QString& p3,
                                const QString& p4) {
  // Told before the lookup, so the recorder also hears of keys that do not exist. The acquire
  // pairs with the release in SetLookupRecorder, which makes a recorder's contents visible to this
  // thread.
  if (auto* recorder = lookupRecorder.load(std::memory_order_acquire)) recorder->Looked(key);
  const QString folded = claDynamicVariables::FoldKey(key);
  const Table* table = &TheTable();
  auto it = table->index.constFind(folded);
  if (it == table->index.constEnd()) {
    table = &FallbackTable();
    it = table->index.constFind(folded);
    if (it == table->index.constEnd()) return {};
  }
  QString text = table->entries[size_t(*it)].value;
  // A text without any marker is returned as it is, and the arguments are ignored.
  if (!text.contains(u"<!%PLACEHOLDER#") && !text.contains(u"\\n") && !text.contains(u"<!%PLURAL#")) return text;
  // The table's own line ends first: an argument is outside text (a server's reply, a file's
  // name) and goes in as it is, so that a "\n" it brings cannot make a line of its own.
  text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  return Fill(std::move(text), p1, p2, p3, p4);
}

// `english` steps in both for a missing key and for one whose text is empty. It goes through Fill
// only, which does not convert "\n" pairs, so it must bring real line breaks.
QString Multilingual::GetStringOr(const QString& key, const QString& english, const QString& p1, const QString& p2,
                                  const QString& p3, const QString& p4) {
  const QString said = GetString(key, p1, p2, p3, p4);
  return said.isEmpty() ? Fill(english, p1, p2, p3, p4) : said;
}

QString Multilingual::Fill(QString text, const QString& p1, const QString& p2, const QString& p3, const QString& p4) {
  if (!text.contains(u"<!%PLACEHOLDER#") && !text.contains(u"<!%PLURAL#")) return text;
  // On the table's text alone: an argument's own text is never read as a choice.
  const QString* const arguments[4] = {&p1, &p2, &p3, &p4};
  ChoosePlurals(text, arguments);
  ReplaceFirst(text, u"<!%PLACEHOLDER#1%!>", p1);
  ReplaceFirst(text, u"<!%PLACEHOLDER#2%!>", p2);
  ReplaceFirst(text, u"<!%PLACEHOLDER#3%!>", p3);
  ReplaceFirst(text, u"<!%PLACEHOLDER#4%!>", p4);
  return text;
}

// Gives each asked key its distinct texts: the loaded table's first, then those of the other
// folders in order of name. A key found nowhere keeps an empty list, so each asked key is present
// in the result.
QHash<QString, QStringList> Multilingual::TextsInEveryLanguage(const QStringList& keys) {
  QHash<QString, QStringList> texts;
  QHash<QString, QString> wanted;  // folded key -> key as asked
  for (const QString& key : keys) {
    wanted.insert(claDynamicVariables::FoldKey(key), key);
    texts.insert(key, {});
  }
  auto add = [&texts](const QString& key, QString text) {
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    QStringList& list = texts[key];
    if (!list.contains(text)) list << text;
  };
  const Table& table = TheTable();
  for (const QString& key : keys)
    if (table.index.contains(claDynamicVariables::FoldKey(key))) add(key, table.entries[size_t(table.index.value(claDynamicVariables::FoldKey(key)))].value);

  const QString current = table.languageFolder;
  if (current.isEmpty()) return texts;
  // The other languages are the sibling folders of the loaded one.
  const QDir folders = QFileInfo(current).dir();
  for (const QString& name : folders.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString folder = QFileInfo(folders.filePath(name)).absoluteFilePath();
    // The loaded folder's texts are in the list already, and a folder without strings.txt is no
    // language.
    if (folder == current || !IsLanguageFolder(folders, name)) continue;
    QFile file(folders.filePath(name + QStringLiteral("/strings.txt")));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(file.readAll());
    QSet<QString> seen;  // the line nearer the top wins, as in the table
    ParseLines(text, [&](QStringView key, QStringView value, bool) {
      const QString folded = claDynamicVariables::FoldKey(key.toString());
      const auto it = wanted.constFind(folded);
      if (it == wanted.constEnd() || seen.contains(folded)) return;
      seen.insert(folded);
      // `*it` is the key as the caller spelled it, so the text lands in the right list even if the
      // file writes the key differently.
      add(*it, value.toString());
    });
  }
  return texts;
}

// Returns the keys that start with `prefix`, in any case, with their texts. The map sorts them by
// folded key, so the order is not that of the file. A folder without a readable table adds
// nothing, and the list may be empty.
QList<std::pair<QString, QString>> Multilingual::TextsOfFolder(const QDir& multilingualFolder,
                                                              const QString& languageFolderName, QStringView prefix) {
  QMap<QString, std::pair<QString, QString>> found;  // folded key -> key, text
  const auto read = [&](const QString& name) {
    if (!IsLanguageFolder(multilingualFolder, name)) return;
    QFile file(multilingualFolder.filePath(name + QStringLiteral("/strings.txt")));
    if (!file.open(QIODevice::ReadOnly)) return;
    QSet<QString> seen;  // the line nearer the top wins, as in the table
    ParseLines(QString::fromUtf8(file.readAll()), [&](QStringView key, QStringView value, bool) {
      if (!key.startsWith(prefix, Qt::CaseInsensitive)) return;
      QString folded = claDynamicVariables::FoldKey(key.toString());
      if (seen.contains(folded)) return;
      seen.insert(folded);
      if (found.contains(folded)) return;  // the chosen language's text stands before the English
      QString text = value.toString();
      text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
      found.insert(std::move(folded), {key.toString(), std::move(text)});
    });
  };
  // The order of the two reads matters: the first one to bring a key keeps it, so the default
  // language only fills gaps.
  read(languageFolderName);
  read(QString::fromLatin1(kDefaultLanguageFolder));
  QList<std::pair<QString, QString>> texts;
  texts.reserve(found.size());
  for (const auto& entry : std::as_const(found)) texts.append(entry);
  return texts;
}

// Finds the folder for a locale through the "code: folder" lines of languages.txt; an empty
// `language` asks the system for its preferred ones. The default folder is the answer when the
// file is missing or nothing matches. Whether the named folder exists is not checked here;
// Initialize does that when given the name.
QString Multilingual::SystemLanguage(const QDir& multilingualFolder, const QString& language) {
  QHash<QString, QString> folders;
  QFile file(multilingualFolder.filePath(QStringLiteral("languages.txt")));
  if (file.open(QIODevice::ReadOnly)) {
    const QString text = QString::fromUtf8(file.readAll());
    ParseLines(text, [&folders](QStringView code, QStringView folder, bool) {
      const QString folded = claDynamicVariables::FoldKey(code);
      if (!folders.contains(folded)) folders.insert(folded, folder.toString());
    });
  }

  // Locale names come as "de-CH" from uiLanguages() and "de_CH" from name(); the table uses "_".
  const QStringList wanted = language.isEmpty() ? QLocale::system().uiLanguages() : QStringList{language};
  for (QString name : wanted) {
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    // The full name is tried before its language part: "de-CH" looks for "de_CH", then "de". Both
    // come before the next wanted language, so a general match for the first choice beats an exact
    // one for the second.
    for (const QString& candidate : {name, name.section(QLatin1Char('_'), 0, 0)}) {
      const auto it = folders.constFind(claDynamicVariables::FoldKey(candidate));
      if (it != folders.constEnd()) return *it;
    }
  }
  return QString::fromLatin1(kDefaultLanguageFolder);
}

// Lists the loaded table in file order, without the fallback's texts.
QList<std::pair<QString, QString>> MultilingualChecks::Entries() {
  const Table& table = TheTable();
  QList<std::pair<QString, QString>> entries;
  entries.reserve(table.index.size());
  for (size_t i = 0; i < table.entries.size(); ++i) {
    const Entry& e = table.entries[i];
    // True only for the line the index leads to, so repeated lines that never win a lookup are
    // left out.
    if (table.index.value(claDynamicVariables::FoldKey(e.key)) == qsizetype(i)) entries.append({e.key, e.value});
  }
  return entries;
}

// A key is listed once for each occurrence after its first of the same kind: three plain lines of
// one key give two reports.
QStringList MultilingualChecks::RepeatedKeys(QStringView text) {
  // A platform's line stands above the plain line it replaces: the two are one key's two forms.
  QSet<QString> plain, platform;
  QStringList repeated;
  ParseLines(text, [&](QStringView key, QStringView, bool platformLine) {
    QString folded = claDynamicVariables::FoldKey(key.toString());
    QSet<QString>& seen = platformLine ? platform : plain;
    if (seen.contains(folded))
      repeated << key.toString();
    else
      seen.insert(std::move(folded));
  });
  return repeated;
}

// Null ends the recording. The release makes the recorder's earlier set-up visible to a thread
// that loads the pointer with acquire.
void MultilingualChecks::SetLookupRecorder(LookupRecorder* recorder) {
  lookupRecorder.store(recorder, std::memory_order_release);
}

// Reports a key without looking it up here; does nothing when no recorder is set.
void MultilingualChecks::Looked(const QString& key) {
  if (auto* recorder = lookupRecorder.load(std::memory_order_acquire)) recorder->Looked(key);
}

QString Multilingual::LanguageFolder() { return TheTable().languageFolder; }

// The part after the first blank: "German de" gives "de". A name without a blank is returned
// whole.
QString Multilingual::LanguageCode(const QString& languageFolderName) {
  const qsizetype blank = languageFolderName.indexOf(QLatin1Char(' '));
  return blank < 0 ? languageFolderName : languageFolderName.mid(blank + 1);
}

// Built once, on the first call, in the order of `kItems`. Keys in the exceptions are looked up as
// spelled, "MenuEditDublicate" included, so changing one here needs the same change in the
// language tables.
const QList<Multilingual::MenuCaption>& Multilingual::MenuCaptions() {
  static const QList<MenuCaption> captions = [] {
    // Items whose key does not follow "Menu" + item name, and those that show the program's name.
    const QHash<QString, std::pair<QString, bool>> exceptions = {
        {QStringLiteral("EditPasteAndMatchStyle"), {QStringLiteral("MenuEditPastAndMatchStyle"), false}},
        {QStringLiteral("EditClear"), {QStringLiteral("MenuEditDelete"), false}},
        {QStringLiteral("EditDuplicate"), {QStringLiteral("MenuEditDublicate"), false}},
        {QStringLiteral("EditDeselectAll"), {QStringLiteral("MenuEditDeSelectAll"), false}},
        {QStringLiteral("EditPreferences"), {QStringLiteral("MenuAppPreferences"), false}},
        {QStringLiteral("FormatBringForward"), {QStringLiteral("MenuBringForward"), false}},
        {QStringLiteral("FormatBringToFront"), {QStringLiteral("MenuBringToFront"), false}},
        {QStringLiteral("FormatSendBackward"), {QStringLiteral("MenuSendBackward"), false}},
        {QStringLiteral("FormatSendToBack"), {QStringLiteral("MenuSendToBack"), false}},
        {QStringLiteral("FormatPreview"), {QStringLiteral("MenuViewPreview"), false}},
        {QStringLiteral("WindowTools"), {QStringLiteral("MenuWindowItems"), false}},
        {QStringLiteral("HelpAboutApp"), {QStringLiteral("MenuAppAbout"), true}},
        {QStringLiteral("HelpHelp"), {QStringLiteral("MenuHelpHelp"), true}},
        {QStringLiteral("HelpAppManual"), {QStringLiteral("MenuHelpAppManual"), true}},
        {QStringLiteral("HelpAppNews"), {QStringLiteral("MenuHelpAppNews"), true}},
        {QStringLiteral("HelpAppTutorial"), {QStringLiteral("MenuHelpAppTutorial"), true}},
    };
    // Each name must be the object name of an action in the menu bar, since LocalizeMenu throws
    // for one it cannot find. A new entry also needs a key in the tables, derived or listed above
    // as an exception.
    static const char* const kItems[] = {
        "FileMenu", "FileNew", "FileOpen", "FileOpenRecent", "FileClose", "FileSave", "FileSaveAs",
        "FileRevertToSaved", "FileExport", "ExportDesign", "ExportWebsite", "FilePublishWebsite",
        "FilePublishWebsiteAs", "FilePageSetup", "FilePrint", "FileQuit",
        "EditMenu", "EditCut", "EditCopy", "EditPaste", "EditPasteAndMatchStyle", "EditClear", "EditDuplicate",
        "EditSelectAll", "EditDeselectAll", "EditFind", "EditFindagain", "EditPreferences",
        "ArrangeMenu", "FormatBringForward", "FormatBringToFront", "FormatSendBackward", "FormatSendToBack",
        "ArrangeAlignObjects", "AlignObjectsLeft", "AlignObjectsCenter", "AlignObjectsRight", "AlignObjectsBottom",
        "AlignObjectsTop", "AlignObjectsMiddle", "ArrangeDistributeObjects", "DistributeObjectsHorizontally",
        "DistributeObjectsVertically", "DistributeObjectsEvenly", "FormatLock", "FormatUnlock", "FormatGroup",
        "FormatUngroup",
        "ViewMenu", "ViewDesign", "ViewCode", "FormatPreview", "ViewPreviewInBrowser", "WindowProject",
        "WindowTools", "WindowProperties", "FormatAlignmentGuides", "FormatLockAlignmentGuides",
        "ViewShowDistanceMeasurements", "ViewEnterFullScreen", "ViewHideToolbar",
        "WindowMenu", "WindowMinimize", "WindowZoom", "WindowBringAllToFront",
        "HelpAboutApp", "HelpMenu", "HelpHelp", "HelpSearchForUpdates", "HelpTrevaluxNews", "HelpAppManual",
        "HelpAppNews", "HelpAppTutorial", "HelpTrevaluxSupport", "HelpReleaseNotes",
    };
    QList<MenuCaption> list;
    for (const char* item : kItems) {
      const QString name = QString::fromLatin1(item);
      const auto it = exceptions.constFind(name);
      if (it != exceptions.constEnd()) {
        list.append({name, it->first, it->second});
      } else {
        list.append({name, DeriveKey(name), false});
      }
    }
    return list;
  }();
  return captions;
}

// Sets the caption of each listed item from the current tables, so it has to run after loading,
// and again after a change of language.
void Multilingual::LocalizeMenu(QObject& menuBar, const QString& appName) {
  QHash<QString, QAction*> actions;
  for (QAction* action : menuBar.findChildren<QAction*>()) {
    // Actions without an object name cannot be matched; of several with the same name, the first
    // one found is used.
    if (!action->objectName().isEmpty() && !actions.contains(action->objectName())) {
      actions.insert(action->objectName(), action);
    }
  }
  for (const MenuCaption& caption : MenuCaptions()) {
    QAction* action = actions.value(caption.item);
    if (!action) {
      // Items earlier in the list already have their new captions when this is thrown.
      throw claNilObjectException(QStringLiteral("The menu bar has no item \"%1\".").arg(caption.item));
    }
    // The program's name goes in as the first argument. Other items pass an empty one, and a key
    // missing from both tables leaves the item with a blank caption.
    action->setText(GetString(caption.key, caption.takesAppName ? appName : QString()));
  }
}
