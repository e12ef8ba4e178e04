// The meta tag dialog in the real program on a display of its own: opened from the page's meta
// tags button, filled by keyboard, a picture pasted into the icon well, confirmed, saved; then the
// edit undone and saved again.
#include "AutosaveSite.h"
#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claPage.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claTestTools.h"
#include "claXvfbSession.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

namespace {
constexpr int kWindowMs = 30000;
const QString kProgram = QStringLiteral(SOLVANTO_EXECUTABLE);

class MetaTagsDialogOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    QStringList tools = claXvfbSession::RequiredTools();
    tools << QStringLiteral("xclip");
    const QStringList missing = claXvfbSession::MissingTools(tools);
    SOLVANTO_REQUIRE_TOOL(missing.isEmpty(), QString(missing.join(QStringLiteral(", ")) + QStringLiteral(" missing")));
    QString error;
    ASSERT_TRUE(mSession.Start(&error)) << error.toStdString();
  }
  void Screenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("SOLVANTO_XVFB_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    EXPECT_TRUE(mSession.Screenshot(QDir(folder).filePath(name + QStringLiteral(".png"))));
  }
  claXvfbSession mSession;
};
}  // namespace

TEST_F(MetaTagsDialogOnDisplay, OpenFillPasteOkAndUndo) {
  const QString file = mSession.FilePath(QStringLiteral("site.svp"));
  ASSERT_EQ(claProjectFile::Save(*MakeAutosaveSite(QStringLiteral("site")), file, false),
            claProjectFile::SaveResult::Saved);
  QProcess* program = mSession.Launch(kProgram, {file});
  const qint64 pid = program->processId();
  const auto window = mSession.WaitForWindow(
      [&](const claX11Window& w) { return w.pid == pid && !w.IsDialog() && w.name.startsWith(QStringLiteral("site.svp")); },
      kWindowMs);
  ASSERT_TRUE(window) << claXvfbSession::Describe(mSession.Windows()).toStdString();
  QThread::msleep(1500);
  // The page in the project list: its properties fill the panel on the right.
  ASSERT_TRUE(mSession.Click(*window, 86, 117));
  QThread::msleep(1500);
  Screenshot(QStringLiteral("document"));
  // The page's meta tags button ("Choose..." in the row "Meta tags").
  ASSERT_TRUE(mSession.Click(*window, 916, 178));
  const auto dialog = mSession.WaitForWindow(
      [&](const claX11Window& w) { return w.pid == pid && w.IsDialog() && w.name.startsWith(QStringLiteral("Meta Tags")); }, kWindowMs);
  ASSERT_TRUE(dialog) << claXvfbSession::Describe(mSession.Windows()).toStdString();
  QThread::msleep(800);
  // The author field, then the second tab, where the icon well takes the focus, and a picture pasted in.
  ASSERT_TRUE(mSession.Click(*dialog, 194 + 20, 76 + 10));
  ASSERT_TRUE(mSession.Type(QStringLiteral("Xvfb author")));
  Screenshot(QStringLiteral("dialog-description"));
  {
    QImage picture(640, 640, QImage::Format_RGB32);
    picture.fill(QColor(20, 120, 200));
    const QString png = mSession.FilePath(QStringLiteral("paste.png"));
    ASSERT_TRUE(picture.save(png));
    // xclip stays to serve the clipboard until another owner takes it.
    mSession.Launch(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                              QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), png});
    QThread::msleep(500);
  }
  ASSERT_TRUE(mSession.Click(*dialog, 20 + 170, 12));
  QThread::msleep(300);
  // The field that had the focus went with its page: the focus moved on to the icon well, the
  // first field of this page.
  ASSERT_TRUE(mSession.Key(QStringLiteral("ctrl+v")));
  QThread::msleep(800);
  Screenshot(QStringLiteral("dialog-icon"));
  ASSERT_TRUE(mSession.Click(*dialog, 601 + 40, 705 + 10));  // OK
  ASSERT_TRUE(mSession.WaitForWindows(
      [&](const std::vector<claX11Window>& all) {
        for (const claX11Window& w : all)
          if (w.pid == pid && w.IsDialog() && w.name.startsWith(QStringLiteral("Meta Tags"))) return false;
        return true;
      },
      kWindowMs));

  const auto saved = [&]() -> std::unique_ptr<claProject> {
    const QDateTime before = QFileInfo(file).lastModified();
    if (!mSession.Focus(*window) || !mSession.Key(QStringLiteral("ctrl+s"))) return nullptr;
    for (int i = 0; i < 100 && QFileInfo(file).lastModified() == before; ++i) QThread::msleep(100);
    QThread::msleep(300);
    return claProjectFile::Open(file, false);
  };
  auto edited = saved();
  ASSERT_TRUE(edited);
  const claDynamicVariables& d = edited->Page[1]->Dyn();
  EXPECT_EQ(d.GetString(u"MetaTagAuthor"), QStringLiteral("Xvfb author"));
  const qint64 icon = d.GetInt(u"MetaTagIcon");
  ASSERT_GT(icon, 0);
  EXPECT_EQ(QImage::fromData(edited->Media().GetMedia(icon)).size(), QSize(512, 512));

  // One undo takes back the texts and the picture together.
  ASSERT_TRUE(mSession.Focus(*window));
  ASSERT_TRUE(mSession.Key(QStringLiteral("ctrl+z")));
  QThread::msleep(500);
  auto undone = saved();
  ASSERT_TRUE(undone);
  EXPECT_EQ(undone->Page[1]->Dyn().GetString(u"MetaTagAuthor"), QString());
  EXPECT_EQ(undone->Page[1]->Dyn().GetInt(u"MetaTagIcon"), 0);
}
