// Writes the seed inputs of every fuzz target: small, valid records of each reader, made by the
// program's own writers so that they follow the formats as they are.
//   solvanto_fuzz_corpus <fuzz/corpus folder>
#include "FuzzEntries.h"

#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claPreferences.h"
#include "claPreferencesXml.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSpace.h"
#include "claStyledText.h"
#include "claUndoManager.h"
#include "claVersionOneWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Set once by main before the first Put; the seeds go into subfolders of it.
QString gRoot;

// Writes one seed into the target's subfolder. The target must be spelt as in claFuzz::Targets(),
// since nothing here checks it and another spelling just makes another folder. An existing seed of
// the same name is replaced; a file that cannot be opened or a short write ends the run with
// status 1.
void Put(const char* target, const QString& name, const QByteArray& bytes) {
  const QString folder = gRoot + QLatin1Char('/') + QLatin1String(target);
  QDir().mkpath(folder);
  QFile file(folder + QLatin1Char('/') + name);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
    std::exit(1);
  }
}

// Puts in front the byte that the entries split off again with Flags and Body. In property and
// item records bit 1 means big-endian and bit 2 design; other entries read the bits their own way.
// Project, design head, preferences and journal inputs are read from their first byte, so they
// must not get one.
QByteArray WithFlags(quint8 flags, const QByteArray& body) { return QByteArray(1, char(flags)) + body; }

// The property entry compares each value after a round trip, so the values are ones that are
// easily lost: 0.1 has no exact binary form, and Name has 5 characters but 7 bytes in UTF-8.
void FillAllKinds(claDynamicVariables& d) {
  d.Assign(u"Id", qint64(7));
  d.Assign(u"Ratio", 0.1);
  d.Assign(u"Created", claDate{1767225600.5});
  d.Assign(u"Name", QString::fromUtf8("Grüße"));
  d.Assign(u"Empty", QByteArray());
  d.Assign(u"Visible", true);
  d.Assign(u"Red", claColor(255, 0, 0));
  d.Assign(u"HalfRed", claColor(255, 0, 0, 128));
  d.Assign(u"2_Width", qint64(300));
}

// Needs an area that already has a space, which takes ownership of the item. The reference stays
// valid while more items are added, because the list holds pointers.
claPageItem& AddItem(claProject& p, claPageArea& area, const QString& type) {
  auto item = claItemFactory::Create(type, &p, std::make_unique<claDynamicVariables>(&p));
  item->Dyn().Assign(u"Id", p.GetId());
  area.Space.front()->Item.push_back(std::move(item));
  return *area.Space.front()->Item.back();
}

// A page with an area of a few items, a page template, an area template and a media entry.
std::unique_ptr<claProject> SmallProject() {
  auto p = std::make_unique<claProject>();
  // A new project already has an entry at index 0, and so has a new page's area list. What is
  // pushed here is therefore found as Page[1], Area[1] and TemplateArea[1] by the seed makers
  // below.
  p->Page.push_back(std::make_unique<claPage>(p.get(), std::make_unique<claDynamicVariables>(p.get()), p->GetId(), 0,
                                              QStringLiteral("Home")));
  claPage& home = *p->Page.back();
  home.Area.push_back(
      std::make_unique<claPageArea>(p.get(), std::make_unique<claDynamicVariables>(p.get()), p->GetId(), QString()));
  for (const char* type : {"Text", "Shape", "Picture", "Button"}) AddItem(*p, *home.Area.back(), QString::fromLatin1(type));
  home.Area.back()->SkipToSpace(0);
  p->TemplatePage.push_back(std::make_unique<claPage>(p.get(), std::make_unique<claDynamicVariables>(p.get()), p->GetId(),
                                                      0, QStringLiteral("Template")));
  p->TemplateArea.push_back(
      std::make_unique<claPageArea>(p.get(), std::make_unique<claDynamicVariables>(p.get()), p->GetId(), QString()));
  p->TemplateArea.back()->SkipToSpace(0);
  const qint64 key = p->Media().InsertMedia(QByteArray(40, 'x'), QStringLiteral("file.bin"), QImage(), QString());
  // The page refers to the media entry by its key, so the file holds a link between the two.
  home.Dyn().Assign(u"MenuPicture", key);
  return p;
}

