// The project's property panel built from the project's row descriptions on the panel framework;
// edits go through the row descriptions' commit. Also renders a new project's panel to a picture file.
#include "Multilingual.h"
#include "claDialogButton.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claFontUi.h"
#include "claProject.h"
#include "claProjectProperties.h"
#include "claProjectPropertiesPanel.h"
#include "claProperties.h"
#include "claPropertiesEdit.h"
#include "claPropertiesOpen.h"
#include "claPropertyEditButton.h"
#include "claPropertyEditButtonEmbeddedFonts.h"
#include "claPropertyEditButtonFontTemplates.h"
#include "claPropertyEditButtonValueList.h"
#include "claPropertyEditCheckbox.h"
#include "claPropertyEditPopup.h"
#include "claPropertyEditSection.h"
#include "claPropertyEditMedia.h"
#include "claPropertyEditText.h"
#include "claPropertyField.h"
#include "claPropertyMessage.h"
#include "claUndoManager.h"
#include "winEditValueList.h"
#include "winFontDialogs.h"

#include <QApplication>
#include <QLocale>
#include <QPainter>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The canvas of a window whose selection is the project.
class ProjectEditor : public claEditor {
 public:
  explicit ProjectEditor(claProject& project) : mProject(project) {}

 protected:
  void FillProperties(claProperties& content) override { claProjectPropertiesPanel::BuildProperties(mProject, content); }

 private:
  claProject& mProject;
};

class ProjectPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    mPrevious = claFontUi::Install(std::make_unique<winFontDialogs>());
    panel.resize(320, 820);
    field = new claPropertyField(&panel);
    panel.SetField(field);
    panel.SetEditor(&editor);
    editor.SetProperties(&panel);
    project.Editor = &editor;
    editor.UpdateSelection(false);
    panel.EnsureLaidOut();
  }
  void TearDown() override {
    project.Editor = nullptr;
    claFontUi::Install(std::move(mPrevious));
  }

  claPropertyEditSection& Section(qsizetype i) { return *panel.Properties().Section(i); }
  // The first editor row of a section bound to `key`.
  template <class Row>
  Row* Find(qsizetype section, const QString& key) {
    claPropertyEditSection& s = Section(section);
    for (qsizetype i = 1; i <= s.RowCount(); ++i) {
      if (auto* text = dynamic_cast<claPropertyEditText*>(s.Row(i)); text && text->Text() == key)
        return dynamic_cast<Row*>(text);
      if (auto* box = dynamic_cast<claPropertyEditCheckbox*>(s.Row(i)); box && box->Checked() == key)
        return dynamic_cast<Row*>(box);
      if (auto* popup = dynamic_cast<claPropertyEditPopup*>(s.Row(i)); popup && popup->Value() == key)
        return dynamic_cast<Row*>(popup);
    }
    return nullptr;
  }

  claProject project;
  ProjectEditor editor{project};
  claPropertiesEdit panel;
  claPropertyField* field = nullptr;

 private:
  std::shared_ptr<claFontUi> mPrevious;
};
}  // namespace

