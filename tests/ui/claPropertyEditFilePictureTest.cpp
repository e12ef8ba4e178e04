// The picture item's file row, from the panel's rows to a chosen file and its undo.
#include "RecordingCanvasView.h"
#include "ScriptedFileRow.h"
#include "claControlTestSupport.h"
#include "claDynamicVariables.h"
#include "claFileTypes.h"
#include "claHost.h"
#include "claItemFactory.h"
#include "claItemPicture.h"
#include "claMedia.h"
#include "claMediaDialogs.h"
#include "claMediaImportDialog.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claPropertyEditFilePicture.h"
#include "claPropertyEditSection.h"
#include "claPropertyRows.h"
#include "claPropertyRowsPanel.h"
#include "claPropertySections.h"
#include "claSpace.h"
#include "claUndoManager.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
using ScriptedFilePicture = ScriptedFileRow<claPropertyEditFilePicture>;

// The import dialog confirmed as the user would with OK.
class ImportConfirmed : public claMediaDialogs {
 public:
  claMediaImportDialog::Button RunImport(claMediaImportDialog&) override { return claMediaImportDialog::Button::OK; }
  bool RunMediaList(claMediaListEditor&) override { return false; }
  bool RunComment(QString&) override { return false; }
};

struct PictureOnAPage {
  PictureOnAPage() {
    saved = std::move(Host().MediaDialogs);
    claMediaDialogs::Install(std::make_unique<ImportConfirmed>());
    project.Dyn().Assign(u"Retina", false);
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, QStringLiteral("index")));
    claPage* page = project.Page.back().get();
    auto a = std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString());
    area = a.get();
    page->Area.push_back(std::move(a));
    auto made = claItemFactory::Create(QStringLiteral("Picture"), &project, std::make_unique<claDynamicVariables>(&project));
    item = dynamic_cast<claItemPicture*>(made.get());
    item->Dyn().Assign(u"Id", project.GetId());
    area->Space[0]->Item.push_back(std::move(made));
  }
  ~PictureOnAPage() { Host().MediaDialogs = std::move(saved); }
  QString WritePicture(const QString& name, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    const QString path = QDir(folder.path()).filePath(name);
    image.save(path);
    return path;
  }
  std::shared_ptr<claMediaDialogs> saved;
  claProject project;
  claPageArea* area = nullptr;
  claItemPicture* item = nullptr;
  QTemporaryDir folder;
};

QStringList Fitted(const claDynamicVariables& d) {
  QStringList out;
  for (const char* key : {"FileId", "HasPicture", "Width", "Height", "OrginalWidth", "OrginalHeight", "SourceLeft",
                          "SourceTop", "SourceWidth", "SourceHeight", "CalculatePicture"})
    out << QString::fromLatin1(key) + "=" + d.Lookup(QString::fromLatin1(key), claValue()).ToString();
  return out;
}

// The item's picture section as the panel makes it, into `section`; its file row, or none.
claPropertyEditFilePicture* DeliverFileRow(claItemPicture& item, claPropertyEditSection& section) {
  claPropertySections sections;
  item.CallBuildPropertiesSelected(&sections);
  for (int i = 1; i <= sections.Count(); ++i)
    for (const claPropertyRow& r : sections.Section(i)->rows.Rows())
      if (r.key == QLatin1String("FileId")) {
        claPropertyRowsPanel::Deliver(&section, sections.Section(i)->rows);
        return dynamic_cast<claPropertyEditFilePicture*>(section.Row(1));
      }
  return nullptr;
}
}  // namespace

// The panel makes the picture's file row the picture row bound to its item, not the plain file row.
TEST(PropertyEditFilePicture, PanelMakesThePictureFileRowForTheItem) {
  PictureOnAPage f;
  claPropertyEditSection section(QStringLiteral("Picture"));
  auto* file = DeliverFileRow(*f.item, section);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->ParentPicture(), f.item);
  EXPECT_EQ(file->FileId(), QStringLiteral("FileId"));
  EXPECT_EQ(file->HasFile(), QStringLiteral("HasPicture"));
}

