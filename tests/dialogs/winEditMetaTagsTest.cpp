// The meta tag dialog: its controls, how it is filled from a page's or the project's tags, and what
// OK, Cancel and undo do to the record and the media library.
#include "Multilingual.h"
#include "claCodeTextArea.h"
#include "claColorField.h"
#include "claCueLabel.h"
#include "claDialogButton.h"
#include "claDynamicVariables.h"
#include "claIconCanvas.h"
#include "claMedia.h"
#include "claMetaTags.h"
#include "claPage.h"
#include "claProject.h"
#include "claPropertyEditButtonCode.h"
#include "claTextAreaDisallowNewLine.h"
#include "claHost.h"
#include "claUndoManager.h"
#include "winEditCode.h"
#include "winEditMetaTags.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QTabBar>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Queues the callback before the test makes its blocking call to Edit. The zero timer fires once
// the dialog's own event loop runs, so the callback acts as the user. It has to end with a click
// on OK or Cancel, or Edit would not return and the test would hang.
void WhenShown(std::function<void(winEditMetaTags&)> user) {
  QTimer::singleShot(0, [user] {
    // The list of top-level widgets also holds hidden windows, so the visibility check passes over
    // a dialog that exists but is not on screen.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<winEditMetaTags*>(w); dialog && dialog->isVisible()) return user(*dialog);
    ADD_FAILURE() << "no meta tag dialog is shown";
  });
}

// One flat colour, so scaling leaves the middle pixel unchanged; the screenshot test relies on
// finding dark cyan in the icon well.
QByteArray Png(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  return bytes;
}

class MetaTagsDialog : public ::testing::Test {
 protected:
  claProject project;
  // Points into project.Page, which owns the page, so it is valid as long as that entry stays in
  // the list.
  claPage* page = nullptr;
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
    page = project.Page.back().get();
    // Links the page's tags to the project's. Without the link a page would have no project values
    // to show as hints and default rows.
    page->MetaTags().GlobalTags = &project.MetaTags();
    // This is static and outlives each dialog, and the Cancel test leaves it at 1. The reset keeps
    // the opening tab independent of the order in which tests run.
    winEditMetaTags::RememberedTab = 0;
  }
  // Adds a picture to the project's media library and returns its key, the number that tags such
  // as MetaTagIcon store. A test that counts entries has to take its count after calling this.
  qint64 Picture(int width, int height) {
    const QByteArray png = Png(width, height);
    return project.Media().InsertMedia(png, QStringLiteral("p.png"), QImage::fromData(png), QString());
  }
};

// Every control at its place in the dialog's own coordinates.
struct Place {
  const char* name;
  int x, y, w, h;
};
// Rows of both tab pages are mixed here, so places may coincide: Label1 and Label15 both stand at
// 40, 46, on different pages. The layout test works out which page each control is on.
const Place kPlaces[] = {
    {"TabPanel1", 20, 0, 661, 693},          {"popRobotsIndex", 463, 494, 200, 20},
    {"popRobotsFollow", 463, 526, 200, 20},  {"Label14", 194, 527, 257, 20},
    {"Label13", 194, 494, 257, 20},          {"txtTitle", 194, 271, 469, 22},
    {"Label12", 40, 272, 142, 20},           {"comPageTopic", 194, 429, 469, 20},
    {"labPageTopicCue", 197, 429, 447, 20},  {"comAudience", 194, 398, 469, 20},
    {"labAudienceCue", 197, 398, 447, 20},   {"Label11", 40, 430, 142, 20},
    {"Label10", 40, 398, 142, 20},           {"popRevisit", 463, 559, 200, 20},
    {"popLanguage", 194, 45, 289, 20},       {"txtTags", 40, 616, 623, 57},
    {"Label9", 40, 591, 273, 20},            {"Label8", 194, 559, 257, 20},
    {"Label7", 40, 462, 303, 20},            {"txtPublisher", 194, 110, 469, 22},
    {"Label6", 40, 109, 142, 20},            {"txtCopyright", 194, 144, 469, 22},
    {"txtAuthor", 194, 76, 469, 22},         {"Label5", 40, 145, 142, 20},
    {"Label4", 40, 77, 142, 20},             {"txtDescription", 194, 304, 469, 82},
    {"labDescriptionCue", 200, 304, 447, 76}, {"Label3", 40, 305, 142, 20},
    {"txtKeywords", 194, 177, 469, 82},      {"labKeywordsCue", 200, 177, 447, 76},
    {"Label2", 40, 177, 121, 44},            {"Label1", 40, 46, 142, 20},
    {"canBackgroundColor", 194, 237, 22, 22}, {"canIcon", 189, 46, 164, 164},
    {"canPreview", 189, 365, 304, 164},      {"txtBackgroundColor", 223, 237, 80, 22},
    {"cheHasColor", 170, 238, 21, 20},       {"Label15", 40, 46, 142, 20},
    {"Label16", 387, 46, 274, 164},          {"Label17", 40, 238, 126, 20},
    {"Label18", 387, 237, 274, 77},          {"Label19", 40, 365, 142, 20},
    {"Label20", 194, 553, 457, 127},         {"Separator1", 40, 317, 621, 20},
    {"pusOK", 601, 705, 80, 20},             {"pusCancel", 481, 705, 108, 20},
};
}  // namespace

