// The embedded fonts window offscreen: its layout at the design size and after a resize, the
// enable rules as the user selects, and a whole edit from the project row to the stored value.
#include "Multilingual.h"
#include "claDialogButton.h"
#include "claDynamicVariables.h"
#include "claEditableListbox.h"
#include "claEmbeddedFonts.h"
#include "claEmbeddedFontsDialog.h"
#include "claFontUi.h"
#include "claLabelLink.h"
#include "claMedia.h"
#include "claMiniButton.h"
#include "claProject.h"
#include "claRememberedSizes.h"
#include "claTestUserInterface.h"
#include "core/MediaTestSupport.h"
#include "ui/claControlTestSupport.h"
#include "winEmeddedFonts.h"
#include "winFontDialogs.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Hands a drop to a list as the view's drop handling does once the pointer is released.
struct DropInto : claEditableListbox {
  static void On(claEditableListbox& list, QDropEvent& drop) { (list.*(&DropInto::dropEvent))(&drop); }
};

class EmbeddedFontsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    mPrevious = claFontUi::Install(std::make_unique<winFontDialogs>());
    claRememberedSizes::Current().SetResizableDialogSize(QSize());
    TestUserInterface().Clear();
    // The import dialog of each file answers OK.
    claMediaDialogs::Install(std::make_unique<ScriptedMediaDialogs>());
  }
  void TearDown() override {
    claMediaDialogs::Install(nullptr);
    claFontUi::Install(std::move(mPrevious));
  }

  void Select(QTableWidget* list, std::initializer_list<int> rows) {
    list->clearSelection();
    for (const int row : rows)
      list->selectionModel()->select(list->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  claProject project;

 private:
  std::shared_ptr<claFontUi> mPrevious;
};
}  // namespace