TEST_F(ProjectPanel, NewProjectShowsSixSectionsWithTheirRowsAndOnlyTheFirstOpen) {
  claProperties& content = panel.Properties();
  ASSERT_EQ(content.SectionCount(), 6);
  EXPECT_EQ(content.Open(), project.PropertiesOpen);
  for (qsizetype i = 1; i <= 6; ++i) EXPECT_EQ(content.IsOpen(i), i == 1) << i;

  // Every description row becomes one row. Of the parts' places in the first section the font
  // templates, the meta tags and the embedded fonts add a row each.
  const auto described = claProjectProperties::Build(project);
  claPropertyEditSection& general = Section(1);
  EXPECT_EQ(general.RowCount(), qsizetype(described[0].rows.size()));
  bool fontTemplates = false;
  bool embeddedFonts = false;
  for (qsizetype i = 1; i <= general.RowCount(); ++i) {
    fontTemplates |= dynamic_cast<claPropertyEditButtonFontTemplates*>(general.Row(i)) != nullptr;
    if (auto* button = dynamic_cast<claPropertyEditButtonEmbeddedFonts*>(general.Row(i)))
      embeddedFonts |= button->Caption() == Multilingual::GetString(QStringLiteral("ProjectPropertyEmbeddedFonts")) &&
                       button->EmbeddedFonts() == &project.EmbeddedFonts();
  }
  EXPECT_TRUE(fontTemplates);
  EXPECT_TRUE(embeddedFonts);
  // The media library's button is the library row bound to the project's own library.
  int mediaRows = 0;
  for (qsizetype i = 1; i <= general.RowCount(); ++i)
    if (auto* media = dynamic_cast<claPropertyEditMedia*>(general.Row(i))) {
      ++mediaRows;
      EXPECT_EQ(media->Media(), &project.Media());
      EXPECT_EQ(media->Caption(), Multilingual::GetString(QStringLiteral("ProjectPropertyEmbeddedMedia")));
    }
  EXPECT_EQ(mediaRows, 1);
  EXPECT_NE(Find<claPropertyEditCheckbox>(1, QStringLiteral("RobotsTxtDisallowMedia")), nullptr);
  EXPECT_EQ(Section(2).RowCount(), 1);  // statistics off: only its check box
  EXPECT_EQ(Find<claPropertyEditCheckbox>(3, QStringLiteral("GoogleAnalyticsAnonymizeIp")), nullptr);
  auto* jpeg = Find<claPropertyEditPopup>(1, QStringLiteral("JpegExportQuality"));
  ASSERT_NE(jpeg, nullptr);
  EXPECT_EQ(jpeg->Menu().size(), 4u);
  EXPECT_TRUE(jpeg->Choose(2));  // "High"
  EXPECT_EQ(project.Dyn().GetInt(u"JpegExportQuality"), 80);

  // The screenshot, with the Google section opened as well.
  content.Open()->SetOpen(3, true);
  panel.FitToContent();
  QImage picture(panel.size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::white);
  {
    QPainter g(&picture);
    panel.Paint(g);
  }
  const QPixmap grabbed = panel.grab();
  EXPECT_FALSE(grabbed.isNull());
  // Written into a temporary folder: a checkout on another machine has no fixed folder to write to.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  EXPECT_TRUE(grabbed.save(folder.filePath(QStringLiteral("project-panel.png"))));
}