TEST_F(MetaTagsDialog, ControlsStandAtTheirPlacesInTheirOrder) {
  winEditMetaTags w;
  w.show();
  EXPECT_EQ(w.size(), QSize(701, 738));
  // Guards the table itself: a row lost while editing would otherwise just mean one control fewer
  // is checked.
  EXPECT_EQ(std::size(kPlaces), 46u);
  for (int tab : {0, 1}) {
    w.TabPanel1->setCurrentIndex(tab);  // a hidden page is laid out too, but only where it is shown
    QApplication::processEvents();
    for (const Place& p : kPlaces) {
      auto* control = w.findChild<QWidget*>(QString::fromLatin1(p.name));
      ASSERT_NE(control, nullptr) << p.name;
      // Climbs from the control until it reaches a direct child of the current tab's page, or the
      // dialog itself. Ending at the dialog means the control is not on this page.
      const QWidget* page = control;
      while (page && page->parentWidget() != w.TabPanel1->widget(tab) && page != &w) page = page->parentWidget();
      // Controls placed directly in the dialog also end the climb at the dialog. They are told
      // apart by their parent and are checked on both passes.
      if (page == &w && control->parentWidget() != &w) continue;  // on the other page
      // A widget's own position is relative to its parent, so it is mapped to the dialog before
      // the comparison with the table.
      const QRect at(control->mapTo(&w, QPoint(0, 0)), control->size());
      EXPECT_EQ(at, QRect(p.x, p.y, p.w, p.h)) << p.name;
    }
  }
  EXPECT_EQ(w.windowTitle(), Multilingual::GetString(QStringLiteral("MetaTagsTitle")));
  EXPECT_EQ(w.ActionButton(), w.pusOK);
  EXPECT_EQ(w.CancelButton(), w.pusCancel);
  EXPECT_TRUE(w.pusOK->isDefault());

  // Keyboard order on the first page follows the rows, top to bottom: Tab from each row lands on the next.
  w.TabPanel1->setCurrentIndex(0);
  // Qt reports a focus widget for the active window, so the dialog is made active before any focus
  // is checked.
  QApplication::setActiveWindow(&w);
  const QList<QWidget*> rows = {w.popLanguage,  w.txtAuthor,      w.txtPublisher,   w.txtCopyright, w.txtKeywords,
                                w.txtTitle,     w.txtDescription, w.comAudience,    w.comPageTopic, w.popRobotsIndex,
                                w.popRobotsFollow, w.popRevisit,  w.txtTags};
  // The focus may sit on a widget inside a row's control, so this climbs the parents until it
  // meets one of the rows, and gives null if none is met.
  const auto focusedRow = [&]() -> QWidget* {
    for (QWidget* f = QApplication::focusWidget(); f; f = f->parentWidget())
      if (rows.contains(f)) return f;
    return nullptr;
  };
  rows[0]->setFocus(Qt::TabFocusReason);
  // Each Tab goes to whatever holds the focus at that moment. A text area that took Tab as a
  // character would keep the focus and fail the check for the next row.
  for (qsizetype i = 1; i < rows.size(); ++i) {
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
    EXPECT_EQ(focusedRow(), rows[i]) << rows[i]->objectName().toStdString() << " after "
                                     << rows[i - 1]->objectName().toStdString();
  }
  // On the second page the keyboard reaches the icon well first; its Edit keys work in the
  // dialog, which the program's menu bar does not reach while it is modal.
  w.TabPanel1->setCurrentIndex(1);
  QApplication::processEvents();
  // Starting from the tab bar makes the next Tab the first step into the second page.
  w.TabPanel1->tabBar()->setFocus(Qt::MouseFocusReason);
  {
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
  }
  EXPECT_EQ(QApplication::focusWidget(), w.canIcon)
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string());
  // Not square and below the icon limit of 512, so the size check further down shows that a paste
  // neither crops nor scales a small picture.
  QImage pasted(64, 32, QImage::Format_RGB32);
  pasted.fill(Qt::magenta);
  QApplication::clipboard()->setImage(pasted);
  w.canIcon->setFocus();
  // For a real key Qt first asks the focused widget with ShortcutOverride whether it wants the
  // key, then sends the key press. Events sent by hand skip that first step, so both are sent here
  // in that order.
  QKeyEvent paste(QEvent::ShortcutOverride, Qt::Key_V, Qt::ControlModifier);
  QApplication::sendEvent(w.canIcon, &paste);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  QApplication::sendEvent(w.canIcon, &press);
  EXPECT_EQ(w.canIcon->Icon.size(), QSize(64, 32));
  EXPECT_TRUE(w.IconChanged);
  EXPECT_EQ(w.canBackgroundColor->focusPolicy(), Qt::NoFocus);
  // Fill has not been called, so this is the state the dialog is built in: no box and a disabled
  // swatch. Filling from a page shows the box, filling from the project enables the swatch.
  EXPECT_TRUE(w.cheHasColor->isHidden());
  EXPECT_FALSE(w.canBackgroundColor->isEnabled());
  w.close();
}