TEST_F(EmbeddedFontsWindow, ControlsAtTheirPlacesInTabOrderAndFollowingTheEdges) {
  claEmbeddedFontsDialog model(&project.Media(), &project.EmbeddedFonts());
  winEmeddedFonts w(model);
  w.show();
  EXPECT_EQ(w.size(), QSize(700, 476));
  EXPECT_EQ(w.minimumSize(), QSize(690, 450));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Web Fonts"));
  const struct {
    QWidget* control;
    QRect design;
    QRect grown;  // at 800 x 576
  } places[] = {
      {w.pusOK(), {600, 436, 80, 20}, {700, 536, 80, 20}},
      {w.pusCancel(), {480, 436, 108, 20}, {580, 536, 108, 20}},
      {w.lstFont(), {20, 20, 310, 404}, {20, 20, 410, 504}},
      {w.lstFile(), {342, 20, 338, 268}, {442, 20, 338, 368}},
      {w.canRemoveFile(), {376, 300, 22, 22}, {476, 400, 22, 22}},
      {w.canAddFile(), {342, 300, 22, 22}, {442, 400, 22, 22}},
      {w.canRemoveFont(), {54, 436, 22, 22}, {54, 536, 22, 22}},
      {w.canAddFont(), {20, 436, 22, 22}, {20, 536, 22, 22}},
      {w.Label1(), {342, 334, 338, 33}, {442, 434, 338, 33}},
      {w.Label2(), {342, 361, 338, 20}, {442, 461, 338, 20}},
  };
  for (const auto& p : places) EXPECT_EQ(p.control->geometry(), p.design) << p.control->objectName().toStdString();
  w.resize(800, 576);
  for (const auto& p : places) EXPECT_EQ(p.control->geometry(), p.grown) << p.control->objectName().toStdString();

  // Created in tab order; the mini buttons take no focus.
  QStringList order;
  for (QObject* child : w.children())
    if (auto* widget = qobject_cast<QWidget*>(child)) order << widget->objectName();
  EXPECT_EQ(order.mid(0, 10), QStringList({"pusOK", "pusCancel", "lstFont", "lstFile", "canRemoveFile", "canAddFile",
                                           "canRemoveFont", "canAddFont", "Label1", "Label2"}));
  EXPECT_EQ(w.canAddFont()->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(w.Label2()->text().startsWith(QLatin1String("https://")));
  EXPECT_EQ(w.Label2()->text(), winEmeddedFonts::WebFontSite());
}

TEST_F(EmbeddedFontsWindow, EnableRulesFollowTheSelection) {
  const qint64 file = project.Media().InsertMedia("f", QStringLiteral("face.woff"), QImage(), QString());
  claEmbeddedFontsDialog model(&project.Media(), &project.EmbeddedFonts());
  model.SetEmbeddedFonts("A\t1\t" + QString::number(file) + "\rB\t0\t");
  winEmeddedFonts w(model);
  w.show();
  auto state = [&] {
    return QList<bool>{w.canRemoveFont()->isEnabled(), w.lstFile()->isEnabled(), w.canAddFile()->isEnabled(),
                       w.canRemoveFile()->isEnabled()};
  };
  // Filled: the first face is selected and its file shown.
  ASSERT_EQ(w.lstFont()->rowCount(), 3);  // two faces and the entry row
  EXPECT_EQ(w.lstFont()->item(0, 1)->text(), QStringLiteral("Bold"));
  EXPECT_EQ(state(), QList<bool>({true, true, true, false}));
  ASSERT_EQ(w.lstFile()->count(), 1);
  EXPECT_EQ(w.lstFile()->item(0)->text(), QStringLiteral("face.woff"));
  w.lstFile()->item(0)->setSelected(true);
  EXPECT_EQ(state(), QList<bool>({true, true, true, true}));
  for (const auto rows : {std::initializer_list<int>{0, 1}, std::initializer_list<int>{2},
                          std::initializer_list<int>{}}) {
    Select(w.lstFont(), rows);
    EXPECT_EQ(state(), QList<bool>({false, false, false, false}));
    EXPECT_EQ(w.lstFile()->count(), 0);
  }
  EXPECT_TRUE(w.canAddFont()->isEnabled() && w.pusOK()->isEnabled() && w.lstFont()->isEnabled());

  // The style menu and the delete button act on the face in the row.
  Select(w.lstFont(), {1});
  w.SetStyleOfRow(1, 2);
  EXPECT_EQ(w.lstFont()->item(1, 1)->text(), QStringLiteral("Italic"));
  w.canRemoveFont_Action();
  EXPECT_EQ(model.GetEmbeddedFonts(), "A\t1\t" + QString::number(file));
}

TEST_F(EmbeddedFontsWindow, DropsTakeOnlyFontFilesWhileAFaceIsSelected) {
  QTemporaryDir dir;
  auto write = [&](const char* name) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(name);
    return f.fileName();
  };
  const QString font = write("drop.woff2"), text = write("notes.txt"), svg = write("icons.svg");
  claEmbeddedFontsDialog model(&project.Media(), &project.EmbeddedFonts());
  model.SetEmbeddedFonts("A\t0\t");
  winEmeddedFonts w(model);
  w.show();
  EXPECT_FALSE(w.AcceptsDrop({text}));
  EXPECT_TRUE(w.AcceptsDrop({text, font}));
  EXPECT_TRUE(w.AcceptsDrop({svg}));
  w.DropFiles({font, text});
  ASSERT_EQ(w.lstFile()->count(), 1);
  EXPECT_EQ(w.lstFile()->item(0)->text(), QStringLiteral("drop.woff2"));
  EXPECT_TRUE(w.lstFile()->item(0)->isSelected());
  Select(w.lstFont(), {1});  // the entry row
  EXPECT_FALSE(w.AcceptsDrop({font}));
  EXPECT_EQ(model.GetEmbeddedFonts(), "A\t0\t" + QString::number(project.Media().Keys().first()));
}

