/*
 * Drives a claIconCanvas with Qt mouse, key, drag and clipboard input, then reads back its Icon,
 * the number of Action signals and what the services object recorded. The static sizing functions
 * are checked from tables, without a widget. Tests that look at the file dialog create
 * claScopedFakeServices ahead of the Well and queue an answer in openFileAnswers before the click;
 * with nothing queued the dialog counts as cancelled. A click reaches the dialog once the well has
 * the focus, which is why Well gives it the focus by default.
 */
#include "claControlTestSupport.h"
#include "core/ProjectFileBytes.h"
#include "claDynamicVariables.h"
#include "claIconCanvas.h"
#include "claPropertyEditFile.h"
#include "claProject.h"
#include "claUndoManager.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

QImage Filled(int w, int h, QColor colour) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

// A well on its own window, opened, with the keyboard focus of that window when asked.
struct Well {
  // Action is connected after EnsureOpen, so the count describes an opened well and leaves out
  // anything raised while opening. The 512 limits are what entering pictures are fitted to in the
  // later tests: 1024 x 512 ends as 512 x 256.
  explicit Well(QSize size = {164, 164}, bool focused = true) {
    well = new claIconCanvas(&window);
    well->resize(size);
    well->IconWidth = 512;
    well->IconHeight = 512;
    well->EnsureOpen();
    QObject::connect(well, &claIconCanvas::Action, [this] { ++actions; });
    window.show();
    if (focused) well->setFocus();
  }
  QWidget window;
  // Owned by window as its Qt parent and deleted with it, so it must not be deleted here.
  claIconCanvas* well;
  int actions = 0;
};

// A drag that enters the well and is dropped on it; true when the well took the drag in.
bool DragAndDrop(QWidget* target, const QMimeData* data) {
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  // The drop is sent even when the enter event was refused, so a caller that expects no change
  // also checks that the drop handler itself turns the data down.
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  return enter.isAccepted();
}

}  // namespace

// The limits apply one after the other, and a side that already fits is left alone. 600 x 2000
// under 1200 x 630 passes the width limit, then shrinks by height to 600 * 630 / 2000 = 189 wide.
TEST(claIconCanvas, EnteringPictureIsFittedByWidthThenHeightNeverEnlarged) {
  struct Case {
    QSize picture, limit, expected;
  };
  const Case cases[] = {
      {{1024, 512}, {512, 512}, {512, 256}},
      {{100, 50}, {512, 512}, {100, 50}},
      {{600, 2000}, {1200, 630}, {189, 630}},
      {{2000, 1000}, {1200, 630}, {1200, 600}},
      {{3000, 2000}, {1200, 630}, {945, 630}},  // width first (1200 x 800), then height
      {{60000, 10}, {512, 512}, {512, 1}},      // a side truncated to nothing keeps one pixel
  };
  for (const Case& c : cases) {
    const QImage scaled =
        claIconCanvas::ScaleToLimit(Filled(c.picture.width(), c.picture.height(), Qt::red), c.limit.width(), c.limit.height());
    EXPECT_EQ(scaled.size(), c.expected) << c.picture.width() << "x" << c.picture.height();
    EXPECT_TRUE(scaled.hasAlphaChannel());
  }
}

// The room for the picture is the control less 10 pixels in both directions. 1200 x 630 in 304 x
// 164 is halved to 600 x 315, then fitted to the width 294, where 315 * 294 / 600 = 154.35 is cut
// to 154. 200 x 2000 in 164 x 100 halves to 100 x 1000, shrinks to 9 x 90 and starts at (164 - 9)
// / 2 = 77.5.
TEST(claIconCanvas, DisplayIsHalfSizeWithFivePixelMarginCentred) {
  struct Case {
    QSize picture, control;
    QRectF expected;
  };
  const Case cases[] = {
      {{512, 512}, {164, 164}, {5, 5, 154, 154}},
      {{1200, 630}, {304, 164}, {5, 5, 294, 154}},
      {{100, 60}, {164, 164}, {57, 67, 50, 30}},
      {{301, 101}, {164, 164}, {7, 57, 150, 50}},  // half sizes truncated, centred on half pixels
      {{200, 2000}, {164, 100}, {77.5, 5, 9, 90}},  // too tall: shrunk by height
  };
  for (const Case& c : cases)
    EXPECT_EQ(claIconCanvas::DisplayRect(c.picture, c.control), c.expected) << c.picture.width();
}