TEST_F(MetaTagsDialog, APageShowsTheProjectsValuesAsHintsAndDefaultRows) {
  claDynamicVariables& g = project.Dyn();
  claDynamicVariables& p = page->Dyn();
  g.Assign(u"MetaTagLanguage", QStringLiteral("de"));
  g.Assign(u"MetaTagAuthor", QStringLiteral("Site author"));
  g.Assign(u"MetaTagKeywords", QStringLiteral("site, words"));
  g.Assign(u"MetaTagAudience", QStringLiteral("Everyone"));
  g.Assign(u"MetaTagRobotsIndex", QStringLiteral("noindex"));
  g.Assign(u"MetaTagBackgroundColor", claColor(10, 20, 30));
  g.Assign(u"MetaTagIcon", Picture(40, 40));
  p.Assign(u"MetaTagLanguage", QStringLiteral("fr"));
  // The blanks at both ends have to reach the field untrimmed.
  p.Assign(u"MetaTagTitle", QStringLiteral("  spaced  "));
  p.Assign(u"MetaTagRevisitAfter", QStringLiteral("30 days"));
  p.Assign(u"MetaTagRobotsFollow", QStringLiteral("sometimes"));  // outside the vocabulary

  winEditMetaTags w;
  w.show();
  w.Fill(page->MetaTags());
  ASSERT_EQ(w.popLanguage->count(), 41);
  EXPECT_EQ(w.popRobotsIndex->count(), 4);
  EXPECT_EQ(w.popRobotsFollow->count(), 4);
  EXPECT_EQ(w.popRevisit->count(), 7);
  // The default row names the value the page would inherit, by its display name and not by the
  // code de.
  EXPECT_EQ(w.popLanguage->itemText(0), Multilingual::GetString(QStringLiteral("MetaTagsDefaultGlobal"),
                                                               claMetaTags::GetMetatagLanguageDisplayName(QStringLiteral("de"))));
  EXPECT_EQ(w.popLanguage->currentData().toString(), QStringLiteral("fr"));
  EXPECT_EQ(w.popRobotsIndex->currentIndex(), 0);
  EXPECT_TRUE(w.popRobotsIndex->itemText(0).contains(Multilingual::GetString(QStringLiteral("MetaTagsAddPageToSearchIndexNo"))));
  // A stored value that matches no row falls back to row 0, the project default.
  EXPECT_EQ(w.popRobotsFollow->currentIndex(), 0);
  // The stored value is held as the row's data, apart from the text the user reads.
  EXPECT_EQ(w.popRevisit->currentData().toString(), QStringLiteral("30 days"));
  EXPECT_EQ(w.txtAuthor->placeholderText(), QStringLiteral("Site author"));
  EXPECT_EQ(w.txtTitle->text(), QStringLiteral("  spaced  "));
  EXPECT_EQ(w.labKeywordsCue->text(), QStringLiteral("site, words"));
  EXPECT_EQ(w.labAudienceCue->text(), QStringLiteral("Everyone"));
  EXPECT_TRUE(w.labAudienceCue->isVisibleTo(&w));
  // The cue stands over the empty field, so it has to go as soon as the field has text of its own.
  w.comAudience->setEditText(QStringLiteral("Mine"));
  EXPECT_FALSE(w.labAudienceCue->isVisibleTo(&w));
  // No colour of its own: the box shows, unticked, and the swatch shows the project's colour.
  EXPECT_FALSE(w.cheHasColor->isHidden());
  EXPECT_FALSE(w.cheHasColor->isChecked());
  EXPECT_EQ(w.canBackgroundColor->ColorValue, claColor(10, 20, 30));
  EXPECT_FALSE(w.canBackgroundColor->isEnabled());
  w.cheHasColor->setChecked(true);
  EXPECT_TRUE(w.canBackgroundColor->isEnabled());
  // The page's own icon and the inherited one are kept apart: Icon stays null while DefaultIcon
  // holds the project's picture. Filling the well does not count as a change either.
  EXPECT_TRUE(w.canIcon->Icon.isNull());
  EXPECT_EQ(w.canIcon->DefaultIcon.size(), QSize(40, 40));  // the project's icon
  EXPECT_FALSE(w.IconChanged);
  // Suggestions: "all" first, then sorted.
  ASSERT_GT(w.comAudience->count(), 2);
  EXPECT_EQ(w.comAudience->itemText(0), Multilingual::GetString(QStringLiteral("MetaTagsAudienceAll")));
  // Row 0 is the fixed "all" entry and takes no part in the sorting, so the first pair compared is
  // rows 1 and 2.
  for (int i = 2; i < w.comAudience->count(); ++i)
    EXPECT_LE(w.comAudience->itemText(i - 1).localeAwareCompare(w.comAudience->itemText(i)), 0);
  w.close();
}