// From the project's row: a family typed into the entry row, a file from the add-file menu, OK.
TEST_F(EmbeddedFontsWindow, EditFromTheRowStoresTheTypedFaceWithItsFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("typed.woff"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("woff bytes");
  }
  bool ran = false;
  QTimer::singleShot(0, qApp, [&] {
    auto* w = qobject_cast<winEmeddedFonts*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    ran = true;
    EXPECT_FALSE(w->lstFile()->isEnabled());
    w->lstFont()->item(0, 0)->setText(QStringLiteral("Typed Face"));
    EXPECT_EQ(w->lstFont()->rowCount(), 2);
    EXPECT_TRUE(w->lstFile()->isEnabled());
    w->ChooseFontFiles = [&] { return QStringList{path}; };
    w->canAddFile_MenuAction(1);
    EXPECT_EQ(w->lstFile()->count(), 1);
    w->pusOK()->click();
  });
  EXPECT_TRUE(project.EmbeddedFonts().Edit());
  EXPECT_TRUE(ran);
  const qint64 key = project.Media().Keys().value(0);
  EXPECT_EQ(project.Media().GetName(key), QStringLiteral("typed.woff"));
  EXPECT_EQ(project.Dyn().GetString(u"EmbeddedFonts"), "Typed Face\t0\t" + QString::number(key));
  EXPECT_TRUE(project.EmbeddedFonts().TempMediaId.isEmpty());

  // Cancel leaves the value.
  QTimer::singleShot(0, qApp, [&] {
    auto* w = qobject_cast<winEmeddedFonts*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    w->canRemoveFont_Action();
    w->pusCancel()->click();
  });
  EXPECT_FALSE(project.EmbeddedFonts().Edit());
  EXPECT_EQ(project.Dyn().GetString(u"EmbeddedFonts"), "Typed Face\t0\t" + QString::number(key));
}

// A face row dragged to another place keeps its own files: the shown files go back to the face
// they were read from, and the value lists the faces in their new order.
TEST_F(EmbeddedFontsWindow, DraggedFaceRowsKeepTheirFilesInTheNewOrder) {
  const qint64 a = project.Media().InsertMedia("a", QStringLiteral("a.woff"), QImage(), QString());
  const qint64 c = project.Media().InsertMedia("c", QStringLiteral("c.woff"), QImage(), QString());
  const QString ia = QString::number(a), ic = QString::number(c);
  claEmbeddedFontsDialog model(&project.Media(), &project.EmbeddedFonts());
  model.SetEmbeddedFonts("A\t0\t" + ia + "\rB\t1\t\rC\t2\t" + ic);
  winEmeddedFonts w(model);
  w.show();
  claEditableListbox* list = w.lstFont();
  auto drop = [&](int target) {
    std::unique_ptr<QMimeData> data(list->model()->mimeData(list->selectionModel()->selectedIndexes()));
    const QRect box = list->visualRect(list->model()->index(target, 0));
    QDropEvent event(QPointF(box.center().x(), box.top() + 2), Qt::MoveAction, data.get(), Qt::LeftButton,
                     Qt::NoModifier);
    event.ignore();
    DropInto::On(*list, event);
    return event.isAccepted();
  };
  auto families = [&] {
    QStringList names;
    for (int row = 0; row < list->rowCount(); ++row) names << list->item(row, 0)->text();
    return names;
  };

  // A is shown; it goes below C.
  ASSERT_EQ(w.lstFile()->count(), 1);
  Select(list, {0});
  EXPECT_TRUE(drop(3));
  EXPECT_EQ(families(), QStringList({"B", "C", "A", ""}));
  EXPECT_EQ(list->selectionModel()->selectedRows().value(0).row(), 2);
  ASSERT_EQ(w.lstFile()->count(), 1);
  EXPECT_EQ(w.lstFile()->item(0)->text(), QStringLiteral("a.woff"));
  EXPECT_EQ(list->item(1, 1)->text(), QStringLiteral("Italic"));  // the style cell moved along

  // C shown, its file removed, then dragged to the top: B keeps none, C none, A its own.
  Select(list, {1});
  ASSERT_EQ(w.lstFile()->count(), 1);
  w.lstFile()->item(0)->setSelected(true);
  w.canRemoveFile_Action();
  EXPECT_TRUE(drop(0));
  EXPECT_EQ(families(), QStringList({"C", "B", "A", ""}));
  EXPECT_EQ(w.lstFile()->count(), 0);

  // The entry row cannot be dragged.
  Select(list, {3});
  EXPECT_FALSE(list->MoveSelectedRows(0));
  EXPECT_EQ(model.GetEmbeddedFonts(), "C\t2\t\rB\t1\t\rA\t0\t" + ia);
}