TEST(claIconCanvas, ShowsDefaultPictureWhileEmpty) {
  Well w;
  // At half size 308 becomes 154, which exactly fills the well inside its margins, so the centre
  // pixel (82, 82) shows the picture and (2, 2) lies in the margin.
  w.well->DefaultIcon = Filled(308, 308, Qt::blue);
  EXPECT_EQ(Pixel(Render(w.well), 82, 82), QColor(Qt::blue));
  EXPECT_EQ(Pixel(Render(w.well), 2, 2).alpha(), 0) << "no frame, no background";
  w.well->AddPicture(Filled(308, 308, Qt::green));
  EXPECT_EQ(Pixel(Render(w.well), 82, 82), QColor(Qt::green));
  // The one Action comes from AddPicture; assigning DefaultIcon raises none.
  EXPECT_EQ(w.actions, 1);
}

TEST(claIconCanvas, FirstClickOnlyFocusesSecondOpensTheDialog) {
  claScopedFakeServices services;
  // Created without the focus, since a focused well would open the dialog on the first click.
  Well w({164, 164}, false);
  Click(w.well, {50, 50});
  EXPECT_TRUE(services->openFileTypes.isEmpty());
  EXPECT_EQ(w.window.focusWidget(), w.well);
  Click(w.well, {50, 50});
  ASSERT_EQ(services->openFileTypes.size(), 1);
  EXPECT_EQ(services->openFileTypes[0], QStringLiteral("GIF Image;JPG Image;PNG Image"));
}

// Inside means 0 < x < width and 0 < y < height, so in a 164 pixel well 163 opens the dialog while
// 0 and 164 do not. The 100 x 200 cases show that each axis is held against its own side.
TEST(claIconCanvas, ReleaseOpensDialogOnlyStrictlyInside) {
  struct Case {
    QSize size;
    QPoint release;
    bool opens;
  };
  const Case cases[] = {{{164, 164}, {0, 50}, false},  {{164, 164}, {50, 0}, false},
                        {{164, 164}, {164, 50}, false}, {{164, 164}, {50, 164}, false},
                        {{164, 164}, {163, 163}, true}, {{304, 164}, {303, 163}, true},
                        {{100, 200}, {99, 199}, true},  {{100, 200}, {100, 199}, false}};
  for (const Case& c : cases) {
    // Fresh services and a fresh well for each case keep the recorded count at exactly 0 or 1.
    claScopedFakeServices services;
    Well w(c.size);
    Press(w.well, {10, 10});
    Release(w.well, c.release);
    EXPECT_EQ(services->openFileTypes.size(), c.opens ? 1 : 0) << c.release.x() << "," << c.release.y();
  }
}