TEST_F(MetaTagsDialog, WellsKeepPicturesWithinTheirLimits) {
  winEditMetaTags w;
  w.show();
  w.canIcon->AddPicture(QImage::fromData(Png(640, 640)));
  // The height is the side that exceeds its limit: 900 is scaled by 0.7 to 630, and the width
  // follows from 300 to 210, so the proportions are kept.
  w.canPreview->AddPicture(QImage::fromData(Png(300, 900)));
  EXPECT_EQ(w.canIcon->Icon.size(), QSize(512, 512));
  EXPECT_EQ(w.canPreview->Icon.size(), QSize(210, 630));
  EXPECT_TRUE(w.IconChanged);
  EXPECT_TRUE(w.PreviewChanged);
  w.close();
}

TEST_F(MetaTagsDialog, CancelWritesNothingNotEvenTheProjectsColourSwitch) {
  // Closes the step that is open so far, so that the journal copied next is a settled state to
  // compare with.
  project.UndoManager()->StopStep(QStringLiteral("before"));
  // Comparing the raw journal is stricter than comparing values: a write that was taken back again
  // would still show.
  const QByteArray journal = project.UndoManager()->JournalBytes();
  const qsizetype entries = project.Media().Count();
  WhenShown([](winEditMetaTags& w) {
    EXPECT_TRUE(w.cheHasColor->isHidden());  // the project's record: always its own colour
    EXPECT_TRUE(w.canBackgroundColor->isEnabled());
    w.txtAuthor->setText(QStringLiteral("typed"));
    w.canIcon->AddPicture(QImage::fromData(Png(20, 20)));
    w.TabPanel1->setCurrentIndex(1);
    w.pusCancel->click();
  });
  EXPECT_FALSE(winEditMetaTags::Edit(project.MetaTags()));
  // The project's record is shown as having its own colour although this switch is off. Showing it
  // that way must not write the switch; that is left to OK.
  EXPECT_FALSE(project.Dyn().GetBool(u"MetaTagHasBackgroundColor"));
  EXPECT_EQ(project.Dyn().GetString(u"MetaTagAuthor"), QString());
  EXPECT_EQ(project.UndoManager()->JournalBytes(), journal);
  EXPECT_EQ(project.Media().Count(), entries);
  EXPECT_EQ(winEditMetaTags::RememberedTab, 1) << "the next dialog opens on the tab shown last";
}

