// The meta tag dialog in the real program on a display of its own: opened from the page's meta
// tags button, filled by keyboard, a picture pasted into the icon well, confirmed, saved; then the
// edit undone and saved again.
#include "AutosaveSite.h"
#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claPage.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claOnDisplayTest.h"
#include "claWaitFor.h"
#include "claXvfbSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

namespace {
constexpr int kWindowMs = 30000;

class MetaTagsDialogOnDisplay : public claOnDisplayTest {
 protected:
  // The icon's picture is pasted through the clipboard.
  QStringList Tools() const override { return {QStringLiteral("xclip")}; }
};
}  // namespace

TEST_F(MetaTagsDialogOnDisplay, OpenFillPasteOkAndUndo) {
  const QString file = mSession.FilePath(QStringLiteral("site.svp"));
  ASSERT_EQ(claProjectFile::Save(*MakeAutosaveSite(QStringLiteral("site")), file, false),
            claProjectFile::SaveResult::Saved);
  QProcess* program = Start({file});
  const qint64 pid = program->processId();
  const auto window = mSession.WaitForFocused(
      [&](const claX11Window& w) { return w.pid == pid && !w.IsDialog() && w.name.startsWith(QStringLiteral("site.svp")); },
      kWindowMs);
  ASSERT_TRUE(window) << mSession.InputFailure().toStdString();
  ASSERT_TRUE(mSession.WaitForFocusIn(program, *window, {}, kWindowMs)) << mSession.InputFailure().toStdString();
  // The page in the project list: its properties fill the panel on the right.
  QString why;
  ASSERT_TRUE(claXvfbSession::WaitForReport(
      program, "solvanto-layout", [](const QJsonObject& layout) { return layout.contains("sections"); }, kWindowMs, &why))
      << "the window reported no property panel: " << why.toStdString();
  ASSERT_TRUE(mSession.Click(*window, 86, 117)) << mSession.InputFailure().toStdString();
  // The page's own rows (the opened project shows its start page already).
  const auto showsPage = [](const QJsonObject& layout) {
    for (const QJsonValue& section : layout["sections"].toArray())
      for (const QJsonValue& row : section["rows"].toArray())
        if (row["caption"].toString() == QLatin1String("Meta tags")) return true;
    return false;
  };
  ASSERT_TRUE(claXvfbSession::WaitForReport(program, "solvanto-layout", showsPage, kWindowMs, &why))
      << "the property panel does not show the page: " << why.toStdString();
  Screenshot(QStringLiteral("document"));
  // The page's meta tags button ("Choose..." in the row "Meta tags").
  ASSERT_TRUE(mSession.Click(*window, 916, 178)) << mSession.InputFailure().toStdString();
  const auto dialog = mSession.WaitForFocused(
      [&](const claX11Window& w) { return w.pid == pid && w.IsDialog() && w.name.startsWith(QStringLiteral("Meta Tags")); }, kWindowMs);
  ASSERT_TRUE(dialog) << mSession.InputFailure().toStdString();
  ASSERT_TRUE(mSession.WaitForFocusIn(program, *dialog, {}, kWindowMs)) << mSession.InputFailure().toStdString();
  // The author field, then the second tab, where the icon well takes the focus, and a picture pasted in.
  ASSERT_TRUE(mSession.Click(*dialog, 194 + 20, 76 + 10)) << mSession.InputFailure().toStdString();
  ASSERT_TRUE(mSession.Type(*dialog, QStringLiteral("Xvfb author"))) << mSession.InputFailure().toStdString();
  Screenshot(QStringLiteral("dialog-description"));
  {
    QImage picture(640, 640, QImage::Format_RGB32);
    picture.fill(QColor(20, 120, 200));
    const QString png = mSession.FilePath(QStringLiteral("paste.png"));
    ASSERT_TRUE(picture.save(png));
    // xclip stays to serve the clipboard until another owner takes it.
    mSession.Launch(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                              QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-i"), png});
    // Pasted once xclip owns the clipboard and offers the picture.
    QDeadlineTimer deadline(claScaled(kWindowMs));
    bool offered = false;
    while (!(offered = mSession
                           .Run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                          QStringLiteral("-t"), QStringLiteral("TARGETS"), QStringLiteral("-o")})
                           .out.contains("image/png")) &&
           !deadline.hasExpired())
      QThread::msleep(50);
    ASSERT_TRUE(offered) << "xclip offered no picture on the clipboard within " << kWindowMs << " ms";
  }
  const QJsonObject author = claXvfbSession::LastReport(program, "solvanto-focus");
  ASSERT_TRUE(mSession.Click(*dialog, 20 + 170, 12)) << mSession.InputFailure().toStdString();
  // The field that had the focus went with its page: the focus moved on to the icon well, the
  // first field of this page.
  ASSERT_TRUE(mSession.WaitForFocusIn(program, *dialog, [&](const QJsonObject& focus) { return focus != author; }, kWindowMs))
      << "the second tab took no keys: " << mSession.InputFailure().toStdString();
  ASSERT_TRUE(mSession.Key(*dialog, QStringLiteral("ctrl+v"))) << mSession.InputFailure().toStdString();
  Screenshot(QStringLiteral("dialog-icon"));
  ASSERT_TRUE(mSession.Click(*dialog, 601 + 40, 705 + 10)) << mSession.InputFailure().toStdString();  // OK
  ASSERT_TRUE(mSession.WaitForWindows(
      [&](const std::vector<claX11Window>& all) {
        for (const claX11Window& w : all)
          if (w.pid == pid && w.IsDialog() && w.name.startsWith(QStringLiteral("Meta Tags"))) return false;
        return true;
      },
      kWindowMs))
      << "OK left the Meta Tags dialog open: " << claXvfbSession::Describe(mSession.Windows()).toStdString();

  // Ctrl+S, then the file once it is written anew and reads whole.
  const auto saved = [&]() -> std::unique_ptr<claProject> {
    const QDateTime before = QFileInfo(file).lastModified();
    if (!mSession.Key(*window, QStringLiteral("ctrl+s"))) {
      ADD_FAILURE() << mSession.InputFailure().toStdString();
      return nullptr;
    }
    std::unique_ptr<claProject> project;
    EXPECT_TRUE(WaitFor(
        [&] { return QFileInfo(file).lastModified() != before && (project = claProjectFile::Open(file, false)); },
        kWindowMs, "a readable file written by Ctrl+S"));
    return project;
  };
  auto edited = saved();
  ASSERT_TRUE(edited);
  const claDynamicVariables& d = edited->Page[1]->Dyn();
  EXPECT_EQ(d.GetString(u"MetaTagAuthor"), QStringLiteral("Xvfb author"));
  const qint64 icon = d.GetInt(u"MetaTagIcon");
  ASSERT_GT(icon, 0);
  EXPECT_EQ(QImage::fromData(edited->Media().GetMedia(icon)).size(), QSize(512, 512));

  // One undo takes back the texts and the picture together.
  ASSERT_TRUE(mSession.Key(*window, QStringLiteral("ctrl+z"))) << mSession.InputFailure().toStdString();
  auto undone = saved();
  ASSERT_TRUE(undone);
  EXPECT_EQ(undone->Page[1]->Dyn().GetString(u"MetaTagAuthor"), QString());
  EXPECT_EQ(undone->Page[1]->Dyn().GetInt(u"MetaTagIcon"), 0);
}
