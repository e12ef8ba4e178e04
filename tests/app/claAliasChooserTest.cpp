// Asking the user where the moved file or folder of an alias page lies now.
#include "ModalDialogAnswer.h"
#include "Multilingual.h"
#include "RecordingCanvasView.h"
#include "claApplication.h"
#include "claControlServices.h"
#include "claDynamicVariables.h"
#include "claGetAliasFolderItem.h"
#include "claPreferences.h"
#include "claProject.h"
#include "claOtherUserFolder.h"
#include "claUnprivilegedUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Runs claGetAliasFolderItem against a temporary folder tree and checks what it asks, returns and
// remembers. The lookup does its work in its constructor, so a test sets `answer` and the
// project's state first, then reads the lookup's fields, the recorded requests and the canvas log.
// SetUp puts a recording function in place of the application's chooser, so no dialog opens; the
// test of the real dialog calls ShowItemChooser directly instead. The chooser, the settings folder
// and the language texts outlive a test, so TearDown resets them.
class AliasChooser : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  RecordingCanvasView canvas;
  // Holds a pointer to `canvas`, so it is declared after it and destroyed before it.
  claProject project{&canvas};
  std::vector<claApplication::ItemChooserRequest> requests;
  // What the replaced chooser returns. Empty, as it starts, stands for a cancelled choice.
  QString answer;
  QString userFolder;

  void SetUp() override {
    ASSERT_TRUE(QDir(temp.path()).mkpath(QStringLiteral("site")));
    ASSERT_TRUE(QDir(temp.path()).mkpath(QStringLiteral("moved/pictures")));
    ASSERT_TRUE(QDir(temp.path()).mkpath(QStringLiteral("user")));
    QFile logo(temp.path() + QStringLiteral("/moved/logo.png"));
    ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
    // Only the path is set and no project file is written: its folder is the base for relative
    // aliases and a candidate for the chooser's start.
    project.File = temp.path() + QStringLiteral("/site/site.svp");
    // The tests compare titles word for word, so the English texts have to be loaded.
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER) + QStringLiteral("/Multilingual/01 en/strings.txt"));
    // Read before the next line overwrites it, so that TearDown can put it back.
    userFolder = claControlServices::Current().SettingsPathLastComponent();
    claControlServices::Current().SetSettingsPathLastComponent(temp.path() + QStringLiteral("/user"));
    App().ItemChooser = [this](const claApplication::ItemChooserRequest& request) {
      requests.push_back(request);
      return answer;
    };
  }
  void TearDown() override {
    // The function captured this fixture, which is destroyed after the test; left in place, a
    // later call would use a dangling pointer.
    App().ItemChooser = nullptr;
    claControlServices::Current().SetSettingsPathLastComponent(userFolder);
    Multilingual::LoadLanguageText(u"");
  }
};
}  // namespace

TEST_F(AliasChooser, ATargetInPlaceAsksNothing) {
  // The alias "logo.png" is relative to the project's folder, so a copy in site/ is the target in
  // place.
  QFile(temp.path() + QStringLiteral("/moved/logo.png")).copy(temp.path() + QStringLiteral("/site/logo.png"));
  claGetAliasFolderItem lookup(&project, QStringLiteral("logo.png"), QStringLiteral("Logo"), false);
  EXPECT_EQ(lookup.AliasFolderItem, temp.path() + QStringLiteral("/site/logo.png"));
  EXPECT_FALSE(lookup.FileChanged);
  EXPECT_TRUE(requests.empty());
  EXPECT_TRUE(canvas.log.isEmpty());
}

TEST_F(AliasChooser, AChosenFileChangesTheDocumentAndIsRememberedForTheUserOnly) {
  answer = temp.path() + QStringLiteral("/moved/logo.png");
  // Counted before the lookup, so that a value added under any other name would show too, not just
  // PathLastComponent.
  const qsizetype before = project.Dyn().Count();
  claGetAliasFolderItem lookup(&project, QStringLiteral("logo.png"), QStringLiteral("Logo"), false);

  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].folder);
  EXPECT_EQ(requests[0].title, QStringLiteral("Where is the file \"Logo\"?"));
  EXPECT_TRUE(requests[0].prompt.contains(QStringLiteral("\"Logo\""))) << requests[0].prompt.toStdString();
  EXPECT_EQ(requests[0].startFolder, temp.path() + QStringLiteral("/site"));  // the project's folder first

  EXPECT_TRUE(lookup.FileChanged);
  EXPECT_EQ(lookup.AliasFolderItem, answer);
  // The whole log is compared: the document is marked as changed exactly once and the canvas
  // records nothing else.
  EXPECT_EQ(canvas.log, QStringList{QStringLiteral("SetSaveChanges")});
  // The chosen folder is the user's next start, in this run and in the settings; the project file
  // does not carry a folder of this computer.
  const QString moved = QDir::toNativeSeparators(temp.path() + QStringLiteral("/moved"));
  EXPECT_EQ(claControlServices::Current().SettingsPathLastComponent(), moved);
  EXPECT_EQ(App().Preferences().PathLastComponent, moved);
  EXPECT_FALSE(project.Dyn().HasKey(u"PathLastComponent"));
  EXPECT_EQ(project.Dyn().Count(), before);
}