// A second picture chosen in the row refits the item in the row's one undo step; one undo brings
// the first picture with its size and crop back; removing the file keeps the sizes.
TEST(PropertyEditFilePicture, ChosenPictureFitsTheItemAndOneUndoRestoresIt) {
  PictureOnAPage f;
  claDynamicVariables& d = f.item->Dyn();
  d.Assign(u"PaddingLeft", qint64(5));
  ScriptedFilePicture row(&d, QStringLiteral("HasPicture"), QStringLiteral("Picture"), QStringLiteral("FileId"),
                          &f.project.Media(), QString(), &f.project, f.item);
  row.SetWidth(240);
  row.answer = f.WritePicture(QStringLiteral("first.png"), 400, 300);
  row.Choose();
  ASSERT_GE(d.GetInt(u"FileId"), 1);
  EXPECT_EQ(d.GetInt(u"Width"), 405);
  EXPECT_EQ(d.GetInt(u"Height"), 300);
  const QStringList first = Fitted(d);

  // A crop made since must go with the next picture.
  d.SetValue(u"SourceLeft", qint64(50));
  d.SetValue(u"SourceWidth", qint64(100));
  const QStringList cropped = Fitted(d);
  claUndoManager& journal = *f.project.UndoManager();
  const qsizetype steps = journal.StepNames().size();
  row.answer = f.WritePicture(QStringLiteral("second.png"), 200, 400);
  row.Choose();
  EXPECT_EQ(d.GetInt(u"Width"), 205);
  EXPECT_EQ(d.GetInt(u"Height"), 400);
  EXPECT_EQ(d.GetInt(u"OrginalWidth"), 200);
  EXPECT_EQ(d.GetInt(u"OrginalHeight"), 400);
  EXPECT_EQ(d.GetInt(u"SourceLeft"), 0);
  EXPECT_EQ(d.GetInt(u"SourceWidth"), 200);
  EXPECT_EQ(d.GetInt(u"SourceHeight"), 400);
  ASSERT_EQ(journal.StepNames().size(), steps + 1);
  const QStringList second = Fitted(d);
  journal.Undo();
  EXPECT_EQ(Fitted(d), cropped);
  journal.Redo();
  EXPECT_EQ(Fitted(d), second);

  // A cancelled dialog writes nothing.
  row.answer.clear();
  row.Choose();
  EXPECT_EQ(Fitted(d), second);

  row.Remove();
  EXPECT_EQ(d.GetInt(u"FileId"), 0);
  EXPECT_FALSE(d.GetBool(u"HasPicture"));
  EXPECT_EQ(Fitted(d).mid(2), second.mid(2));
  EXPECT_NE(first, second);
}

// The row's own chooser is the program's open-file service, which turns the picture type names
// into the dialog's name filter: handed to the dialog as they are, they matched no file at all.
TEST(PropertyEditFilePicture, TheChooserIsAskedForThePictureTypes) {
  PictureOnAPage f;
  claScopedFakeServices services;
  claPropertyEditSection section(QStringLiteral("Picture"));
  auto* file = DeliverFileRow(*f.item, section);
  ASSERT_NE(file, nullptr);
  file->SetWidth(240);
  services->openFileAnswers = {f.WritePicture(QStringLiteral("chosen.png"), 40, 30)};
  file->CallMouseDown(150, 5);
  file->CallMouseUp(150, 5);
  ASSERT_EQ(services->openFileTypes, QStringList{QStringLiteral("JPG Image;PNG Image;GIF Image;SVG Image")});
  EXPECT_TRUE(claFileTypes::NameFilter(services->openFileTypes[0]).startsWith(QLatin1String("(*.jpg *.jpeg *.png *.gif *.svg);;")))
      << claFileTypes::NameFilter(services->openFileTypes[0]).toStdString();
  EXPECT_GE(f.item->Dyn().GetInt(u"FileId"), 1);
  EXPECT_EQ(f.item->Dyn().GetInt(u"OrginalWidth"), 40);
}

