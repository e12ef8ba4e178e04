#include "FuzzEntries.h"
#include "claSafeFile.h"

#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claItemFactory.h"
#include "claItemWalk.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claPreferences.h"
#include "claProject.h"
#include "claDesignHead.h"
#include "claProjectFile.h"
#include "claSpace.h"
#include "claStyledText.h"
#include "claUndoManager.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

namespace claFuzz {
namespace {

// Reads failed with the program's own exception where the bytes had been fine before: the
// round trip lost what the reader had accepted.
[[noreturn]] void Lost(const char* what, const QString& reason) {
  throw std::logic_error(std::string(what) + ": " + reason.toStdString());
}

quint8 Flags(const QByteArray& bytes) { return bytes.isEmpty() ? 0 : quint8(bytes[0]); }
QByteArray Body(const QByteArray& bytes) { return bytes.isEmpty() ? QByteArray() : bytes.mid(1); }

// Every file a reader opens by path goes into one private folder per process, configuration and
// data folders included, so that no input ever reaches the user's own files. It goes with the
// process's exit; one that a crash or a kill left (a fuzzer ends a crash with _Exit, a test's
// time-out with SIGKILL) bears its process's id and mark, and the next process removes it.
const QTemporaryDir& Scratch() {
  static const std::unique_ptr<QTemporaryDir> dir = [] {
    const QString prefix = QStringLiteral("solvanto-fuzz-");
    claSafeFile::RemoveStaleFolders(QDir::tempPath(), prefix);
    auto made = std::make_unique<QTemporaryDir>(claSafeFile::RunFolderTemplate(QDir::tempPath(), prefix));
    qputenv("XDG_CONFIG_HOME", made->filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", made->filePath(QStringLiteral("data")).toUtf8());
    return made;
  }();
  return *dir;
}

void LoadRecord(claDynamicVariables& store, const QByteArray& record, quint8 flags) {
  const bool design = flags & 2;
  if (flags & 8) {
    QBuffer device;
    device.setData(record);
    device.open(QIODevice::ReadOnly);
    claBinaryStream stream(&device);
    stream.SetBigEndian(flags & 1);
    store.Load(stream, design);
  } else {
    claBinaryStream stream(record);
    stream.SetBigEndian(flags & 1);
    store.Load(stream, design);
  }
}

QByteArray SaveRecord(const claDynamicVariables& store, quint8 flags) {
  QByteArray out;
  claBinaryStream stream(&out);
  stream.SetBigEndian(flags & 1);
  store.Save(stream, flags & 2);
  stream.Close();
  return out;
}

// A page with an area holding an item, a page template and an area template: what the journal's
// records can name. Ids 11 to 15.
struct JournalScene {
  claProject project;
  claPage* page = nullptr;

  JournalScene() {
    auto home = std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project), 11, 0,
                                          QStringLiteral("Home"));
    page = home.get();
    project.Page.push_back(std::move(home));
    auto area = std::make_unique<claPageArea>(&project, std::make_unique<claDynamicVariables>(&project), 12, QString());
    auto item = claItemFactory::Create(QStringLiteral("Text"), &project, std::make_unique<claDynamicVariables>(&project));
    item->Dyn().Assign(u"Id", qint64(13));
    area->Space[0]->Item.push_back(std::move(item));
    page->Area.push_back(std::move(area));
    project.TemplatePage.push_back(std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project),
                                                             14, 0, QStringLiteral("Template")));
    project.TemplateArea.push_back(
        std::make_unique<claPageArea>(&project, std::make_unique<claDynamicVariables>(&project), 15, QString()));
    page->Dyn().Assign(u"Pad", QByteArray("-"));
  }

  // Records one property change whose value has `pad` bytes; answers where its record starts and
  // how long it is.
  std::pair<qsizetype, qsizetype> Record(qsizetype pad) {
    claUndoManager& journal = *project.UndoManager();
    journal.StopStep(QStringLiteral("Fuzz"));
    const qsizetype start = journal.JournalBytes().size();
    page->Dyn().SetValue(u"Pad", QByteArray(pad, 'x'));
    return {start, journal.JournalBytes().size() - start};
  }
};

}  // namespace

void PropertyRecord(const QByteArray& bytes) {
  const quint8 flags = Flags(bytes);
  const QByteArray record = Body(bytes);
  claDynamicVariables store;
  if (flags & 4) {
    try {
      LoadRecord(store, record, flags);
    } catch (const claException&) {
    }
  }
  LoadRecord(store, record, flags);
  const QByteArray saved = SaveRecord(store, flags);
  claDynamicVariables back;
  try {
    LoadRecord(back, saved, flags);
  } catch (const claException& e) {
    Lost("a property record read back", e.Message());
  }
  // A design load replaces design values, which a store of its own has none of: what was read is
  // what comes back.
  if (back.Count() != store.Count()) Lost("a property record read back", QStringLiteral("other entries"));
  for (qsizetype i = 0; i < store.Count(); ++i)
    if (back.Key(i) != store.Key(i) || !(back.ValueAt(i) == store.ValueAt(i)))
      Lost("a property record read back", QStringLiteral("another entry at %1").arg(i));
  if (SaveRecord(back, flags) != saved) Lost("a property record read back", QStringLiteral("other bytes"));
}