TEST_F(ProjectPanel, TextRowsCommitTheirCleanUpsAndRefuseUnsafeNames) {
  claDynamicVariables& d = project.Dyn();
  struct Case {
    const char* key;
    const char* typed;
    bool changed;
    claValue stored;
    int steps = 1;  // undo steps a stored value takes
  };
  const Case cases[] = {
      {"IndexFileName", "../index", false, d.Value(u"IndexFileName")},  // would write outside the site
      {"MediaFolderName", "a/b", false, d.Value(u"MediaFolderName")},
      {"IndexFileName", "start", true, claValue("start")},
      {"MaxFilenameLength", "0", true, claValue(qint64(1))},  // kept within 1 to 255
      {"MaxFilenameLength", "abc", false, claValue(qint64(1))},
      {"CodeFileSuffix", "php.x", false, d.Value(u"CodeFileSuffix")},
      // The pasted tag, then its shortening in a step of its own.
      {"GoogleWebmasterTools", "<meta name=\"v\" content=\"tok-1\" />", true, claValue("tok-1"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const qsizetype section = QString::fromLatin1(c.key).startsWith(u"Google") ? 3 : 1;
    auto* row = Find<claPropertyEditText>(section, QString::fromLatin1(c.key));
    ASSERT_NE(row, nullptr);
    const int steps = int(project.UndoManager()->StepNames().size());
    EXPECT_EQ(row->CallChangeValue(QString::fromLatin1(c.typed)), c.changed);
    EXPECT_EQ(d.Value(QString::fromLatin1(c.key)), c.stored);
    // A refused value opens no undo step; a stored one exactly one.
    EXPECT_EQ(int(project.UndoManager()->StepNames().size()), steps + (c.changed ? c.steps : 0));
  }
}

TEST_F(ProjectPanel, RebuildingRowsKeepTheOpenSectionsAndFollowTheirConditions) {
  Section(1);
  panel.Properties().Open()->SetOpen(2, true);
  auto* stats = Find<claPropertyEditCheckbox>(2, QStringLiteral("IncludeStats"));
  ASSERT_NE(stats, nullptr);
  panel.EnsureLaidOut();
  // A press on the box in the row's left part toggles it; the row rebuilds the panel.
  const int before = editor.UpdateSelectionCount();
  stats->CallMouseDown(10, 5);
  stats->CallMouseUp(10, 5);
  EXPECT_TRUE(project.Dyn().GetBool(u"IncludeStats"));
  EXPECT_GT(editor.UpdateSelectionCount(), before);
  ASSERT_EQ(panel.Properties().SectionCount(), 6);
  EXPECT_EQ(Section(2).RowCount(), 12);  // the box, nine texts, the address, the PHP notice
  EXPECT_TRUE(panel.Properties().IsOpen(2));

  // The site address rebuilds too: the statistics address follows it.
  auto* url = Find<claPropertyEditText>(1, QStringLiteral("PageUrl"));
  ASSERT_NE(url, nullptr);
  EXPECT_TRUE(url->CallChangeValue(QStringLiteral("https://example.org/")));
  EXPECT_EQ(project.Dyn().GetString(u"PageUrl"), QStringLiteral("https://example.org"));
  auto* address = dynamic_cast<claPropertyMessage*>(Section(2).Row(11));
  ASSERT_NE(address, nullptr);
  EXPECT_TRUE(address->Message().contains(QStringLiteral("example.org/")));
  EXPECT_FALSE(address->Message().contains(QStringLiteral("https://")));
  EXPECT_TRUE(address->Link().startsWith(QStringLiteral("https://example.org/")));
}

// The smart texts are edited as a table of seven columns in the value list dialog; what the user
// confirms there is the project's "SmartText", in one undo step.
TEST_F(ProjectPanel, SmartTextRowEditsTheTableInTheValueListDialog) {
  project.Dyn().Assign(u"SmartText", QStringLiteral("Visitors\tcount\t1\t100\t1\t0.5\t0"));
  editor.UpdateSelection(false);
  panel.EnsureLaidOut();
  // Each press rebuilds the panel, so the row is looked up anew.
  const auto smartRow = [&]() -> claPropertyEditButtonValueList* {
    for (qsizetype i = 1; i <= Section(1).RowCount(); ++i)
      if (auto* row = dynamic_cast<claPropertyEditButtonValueList*>(Section(1).Row(i))) return row;
    return nullptr;
  };
  claPropertyEditButtonValueList* smart = smartRow();
  ASSERT_NE(smart, nullptr);
  EXPECT_EQ(smart->Value(), QStringLiteral("SmartText"));
  EXPECT_TRUE(smart->Enabled());
  EXPECT_EQ(smart->Header(), (QStringList{"Name", "Art", "Startwert", "Endwert", "Schritt", "Zeit", "StartModus"}));
  using L = claPropertyEditButtonValueList;
  EXPECT_EQ(smart->Type(), (QVector<qint64>{L::KindText, L::KindText, L::KindInteger, L::KindInteger, L::KindInteger,
                                            L::KindAmount, L::KindInteger}));
  EXPECT_EQ(smart->ShownRows().size(), 1);

  const struct {
    bool confirm;
    const char* stored;
  } endings[] = {{false, "Visitors\tcount\t1\t100\t1\t0.5\t0"},
                 {true, "Visitors\tcount\t1\t100\t1\t0.5\t0\rSales\tup\t5\t9\t2\t1.25\t1"}};
  for (const auto& e : endings) {
    SCOPED_TRACE(e.confirm);
    const qsizetype steps = project.UndoManager()->StepNames().size();
    QTimer::singleShot(0, qApp, [&] {
      auto* dialog = qobject_cast<winEditValueList*>(QApplication::activeModalWidget());
      if (!dialog) {
        ADD_FAILURE() << "no value list dialog is open";
        if (QWidget* other = QApplication::activeModalWidget()) other->close();
        return;
      }
      QList<QStringList> rows = dialog->Rows();
      rows << QStringList{"Sales", "up", "5", "9", "2", QLocale().toString(1.25, 'f', 2), "1"};
      dialog->SetRows(rows);
      (e.confirm ? dialog->pusOK() : dialog->pusCancel())->click();
    });
    smart = smartRow();
    ASSERT_NE(smart, nullptr);
    smart->CallMouseDown(200, 5);
    smart->CallMouseUp(200, 5);
    EXPECT_EQ(project.Dyn().GetString(u"SmartText"), QString::fromUtf8(e.stored));
    EXPECT_EQ(project.UndoManager()->StepNames().size(), steps + (e.confirm ? 1 : 0));
  }
}