void PropertyRecords() {
  claDynamicVariables d;
  FillAllKinds(d);
  // Saving looks at bits 1 and 2 only. Bit 4 makes the entry load the record twice into one store,
  // and bit 8 makes it read through a device, so 0x00 and 0x0c have the same body and differ in
  // the flags byte alone.
  for (quint8 flags : {0x00, 0x01, 0x06, 0x0c}) {
    QByteArray out;
    claBinaryStream s(&out);
    s.SetBigEndian(flags & 1);
    d.Save(s, flags & 2);
    s.Close();
    Put("property_record", QStringLiteral("all-kinds-%1").arg(flags, 2, 16, QLatin1Char('0')), WithFlags(flags, out));
  }
  claDynamicVariables empty;
  Put("property_record", QStringLiteral("empty"), WithFlags(0, empty.Serialize(false)));
}

void ProjectFiles() {
  auto p = SmallProject();
  for (bool design : {false, true}) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    claProjectFile::Write(*p, out, design);
    // The project entry reads its inputs with design off, so the design file reaches it as a kind
    // it was not told to expect.
    Put("project_file", design ? QStringLiteral("small-design.svp") : QStringLiteral("small.svp"), bytes);
    if (design) {
      Put("design_head", QStringLiteral("small-design.svd"), bytes);
      // The preview's length field claims more than the file holds.
      QByteArray tooLong = bytes;
      // The header is a length byte, that many bytes of text and a 4-byte version; the length
      // field follows. With a text of 20 bytes it starts at 1 + 20 + 4 = 25. The cast keeps a
      // length above 127 from turning negative.
      const qsizetype lengthAt = 1 + quint8(bytes.at(0)) + 4;
      // Files are little-endian, so ff ff ff 7f reads as 2147483647, the largest signed 32-bit
      // number.
      for (int i = 0; i < 4; ++i) tooLong[lengthAt + i] = char(i == 3 ? 0x7f : 0xff);
      Put("design_head", QStringLiteral("preview-too-long.svd"), tooLong);
    }
  }
}

void PreferencesFiles() {
  claPreferencesXml xml(QStringLiteral("Solvanto"), QStringLiteral("fuzz"));
  xml.SetItem(QStringLiteral("Autosave"), true);
  xml.SetItem(QStringLiteral("AutosaveSeconds"), qint64(5));
  // Above 65535, the highest TCP port, so the reader meets a number outside the valid range.
  xml.SetItem(QStringLiteral("FtpPort"), qint64(70000));
  xml.SetItem(QStringLiteral("PathLastProject"), QStringLiteral("/tmp/a.svp"));
  xml.SetItem(QStringLiteral("LastNewsDate"), 1767225600.5);
  auto list = xml.NewItems();
  // The list is filled first, because SetItems takes it over and leaves the pointer empty.
  xml.SetItem(QStringLiteral("One"), QStringLiteral("1"), list.get());
  xml.SetItems(QStringLiteral("SecurytyScopedBookmarks"), std::move(list));
  Put("preferences_file", QStringLiteral("some-items.xml"), xml.ToBytes());

  claPreferences defaults(QStringLiteral("Solvanto"), QStringLiteral("fuzz"));
  // The folder exists by now, since the Put above made a subfolder in it. The file is only a
  // stopover: its bytes become the seed and it is removed again.
  defaults.File = QDir(gRoot).filePath(QStringLiteral("preferences.tmp"));
  defaults.Environment.ShowError = [](const QString&) {};
  if (defaults.Save()) {
    QFile file(defaults.File);
    file.open(QIODevice::ReadOnly);
    Put("preferences_file", QStringLiteral("defaults.xml"), file.readAll());
    file.remove();
  }
}