QByteArray Written(claProject& project, bool design) {
  QByteArray saved;
  QBuffer out(&saved);
  out.open(QIODevice::WriteOnly);
  claProjectFile::Write(project, out, design);
  return saved;
}

// The stores of a project's pages, templates, areas and items, in the order the file holds them.
std::vector<const claDynamicVariables*> Stores(const claProject& project) {
  std::vector<const claDynamicVariables*> stores{&project.Dyn()};
  const auto area = [&stores](const claPageArea& a) {
    stores.push_back(&a.Dyn());
    for (const auto& space : a.Space)
      claItemWalk::Each(space->Item, [&stores](const claPageItem& item) { stores.push_back(&item.Dyn()); });
  };
  for (const auto* pages : {&project.Page, &project.TemplatePage})
    for (const auto& page : *pages) {
      if (!page) continue;
      stores.push_back(&page->Dyn());
      for (const auto& a : page->Area)
        if (a) area(*a);
    }
  for (const auto& a : project.TemplateArea)
    if (a) area(*a);
  return stores;
}

// A project that was read must save, and what it saved must read back whole: every entry that was
// read is there again (a reader may add what an older file lacked, never lose an entry).
void SaveAndReadBack(claProject& project, bool design, const char* what) {
  QByteArray saved = Written(project, design);
  QBuffer out(&saved);
  out.open(QIODevice::ReadOnly);
  const claProjectFile::ReadResult again = claProjectFile::Read(out, design, QStringLiteral("fuzz.svp"));
  if (!again.project || again.incomplete) Lost(what, again.error);
  const std::vector<const claDynamicVariables*> before = Stores(project), after = Stores(*again.project);
  if (before.size() != after.size()) Lost(what, QStringLiteral("%1 stores, %2 before").arg(after.size()).arg(before.size()));
  for (size_t s = 0; s < before.size(); ++s)
    for (qsizetype i = 0; i < before[s]->Count(); ++i)
      if (!after[s]->HasKey(before[s]->Key(i)))
        Lost(what, QStringLiteral("store %1 lost its entry %2 of %3").arg(s).arg(i).arg(before[s]->Count()));
}

void ProjectFile(const QByteArray& bytes) {
  QByteArray file = bytes;
  QBuffer in(&file);
  in.open(QIODevice::ReadOnly);
  claProjectFile::ReadResult read = claProjectFile::Read(in, false, QStringLiteral("fuzz.svp"));
  if (!read.project) return;
  SaveAndReadBack(*read.project, false, "a project saved after reading");
  // What a read repaired stays repaired: a file the program saved, read and saved again, is the
  // same bytes. (The first save of a file the program did not write may still lay it out anew: the
  // media section's places.)
  const auto readBack = [](const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer again(&copy);
    again.open(QIODevice::ReadOnly);
    claProjectFile::ReadResult reread = claProjectFile::Read(again, false, QStringLiteral("fuzz.svp"));
    if (!reread.project || reread.incomplete) Lost("a project saved after reading", reread.error);
    return Written(*reread.project, false);
  };
  const QByteArray saved = readBack(Written(*read.project, false));
  if (readBack(saved) != saved) throw std::logic_error("a saved project, read and saved again, changed");
}

void VersionOneImport(const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  const bool design = bytes[0] & 1;
  QByteArray file;
  {
    claBinaryStream header(&file);
    header.WritePString(claProjectFile::HeaderText());
    header.WriteInt32(1);
    header.Close();
  }
  file += bytes.mid(1);
  QBuffer in(&file);
  in.open(QIODevice::ReadOnly);
  claProjectFile::ReadResult read = claProjectFile::Read(in, design, QStringLiteral("fuzz.svp"));
  if (!read.project) Lost("a file of format 1", read.error);
  SaveAndReadBack(*read.project, design, "a converted project saved and read back");
}