namespace {
QString Geometry(const claDynamicVariables& d) {
  return QStringLiteral("%1,%2 %3x%4")
      .arg(d.GetInt(u"Left"))
      .arg(d.GetInt(u"Top"))
      .arg(d.GetInt(u"Width"))
      .arg(d.GetInt(u"Height"));
}
}  // namespace

// Regression: a picture placed from the palette near an area's right edge took its file's natural
// size there, and half of it lay outside the area. Placed by a drop, its first file fits inside
// the area's content box with its ratio, in the same undo step; later files and pictures not
// placed by a drop take their natural size.
TEST(PropertyEditFilePicture, APicturePlacedByADropFitsItsAreaWhenItsFileArrives) {
  const struct {
    const char* name;
    bool placedByDrop;
    int width, height;
    qint64 padding;
    const char* expected;
  } cases[] = {
      {"placed by a drop, a file as wide as the area", true, 300, 150, 0, "0,40 300x150"},
      {"placed by a drop, a wider file", true, 400, 200, 0, "0,40 300x150"},
      {"placed by a drop, a wider file in padding", true, 400, 200, 10, "0,40 300x160"},
      {"placed by a drop, a narrow file moves in", true, 100, 50, 0, "200,40 100x50"},
      {"not placed by a drop", false, 400, 200, 0, "250,40 400x200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureOnAPage f;
    RecordingCanvasView view;
    view.page = f.project.Page.back().get();
    f.project.Editor = &view;
    f.area->DrawContentWidth = 300;
    f.area->DrawContentHeight = 600;
    claDynamicVariables& d = f.item->Dyn();
    d.Assign(u"Left", qint64(250));
    d.Assign(u"Top", qint64(40));
    d.Assign(u"Width", qint64(200));
    d.Assign(u"Height", qint64(200));
    for (const char16_t* side : {u"PaddingLeft", u"PaddingRight", u"PaddingTop", u"PaddingBottom"}) d.Assign(side, c.padding);
    f.item->AwaitsFile = c.placedByDrop;
    ScriptedFilePicture row(&d, QStringLiteral("HasPicture"), QStringLiteral("Picture"), QStringLiteral("FileId"),
                            &f.project.Media(), QString(), &f.project, f.item);
    row.SetWidth(240);
    row.answer = f.WritePicture(QStringLiteral("wide.png"), c.width, c.height);
    row.Choose();
    ASSERT_GE(d.GetInt(u"FileId"), 1);
    EXPECT_EQ(Geometry(d), QString::fromLatin1(c.expected));
    EXPECT_EQ(d.GetInt(u"OrginalWidth"), c.width) << "the natural size stays the picture's";
    f.project.UndoManager()->Undo();
    EXPECT_EQ(Geometry(d), QStringLiteral("250,40 200x200")) << "one undo";
    f.project.Editor = nullptr;
  }
}

// The chooser starts in the folder of the project's file when the user has chosen from no other.
TEST(PropertyEditFilePicture, TheChooserStartsInTheProjectsFolder) {
  PictureOnAPage f;
  const QString saved = claPropertyEditFile::PathLastComponent();
  claPropertyEditFile::SetPathLastComponent(QString());
  const QString projectFile = QDir(f.folder.path()).filePath(QStringLiteral("site.svp"));
  ScriptedFilePicture row(&f.item->Dyn(), QStringLiteral("HasPicture"), QStringLiteral("Picture"),
                          QStringLiteral("FileId"), &f.project.Media(), QString(), &f.project, f.item);
  f.project.File = projectFile;
  EXPECT_NE(row.StartFolder(), f.folder.path()) << "a project file not yet written";
  QFile written(projectFile);
  ASSERT_TRUE(written.open(QIODevice::WriteOnly));
  written.close();
  EXPECT_EQ(row.StartFolder(), f.folder.path());
  claPropertyEditFile::SetPathLastComponent(saved);
}