void MediaSections() {
  claProject p;
  p.Media().InsertMedia(QByteArray(30, 'a'), QStringLiteral("a.png"), QImage(), QStringLiteral("First\rline"));
  p.Media().InsertMedia(QByteArray("pdf"), QStringLiteral("b.pdf"), QImage(), QString());
  QByteArray out;
  claBinaryStream s(&out);
  p.Media().Save(s, false);
  s.Close();
  // Flags 0 lets the entry read the section at the current format version; bit 1 would set version
  // 6.
  Put("media_section", QStringLiteral("two-entries"), WithFlags(0, out));
  Put("media_section", QStringLiteral("empty"), WithFlags(0, QByteArray(4, '\0')));
}

void ItemStreams() {
  auto p = SmallProject();
  const claPageArea& area = *p->Page[1]->Area[1];
  // Bit 4 chooses a whole area over a bare item list, and the save below must follow the same
  // choice as the entry's load. Bit 8 changes only the reading, which then takes the project as
  // version 5: area-04 and area-0c share one body.
  for (quint8 flags : {0x00, 0x01, 0x04, 0x05, 0x06, 0x0c}) {
    QByteArray out;
    claBinaryStream s(&out);
    s.SetBigEndian(flags & 1);
    if (flags & 4)
      area.Save(s, flags & 2);
    else
      area.Space[0]->SaveItems(s, area.Space[0]->Item, flags & 2);
    s.Close();
    Put("item_stream", QStringLiteral("%1-%2").arg(flags & 4 ? "area" : "items").arg(flags, 2, 16, QLatin1Char('0')),
        WithFlags(flags, out));
  }
}

// Each kind of journal record as the recorders write it.
void JournalRecords() {
  auto p = SmallProject();
  claUndoManager& journal = *p->UndoManager();
  claPage& home = *p->Page[1];
  claPageArea& area = *home.Area[1];
  qsizetype at = 0;
  // Writes what the journal gained since the last mark, then moves the mark to its end.
  auto take = [&](const char* name) {
    const QByteArray bytes = journal.JournalBytes();
    Put("undo_journal", QString::fromLatin1(name), bytes.mid(at));
    at = bytes.size();
  };
  // Ends the open step and sets the mark after whatever that wrote, so the next seed starts at its
  // own change's record. Without it before a change, the seed would begin with bytes of the step's
  // end.
  auto step = [&] {
    journal.StopStep(QStringLiteral("Seed"));
    at = journal.JournalBytes().size();
  };
  step();
  home.Dyn().SetValue(u"Width", qint64(640));
  take("property");
  step();
  // The recorders are called directly, with objects that are already in the project.
  journal.ChangeAddItem(*area.Space[0]->Item[1], area, 1);
  take("add-item");
  step();
  journal.ChangeRemoveItem(*area.Space[0]->Item[2], area, 2);
  take("remove-item");
  step();
  journal.ChangeAddArea(area, home, 1);
  take("add-area");
  step();
  journal.ChangeAddPage(home, 1);
  take("add-page");
  step();
  journal.ChangeAddTemplateArea(*p->TemplateArea[1], 1);
  take("add-template-area");
  step();
  // Both calls come before one take, so the seed holds the two halves of a text change together.
  journal.ChangeText1(QStringLiteral("before"), 0, 2);
  journal.ChangeText2(area.Space[0]->Item[1]->Dyn().GetInt(u"Id"), QStringLiteral("after"), 1, 3);
  take("text");
  step();
  journal.ChangeDeleteMedia(p->Media(), 1);
  take("delete-media");
}