TEST_F(MetaTagsDialog, OkWritesEveryValueAndThePicturesInOneUndoStep) {
  claDynamicVariables& p = page->Dyn();
  p.Assign(u"MetaTagAuthor", QStringLiteral("old author"));
  const qint64 oldPreview = Picture(30, 30);
  p.Assign(u"MetaTagPreviewPicture", oldPreview);
  // Counted after the old preview went in, so the one extra entry expected later is the new icon.
  const qsizetype entries = project.Media().Count();
  WhenShown([](winEditMetaTags& w) {
    // The languages start at row 2 while LanguageCode counts from 1, so row 16 is language 15.
    w.popLanguage->setCurrentIndex(2 + 14);  // the fifteenth language
    w.txtAuthor->setText(QStringLiteral(" Ann "));
    w.txtKeywords->AssignText(QStringLiteral("a, b"));
    w.comPageTopic->setEditText(QStringLiteral("Travel"));
    w.popRobotsIndex->setCurrentIndex(3);
    w.popRevisit->setCurrentIndex(6);
    w.txtTags->setPlainText(QStringLiteral("<meta name=\"x\" content=\"1\">\n<!-- y -->"));
    // Ticked before the colour is chosen, as a user has to do, because the swatch is disabled
    // until then.
    w.cheHasColor->setChecked(true);
    w.canBackgroundColor->SetColor(claColor(1, 2, 3), true);
    w.canIcon->AddPicture(QImage::fromData(Png(640, 640)));
    w.canPreview->Clear();
    w.pusOK->click();
  });
  ASSERT_TRUE(winEditMetaTags::Edit(page->MetaTags()));
  EXPECT_EQ(p.GetString(u"MetaTagLanguage"), claMetaTags::LanguageCode(15));
  EXPECT_EQ(p.GetString(u"MetaTagAuthor"), QStringLiteral(" Ann "));
  EXPECT_EQ(p.GetString(u"MetaTagKeywords"), QStringLiteral("a, b"));
  EXPECT_EQ(p.GetString(u"MetaTagPageTopic"), QStringLiteral("Travel"));
  EXPECT_EQ(p.GetString(u"MetaTagRobotsIndex"), QStringLiteral("noindex"));
  // The row left on the default is stored as an empty string and not as a copy of the project's
  // value, so the page goes on following the project.
  EXPECT_EQ(p.GetString(u"MetaTagRobotsFollow"), QString());
  EXPECT_EQ(p.GetString(u"MetaTagRevisitAfter"), QStringLiteral("90 days"));
  EXPECT_EQ(p.GetString(u"MetaTagTags"), QStringLiteral("<meta name=\"x\" content=\"1\">\n<!-- y -->"));
  EXPECT_EQ(p.Value(u"MetaTagBackgroundColor").ToColor(), claColor(1, 2, 3));
  EXPECT_TRUE(p.GetBool(u"MetaTagHasBackgroundColor"));
  const qint64 icon = p.GetInt(u"MetaTagIcon");
  ASSERT_GT(icon, 0);
  // The stored name is the prefix, exactly five digits and the extension, for example
  // metaTagIcon00042.png.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^metaTagIcon\\d{5}\\.png$")).match(project.Media().GetName(icon)).hasMatch())
      << project.Media().GetName(icon).toStdString();
  EXPECT_EQ(QImage::fromData(project.Media().GetMedia(icon)).size(), QSize(512, 512));
  // A cleared well is stored as key 0, which stands for no picture.
  EXPECT_EQ(p.GetInt(u"MetaTagPreviewPicture"), 0);
  EXPECT_TRUE(project.Media().HasEntry(oldPreview)) << "the old entry stays for the pruning to decide";
  EXPECT_EQ(project.Media().Count(), entries + 1);

  // One undo takes the whole edit back, pictures included.
  project.UndoManager()->Undo();
  EXPECT_EQ(p.GetString(u"MetaTagAuthor"), QStringLiteral("old author"));
  EXPECT_EQ(p.GetString(u"MetaTagLanguage"), QString());
  EXPECT_EQ(p.GetInt(u"MetaTagIcon"), 0);
  // The undo brings back the key alone, which is useful because the media entry behind it was left
  // in the library.
  EXPECT_EQ(p.GetInt(u"MetaTagPreviewPicture"), oldPreview);
  EXPECT_FALSE(p.GetBool(u"MetaTagHasBackgroundColor"));
  project.UndoManager()->Redo();
  // Redo has to give the same key as before, not a second copy of the picture under a new one.
  EXPECT_EQ(p.GetInt(u"MetaTagIcon"), icon);
  EXPECT_EQ(p.GetString(u"MetaTagAuthor"), QStringLiteral(" Ann "));
}