TEST(claIconCanvas, ChosenPictureIsAddedAndItsFolderRemembered) {
  claScopedFakeServices services;
  const QString settingsBefore = services->SettingsPathLastComponent();
  QTemporaryDir folder;
  const QString png = folder.filePath(QStringLiteral("big.png"));
  ASSERT_TRUE(Filled(1024, 512, Qt::red).save(png));
  claProject project;
  // Baseline taken before the click, because a new project may already hold undo records.
  const int undoRecords = project.UndoManager()->RecordCount();
  Well w;
  w.well->Base = &project;
  services->openFileAnswers << png;
  Click(w.well, {50, 50});
  EXPECT_EQ(w.well->Icon.size(), QSize(512, 256));
  EXPECT_EQ(w.actions, 1);
  const QString native = QDir::toNativeSeparators(folder.path());
  EXPECT_EQ(services->SettingsPathLastComponent(), native) << "the user's settings remember it";
  EXPECT_EQ(claPropertyEditFile::PathLastComponent(), native) << "the file rows start there too";
  EXPECT_EQ(project.UndoManager()->RecordCount(), undoRecords) << "remembering a folder is no edit";
  // The folder names this computer: neither the project nor its saved file or design carries it.
  EXPECT_FALSE(project.Dyn().HasKey(u"PathLastComponent"));
  // Both forms of the saved bytes are searched, for the folder's path as well as for the key name.
  for (const bool design : {false, true}) {
    const QByteArray bytes = ProjectFileBytes(project, design);
    EXPECT_FALSE(bytes.contains(folder.path().toUtf8())) << design;
    EXPECT_FALSE(bytes.contains("PathLastComponent")) << design;
  }

  // A file that is no picture changes nothing.
  const QString text = folder.filePath(QStringLiteral("sub/note.png"));
  // QFile does not create missing folders, so the subfolder has to exist before the open. It also
  // differs from the remembered folder, so storing the path of an unreadable file would show up in
  // the last check below.
  QDir(folder.path()).mkdir(QStringLiteral("sub"));
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The name ends in .png, so it is the content that makes this file fail as a picture.
  file.write("not a picture");
  file.close();
  services->openFileAnswers << text;
  Click(w.well, {50, 50});
  EXPECT_EQ(w.actions, 1);
  EXPECT_EQ(w.well->Icon.size(), QSize(512, 256));
  EXPECT_EQ(services->SettingsPathLastComponent(), native);

  // A cancelled dialog changes nothing either.
  Click(w.well, {50, 50});
  EXPECT_EQ(w.actions, 1);
  // Puts the earlier setting back, as the temporary folder is deleted when this test ends.
  services->SetSettingsPathLastComponent(settingsBefore);
}

// A "PathLastComponent" that an older project file holds is not used: the folder is the user's.
TEST(claIconCanvas, DialogStartsInTheUsersFolderThenTheDocumentFolder) {
  QTemporaryDir fromOldFile, document, settings;
  const QString documentFile = document.filePath(QStringLiteral("site.project"));
  // Creates an empty file; the temporary QFile closes it at the end of the statement.
  QFile(documentFile).open(QIODevice::WriteOnly);
  struct Case {
    const char* name;
    QString projectKey, projectFile, settingsPath, expected;
  };
  const Case cases[] = {
      {"user's folder", fromOldFile.path(), documentFile, settings.path(), settings.path()},
      {"missing user's folder", fromOldFile.path(), documentFile, settings.filePath(QStringLiteral("gone")),
       document.path()},
      {"unsaved document", fromOldFile.path(), QString(), settings.path(), settings.path()},
      {"nothing remembered", fromOldFile.path(), QString(), QString(), QString()},
  };
  for (const Case& c : cases) {
    claScopedFakeServices services;
    claProject project;
    project.Dyn().Assign(u"PathLastComponent", c.projectKey);
    services->projectFile = c.projectFile;
    services->SetSettingsPathLastComponent(c.settingsPath);
    Well w;
    w.well->Base = &project;
    Click(w.well, {50, 50});
    // Cleared before the checks, since a failing ASSERT leaves the test at once and would keep the
    // path in the settings.
    services->SetSettingsPathLastComponent(QString());
    ASSERT_EQ(services->openFileFolders.size(), 1) << c.name;
    // Canonical paths make a temporary folder reached through a symbolic link compare equal.
    EXPECT_EQ(QDir(services->openFileFolders[0]).canonicalPath(), QDir(c.expected).canonicalPath()) << c.name;
    // QDir takes an empty path as the current folder, so the comparison above cannot tell the two
    // apart and emptiness needs its own check.
    EXPECT_EQ(services->openFileFolders[0].isEmpty(), c.expected.isEmpty()) << c.name;
  }
}