// A text with every field, links and list pictures, as the writer writes it; once whole and once
// into a selection.
void RunFormats() {
  claProject p;
  claDynamicVariables owner;
  claStyledText text(&owner, &p);
  // The quotes, angle brackets, ampersand, bar, backslash and tilde are plain text here; the entry
  // checks that the characters survive being written and read.
  text.InsertText(QStringLiteral("Heading\nA list item\nSee <b>this</b> & \"that\" | here \\ there ~ too"));
  // The selection comes first, as the value goes into the selection's store; the group is marked
  // as changed before the style is applied.
  auto style = [&](qint64 from, qint64 to, const QString& group, const char16_t* key, const claValue& value) {
    text.SetSelection(from, to);
    text.SelectionDyn().Assign(key, value);
    text.SelectionChanged.insert(group, true);
    text.SetStyleOfSelection(true);
  };
  style(0, 3, QStringLiteral("TextType"), u"TextType", qint64(1));
  // "Heading" and its line break take 8 characters, so this is an empty selection at the start of
  // the second paragraph. That one has 11 and a break, which puts the third at 20.
  style(8, 8, QStringLiteral("TextType"), u"TextType", qint64(12));
  style(8, 8, QStringLiteral("TextType"), u"ListPictureId", qint64(3));
  style(20, 28, QStringLiteral("Style"), u"Bold", true);
  style(20, 28, QStringLiteral("Style"), u"StyleEnabled", true);
  style(30, 34, QStringLiteral("Link"), u"HasLink", true);
  style(30, 34, QStringLiteral("Link"), u"Link", QStringLiteral("3\t1\thttp://host/~user/?a|b"));
  style(40, 50, QStringLiteral("Alignment"), u"Alignment", qint64(2));
  const QByteArray written = text.GetStyledText(0, 0).toUtf8();
  Put("run_format", QStringLiteral("written"), WithFlags(0, written));
  // The same text again: flag 1 makes the entry insert it over a selection in a short text of its
  // own.
  Put("run_format", QStringLiteral("written-into-selection"), WithFlags(1, written));
}
// Files of format 1 without their header, as the entry takes them: a generated site, a design of
// it, and a file with every item kind and a damaged one.
void VersionOneFiles() {
  const auto body = [](const claVersionOne::File& f) {
    const QByteArray whole = claVersionOne::Write(f);
    // Drops the length byte, the header text and the 4-byte version, which the entry writes itself
    // in front of its input.
    return whole.mid(1 + f.header.size() + 4);
  };
  const claVersionOne::File site = claVersionOne::GeneratedSite(3, 2);
  Put("version_one_import", QStringLiteral("site"), WithFlags(0, body(site)));
  // Same body as the seed above; flag 1 has it read as a design.
  Put("version_one_import", QStringLiteral("site-design"), WithFlags(1, body(site)));
  claVersionOne::File kinds;
  kinds.templatePage.settings = claVersionOne::PageSettings(1, 0);
  claVersionOne::Page page;
  page.fileName = QStringLiteral("index.html");
  page.settings = claVersionOne::PageSettings(2, 0);
  for (const char* type : {"Counter", "Code", "Media", "Gallery", "List", "Comments"}) {
    claVersionOne::Record r;
    // The items get equal fields and differ in Type alone.
    r.Set("Type", QString::fromLatin1(type)).Set("Files", QStringLiteral("a\rb")).Set("IconBackgroundEnabled", true);
    r.Set("Bullet", qint64(2)).Set("TextFieldText", claVersionOne::Run(QStringLiteral("x"))).Set("TextFieldLineHeight", qint64(0));
    page.items.push_back(r);
  }
  kinds.pages.push_back(page);
  Put("version_one_import", QStringLiteral("item-kinds"), WithFlags(0, body(kinds)));
  // Ends after 200 bytes. The entry accepts an incomplete read but not a missing project, so the
  // reader must still return one.
  Put("version_one_import", QStringLiteral("cut"), WithFlags(0, body(site).left(200)));
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <fuzz/corpus folder>\n", argv[0]);
    return 2;
  }
  gRoot = QString::fromLocal8Bit(argv[1]);
  // The settings record makes its folder in the configuration folder: keep that away from the user's.
  QTemporaryDir scratch;
  // Set before the host starts and before any preferences are made, so that their folder lookups
  // find the scratch folder, which lasts until main returns.
  qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toUtf8());
  qputenv("XDG_DATA_HOME", scratch.filePath(QStringLiteral("data")).toUtf8());
  claFuzz::StartHost(QStringLiteral(SOLVANTO_DATA_FOLDER));
  PropertyRecords();
  ProjectFiles();
  PreferencesFiles();
  MediaSections();
  ItemStreams();
  JournalRecords();
  RunFormats();
  VersionOneFiles();
  return 0;
}