TEST_F(MetaTagsDialog, ThePropertyButtonOpensTheInstalledEditor) {
  claMetaTags* seen = nullptr;
  // Stands in for the real dialog, so nothing opens, and notes the address of the record it is
  // given. The check below then shows that the button passes the page's own tags and not a copy.
  Host().MetaTagsEditor = [&](claMetaTags& tags) {
    seen = &tags;
    return true;
  };
  EXPECT_TRUE(page->MetaTags().ShowEditor());
  EXPECT_EQ(seen, &page->MetaTags());
  // The host outlives this test and the function refers to the local variable seen, so it has to
  // be removed before the test returns.
  Host().MetaTagsEditor = nullptr;
}

TEST(OneLineTextArea, ReturnBeepsAndPastedLineEndsBecomeBlanks) {
  // The using line makes the paste handler callable from the test, so the pasted text needs no
  // clipboard.
  struct Area : claTextAreaDisallowNewLine {
    using claTextAreaDisallowNewLine::insertFromMimeData;
  } area;
  area.show();
  area.setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(&area, &enter);
  EXPECT_EQ(area.Text(), QString());
  QMimeData data;
  // Holds the three kinds of line end. The pair \r\n has to become one blank, not two, so
  // "one\r\ntwo" turns into "one two".
  data.setText(QStringLiteral("one\r\ntwo\nthree\rfour"));
  area.insertFromMimeData(&data);
  EXPECT_EQ(area.Text(), QStringLiteral("one two three four"));
}