TEST_F(AliasChooser, AFolderAliasAsksForAFolderWhereAnOlderProjectLastLooked) {
  // Older project files kept a folder of their own: read, where it still exists, but never written.
  project.Dyn().Assign(u"PathLastComponent", QString(temp.path() + QStringLiteral("/moved/pictures")));
  answer = temp.path() + QStringLiteral("/moved/pictures");
  claGetAliasFolderItem lookup(&project, QStringLiteral("pictures"), QStringLiteral("Pictures"), true);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].folder);
  EXPECT_EQ(requests[0].title, QStringLiteral("Where is the folder \"Pictures\"?"));
  // The project's own folder, site/, exists as well, so this shows that the remembered folder goes
  // before it.
  EXPECT_EQ(requests[0].startFolder, temp.path() + QStringLiteral("/moved/pictures"));
  EXPECT_EQ(project.Dyn().GetString(u"PathLastComponent"), temp.path() + QStringLiteral("/moved/pictures"));
  EXPECT_TRUE(lookup.FileChanged);

  // A remembered folder that is gone, and a project without a file: the user's last folder.
  project.Dyn().Assign(u"PathLastComponent", QString(temp.path() + QStringLiteral("/nowhere")));
  // Without a file path the project has no folder to offer, which leaves the user's folder as the
  // last candidate.
  project.File.clear();
  // Set again because a choice, such as the one above, can replace the user's folder.
  claControlServices::Current().SetSettingsPathLastComponent(temp.path() + QStringLiteral("/user"));
  claGetAliasFolderItem again(&project, QString(), QString(), true);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].startFolder, temp.path() + QStringLiteral("/user"));
  EXPECT_TRUE(requests[1].title.isEmpty());  // a page without a name: the chooser's own texts
  EXPECT_TRUE(requests[1].prompt.isEmpty());
}

TEST_F(AliasChooser, CancellingLeavesEverythingAsItWas) {
  answer.clear();
  claGetAliasFolderItem lookup(&project, QStringLiteral("logo.png"), QStringLiteral("Logo"), false);
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_TRUE(lookup.AliasFolderItem.isEmpty());
  EXPECT_FALSE(lookup.FileChanged);
  // No SetSaveChanges: a cancelled question does not mark the document as changed.
  EXPECT_TRUE(canvas.log.isEmpty());
  EXPECT_EQ(claControlServices::Current().SettingsPathLastComponent(), temp.path() + QStringLiteral("/user"));
}

// The program's own chooser: a modal file dialog in the asked mode and folder, with the texts.
TEST_F(AliasChooser, TheFileDialogShowsTheRequest) {
  claApplication::ItemChooserRequest request;
  request.folder = true;
  request.title = QStringLiteral("Where is the folder \"Pictures\"?");
  request.prompt = QStringLiteral("Please choose it.");
  request.startFolder = temp.path() + QStringLiteral("/moved");
  QString title, prompt, directory;
  // Starts as a mode other than the expected Directory, so the check below fails if the callback
  // never ran.
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  bool modal = false;
  // Arranged before ShowItemChooser, which returns only once the dialog is closed. The callback
  // copies the dialog's properties into locals, since the dialog is to be inspected while it is
  // open.
  AnswerDialog<QFileDialog>([&](QFileDialog& dialog) {
    title = dialog.windowTitle();
    mode = dialog.fileMode();
    modal = dialog.isModal();
    directory = dialog.directory().absolutePath();
    // Without such a label `prompt` stays empty and the comparison below fails, rather than a null
    // pointer being used.
    if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("prompt"))) prompt = label->text();
    ChooseInFileDialog(dialog, temp.path() + QStringLiteral("/moved/pictures"));
  });
  const QString chosen = claApplication::ShowItemChooser(request);
  EXPECT_EQ(title, request.title);
  EXPECT_EQ(mode, QFileDialog::Directory);
  EXPECT_TRUE(modal);
  EXPECT_EQ(directory, request.startFolder);
  EXPECT_EQ(prompt, request.prompt);
  // Cleaned first, so that a trailing or doubled slash in the dialog's result makes no difference.
  EXPECT_EQ(QDir::cleanPath(chosen), temp.path() + QStringLiteral("/moved/pictures"));

  // Cancelled: nothing.
  AnswerDialog<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_TRUE(claApplication::ShowItemChooser(request).isEmpty());
}

// A target that is there but cannot be read would copy nothing into the site: it is located anew.
// Checked as a user who cannot read the file: root reads every file, and CI runs as root.
TEST_F(AliasChooser, AnUnreadableTargetIsAskedForLikeAMissingOne) {
  claUnprivilegedUser user;
  // QTemporaryDir gives access to its owner alone, so the site for this test lies in a folder that
  // the other user can reach.
  const claOtherUserFolder own(user.Uid());
  ASSERT_TRUE(own.IsValid()) << "no temporary folder that another user may pass through";
  project.File = own.FilePath(QStringLiteral("site/site.svp"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(project.File).absolutePath()));
  QFile locked(own.FilePath(QStringLiteral("site/locked.pdf")));
  ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
  locked.close();
  own.GiveToUser();
  // Write permission alone: even the file's owner cannot read it, while it still exists.
  ASSERT_TRUE(locked.setPermissions(QFileDevice::WriteOwner));
  answer = temp.path() + QStringLiteral("/moved/logo.png");
  ASSERT_TRUE(user.Enter()) << user.Why().toStdString();
  // Without this check a user who can still read the file would make the lookup find it in place,
  // and the failure would seem to be the lookup's.
  ASSERT_FALSE(QFileInfo(locked.fileName()).isReadable()) << "the user still reads the file";
  // Has to be constructed between Enter and Leave, because the readability of the target is judged
  // in the constructor. The results stay in its fields and are checked after Leave.
  claGetAliasFolderItem lookup(&project, QStringLiteral("locked.pdf"), QStringLiteral("Locked"), false);
  user.Leave();
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_EQ(lookup.AliasFolderItem, answer);
  EXPECT_TRUE(lookup.FileChanged);
}