TEST(claIconCanvas, BackspaceClearsAndRaisesActionEvenWhenEmpty) {
  Well w;
  QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QCoreApplication::sendEvent(w.well, &backspace);
  EXPECT_EQ(w.actions, 1);
  EXPECT_TRUE(backspace.isAccepted());
  w.well->AddPicture(Filled(10, 10, Qt::red));
  QCoreApplication::sendEvent(w.well, &backspace);
  EXPECT_TRUE(w.well->Icon.isNull());
  // One Action for Backspace on the empty well, one for AddPicture and one for the second
  // Backspace.
  EXPECT_EQ(w.actions, 3);
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QCoreApplication::sendEvent(w.well, &other);
  EXPECT_TRUE(other.isAccepted()) << "every key reaching the well counts as handled";
  EXPECT_EQ(w.actions, 3);
}

TEST(claIconCanvas, EditMenuFollowsPictureAndClipboard) {
  Well w;
  QAction copy, cut, clear, paste;
  // A new QAction is enabled, so all four are switched off before a round; whatever is enabled
  // afterwards was turned on by the well.
  auto reset = [&] {
    for (QAction* a : {&copy, &cut, &clear, &paste}) a->setEnabled(false);
  };
  // The clipboard is shared by the whole application and may still hold a picture from elsewhere.
  QGuiApplication::clipboard()->clear();
  reset();
  w.well->Event_EnableMenuItems(&copy, &cut, &clear, &paste);
  EXPECT_FALSE(copy.isEnabled() || cut.isEnabled() || clear.isEnabled() || paste.isEnabled());

  QGuiApplication::clipboard()->setImage(Filled(40, 20, Qt::blue));
  reset();
  w.well->Event_EnableMenuItems(&copy, &cut, &clear, &paste);
  EXPECT_TRUE(paste.isEnabled());
  EXPECT_FALSE(copy.isEnabled());

  w.well->_EditPaste_Action();
  EXPECT_EQ(w.well->Icon.size(), QSize(40, 20));
  reset();
  w.well->Event_EnableMenuItems(&copy, &cut, &clear, &paste);
  EXPECT_TRUE(copy.isEnabled() && cut.isEnabled() && clear.isEnabled());

  // A size other than the pasted 40 x 20 proves below that the cut replaced the clipboard's
  // content.
  w.well->AddPicture(Filled(30, 30, Qt::green));
  w.well->_EditCut_Action();
  EXPECT_TRUE(w.well->Icon.isNull());
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(30, 30));
  EXPECT_EQ(w.actions, 3);  // paste, add, cut
}

TEST(claIconCanvas, DropsTakePictureDataOrAPictureFile) {
  claScopedFakeServices services;
  QTemporaryDir folder;
  const QString png = folder.filePath(QStringLiteral("drop.png"));
  ASSERT_TRUE(Filled(600, 300, Qt::red).save(png));
  const QString txt = folder.filePath(QStringLiteral("drop.txt"));
  // A valid PNG under a .txt name, so its refusal comes from the file type and not from unreadable
  // content.
  ASSERT_TRUE(Filled(10, 10, Qt::red).save(txt, "PNG"));
  claProject project;
  Well w;
  w.well->Base = &project;
  const QString folderBefore = claControlServices::Current().SettingsPathLastComponent();

  QMimeData data;
  data.setImageData(Filled(20, 10, Qt::red));
  EXPECT_TRUE(DragAndDrop(w.well, &data));
  EXPECT_EQ(w.well->Icon.size(), QSize(20, 10));

  QMimeData file;
  file.setUrls({QUrl::fromLocalFile(png)});
  EXPECT_TRUE(DragAndDrop(w.well, &file));
  EXPECT_EQ(w.well->Icon.size(), QSize(512, 256));

  QMimeData other;
  other.setUrls({QUrl::fromLocalFile(txt)});
  EXPECT_FALSE(DragAndDrop(w.well, &other));
  // The two actions are the image data and the PNG file, which was fitted from 600 x 300 to 512 x
  // 256.
  EXPECT_EQ(w.actions, 2) << "a file of another type is not let through";
  EXPECT_EQ(claControlServices::Current().SettingsPathLastComponent(), folderBefore) << "a drop remembers no folder";
  EXPECT_FALSE(project.Dyn().HasKey(u"PathLastComponent"));
}