TEST(CodeButton, AConfirmedCodeIsOneUndoStepAndCancelChangesNothing) {
  claProject project;
  claDynamicVariables& d = project.Dyn();
  d.Assign(u"Code", QStringLiteral("<b>old</b>"));
  // Makes the button's action callable from the test without drawing the row or clicking it.
  struct Row : claPropertyEditButtonCode {
    using claPropertyEditButtonCode::claPropertyEditButtonCode;
    bool ClickAction() { return Action(); }
  } row(&d, QStringLiteral("HTML"), QStringLiteral("Code"), &project);
  QString shown;
  // An editor that returns no value means Cancel. It also records the code it was handed, which
  // shows that the dialog starts from the stored text.
  row.SetEditor([&](const QString& code) -> std::optional<QString> {
    shown = code;
    return std::nullopt;
  });
  EXPECT_FALSE(row.ClickAction());
  EXPECT_EQ(shown, QStringLiteral("<b>old</b>"));
  // The new code has a line break and a letter outside ASCII, and both have to be stored
  // unchanged.
  row.SetEditor([](const QString&) -> std::optional<QString> { return QStringLiteral("<i>new</i>\n\u00e9"); });
  EXPECT_TRUE(row.ClickAction());
  EXPECT_EQ(d.GetString(u"Code"), QStringLiteral("<i>new</i>\n\u00e9"));
  project.UndoManager()->Undo();
  EXPECT_EQ(d.GetString(u"Code"), QStringLiteral("<b>old</b>"));

  // The code dialog itself gives back what was typed, and nothing after Cancel.
  winEditCode dialog(QStringLiteral("x"));
  // Run blocks, so the typing and the click are queued first and happen inside its event loop.
  QTimer::singleShot(0, [&] {
    dialog.Area()->AssignText(QStringLiteral("typed"));
    for (auto* b : dialog.findChildren<claDialogButton*>())
      if (b == dialog.ActionButton()) b->click();
  });
  EXPECT_EQ(dialog.Run(), std::optional<QString>(QStringLiteral("typed")));
}

// Both pages drawn as the user sees them once filled: the well shows the page's icon, the swatch its
// colour. With SOLVANTO_KEEP_SCREENSHOTS set the pictures are kept there for a look.
TEST_F(MetaTagsDialog, BothPagesDrawTheirFilledControls) {
  page->Dyn().Assign(u"MetaTagIcon", Picture(300, 300));
  page->Dyn().Assign(u"MetaTagHasBackgroundColor", true);
  page->Dyn().Assign(u"MetaTagBackgroundColor", claColor(200, 30, 30));
  page->Dyn().Assign(u"MetaTagTitle", QStringLiteral("A page title"));
  // Set for the project and not for the page, so the description field is empty and its cue has
  // something to show.
  project.Dyn().Assign(u"MetaTagDescription", QStringLiteral("The site's description"));
  winEditMetaTags w;
  w.show();
  w.Fill(page->MetaTags());
  // Empty when the variable is not set, and then no picture is written.
  const QString keep = qEnvironmentVariable("SOLVANTO_KEEP_SCREENSHOTS");
  for (int tab : {0, 1}) {
    w.TabPanel1->setCurrentIndex(tab);
    QApplication::processEvents();
    const QImage shot = w.grab().toImage();
    // On a scaled display the grabbed picture has more pixels than the dialog has units, so its
    // size is divided by the ratio first.
    ASSERT_EQ(shot.size() / shot.devicePixelRatio(), QSize(701, 738));
    if (!keep.isEmpty()) shot.save(keep + QStringLiteral("/meta-tags-tab%1.png").arg(tab));
    if (tab == 1) {
      // The middle of the icon well holds the icon's colour, the swatch the page's colour.
      const QPoint well = w.canIcon->mapTo(&w, w.canIcon->rect().center());
      EXPECT_EQ(shot.pixelColor(well * shot.devicePixelRatio()), QColor(Qt::darkCyan));
      const QPoint swatch = w.canBackgroundColor->mapTo(&w, w.canBackgroundColor->rect().center());
      EXPECT_EQ(shot.pixelColor(swatch * shot.devicePixelRatio()), QColor(200, 30, 30));
    } else {
      // Checked while the first tab is current, because a control on a hidden tab page does not
      // count as visible to the dialog.
      EXPECT_TRUE(w.labDescriptionCue->isVisibleTo(&w));
      EXPECT_EQ(w.labDescriptionCue->text(), QStringLiteral("The site's description"));
    }
  }
  w.close();
}