void PreferencesFile(const QByteArray& bytes) {
  const QString path = Scratch().filePath(QStringLiteral("Preferences"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    throw std::runtime_error("the scratch folder cannot be written");
  file.close();
  claPreferences preferences(QStringLiteral("Solvanto"), QStringLiteral("fuzz"));
  preferences.File = path;
  preferences.Environment.ShiftHeld = [] { return false; };
  preferences.Environment.ShowError = [](const QString&) {};
  preferences.Environment.ScreenSize = [] { return QSize(1920, 1080); };
  preferences.Load();
}

void MediaSection(const QByteArray& bytes) {
  const quint8 flags = Flags(bytes);
  claProject project;
  project.FileVersion = (flags & 1) ? 6 : claProjectFile::kFormatVersion;
  {
    claBinaryStream stream(Body(bytes));
    project.Media().Load(stream);
  }
  QByteArray saved;
  claBinaryStream out(&saved);
  project.Media().Save(out, false);
  out.Close();
  claProject back;
  claBinaryStream in(saved);
  try {
    back.Media().Load(in);
  } catch (const claException& e) {
    Lost("a media section read back", e.Message());
  }
}

void ItemStream(const QByteArray& bytes) {
  const quint8 flags = Flags(bytes);
  const bool bigEndian = flags & 1;
  const bool design = flags & 2;
  claProject project;
  project.FileVersion = (flags & 8) ? 5 : claProjectFile::kFormatVersion;
  // Files are little-endian and the journal big-endian; only a file is read "as a file".
  project.ReadingFile = !bigEndian;
  auto area = std::make_unique<claPageArea>(&project, std::make_unique<claDynamicVariables>(&project), 0, QString());
  claBinaryStream stream(Body(bytes));
  stream.SetBigEndian(bigEndian);
  if (flags & 4) {
    area->Load(stream, design);
  } else {
    area->Space[0]->Item = area->Space[0]->LoadItems(stream, design);
  }
  area->Loaded();
  if (!(flags & 4)) return;
  QByteArray saved;
  claBinaryStream out(&saved);
  out.SetBigEndian(bigEndian);
  area->Save(out, design);
  out.Close();
  // What was saved is of this program's format and is read as a finished load leaves the project:
  // the older format's repairs must not run again over it.
  project.FileVersion = claProjectFile::kFormatVersion;
  project.ReadingFile = false;
  auto back = std::make_unique<claPageArea>(&project, std::make_unique<claDynamicVariables>(&project), 0, QString());
  claBinaryStream in(saved);
  in.SetBigEndian(bigEndian);
  try {
    back->Load(in, design);
  } catch (const claException& e) {
    Lost("an area record read back", e.Message());
  }
}

void UndoJournal(const QByteArray& bytes) {
  // The record's extent is kept in memory, not in the file: record a change whose record is as
  // long as the input, then put the input in its place.
  static const qsizetype shortest = JournalScene().Record(0).second;
  JournalScene scene;
  const auto [start, length] = scene.Record(std::max<qsizetype>(0, bytes.size() - shortest));
  claUndoManager& journal = *scene.project.UndoManager();
  QByteArray record = bytes;
  if (record.size() < length) record.append(QByteArray(length - record.size(), '\0'));
  QFile file(journal.JournalFileName());
  if (!file.open(QIODevice::ReadWrite) || !file.seek(start) || file.write(record) != record.size())
    throw std::runtime_error("the journal file cannot be written");
  file.close();
  journal.Undo();
  journal.Redo();
  journal.Undo();
}

void RunFormat(const QByteArray& bytes) {
  claProject project;
  claDynamicVariables owner;
  claStyledText text(&owner, &project);
  const QString input = QString::fromUtf8(Body(bytes));
  if (Flags(bytes) & 1) {
    text.InsertText(QStringLiteral("one\rtwo"));
    text.SetSelection(2, 5);
    text.SetStyledTextInSelection(input);
  } else {
    text.SetStyledText(input);
  }
  claStyledText copy(&owner, &project);
  if (!copy.SetStyledText(text.GetStyledText(0, 0))) Lost("run format", QStringLiteral("the written text was refused"));
  if (copy.GetText(0, 0) != text.GetText(0, 0)) Lost("run format", QStringLiteral("the characters changed"));
}

void DesignHead(const QByteArray& bytes) {
  QBuffer in;
  in.setData(bytes);
  in.open(QIODevice::ReadOnly);
  const claDesignHead head = claDesignHead::Read(in);
  if (!head.valid && (!head.information.isEmpty() || !head.preview.isNull()))
    Lost("design head", QStringLiteral("a refused head kept what it read"));
}

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets{
      {"property_record", PropertyRecord}, {"project_file", ProjectFile}, {"preferences_file", PreferencesFile},
      {"media_section", MediaSection},     {"item_stream", ItemStream},   {"undo_journal", UndoJournal},
      {"run_format", RunFormat},           {"version_one_import", VersionOneImport},
      {"design_head", DesignHead},
  };
  return targets;
}

void RunFuzzInput(Entry entry, const QByteArray& bytes) {
  try {
    entry(bytes);
  } catch (const claException&) {
  }
}

}  // namespace claFuzz
