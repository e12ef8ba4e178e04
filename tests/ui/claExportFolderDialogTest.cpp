// The export's save dialog: the name of a folder that holds an earlier export of the site, typed
// and confirmed, offers to export into it again; any other folder opens as in every save dialog.
#include "claExportFolderDialog.h"
#include "claExportTarget.h"
#include "claTestUserInterface.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kSite = 4711;

void WriteListing(const QString& folder, qint64 websiteId) {
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile listing(QDir(folder).filePath(claExportTarget::ListingName));
  ASSERT_TRUE(listing.open(QIODevice::WriteOnly));
  listing.write("Solvanto export\nWebsiteId\t" + QByteArray::number(websiteId) + "\nindex.html\n");
}

}  // namespace

TEST(ExportFolderDialog, AnEarlierExportOfTheSiteIsOfferedAndOtherFoldersOpen) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  WriteListing(dir.filePath(QStringLiteral("earlier")), kSite);
  WriteListing(dir.filePath(QStringLiteral("other site")), kSite + 1);
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("plain")));
  struct Case {
    const char* name;
    const char* typed;
    bool exportAgain;      // the user's answer, when asked
    bool asks;             // the user is offered to export into the folder again
    bool accepted;         // the dialog ends with a choice
    const char* chosen;    // what it ends with (relative to the folder), or the folder it opened
  };
  const Case cases[] = {
      {"an earlier export, export into it", "earlier", true, true, true, "earlier"},
      {"an earlier export, open it instead", "earlier", false, true, false, "earlier"},
      {"another site's export", "other site", true, false, false, "other site"},
      {"a folder without an export", "plain", true, false, false, "plain"},
      {"a new name", "new site", true, false, true, "new site"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestUserInterface().Clear();
    TestUserInterface().SetQuestionAnswer(c.exportAgain);
    claExportFolderDialog dialog(nullptr, dir.filePath(QStringLiteral("Website")),
                                 [](const QString& folder) { return claExportTarget::HoldsExportOf(folder, kSite); });
    dialog.show();
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromLatin1(c.typed));
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    QAbstractButton* save = nullptr;
    for (QAbstractButton* button : buttons->buttons())
      if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) save = button;
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    save->click();
    EXPECT_EQ(TestUserInterface().Questions().size(), c.asks ? 1 : 0) << TestUserInterface().Questions().join(u'\n').toStdString();
    const QString expected = QDir(dir.path()).filePath(QString::fromLatin1(c.chosen));
    EXPECT_EQ(dialog.result() == QDialog::Accepted && !dialog.isVisible(), c.accepted);
    if (c.accepted)
      EXPECT_EQ(dialog.Chosen(), expected);
    else
      EXPECT_EQ(QDir::cleanPath(dialog.directory().absolutePath()), expected) << "the folder did not open";
    dialog.reject();
  }
}

// The listing decides, by the site it names: a listing that is damaged or of another program names none.
TEST(ExportFolderDialog, OnlyAListingNamingTheSiteIsAnEarlierExport) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  WriteListing(dir.filePath(QStringLiteral("ours")), kSite);
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("damaged")));
  QFile damaged(dir.filePath(QStringLiteral("damaged/") + claExportTarget::ListingName));
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("Solvanto export\nWebsiteId\tnot a number\n");
  damaged.close();
  EXPECT_TRUE(claExportTarget::HoldsExportOf(dir.filePath(QStringLiteral("ours")), kSite));
  EXPECT_FALSE(claExportTarget::HoldsExportOf(dir.filePath(QStringLiteral("ours")), kSite + 1));
  EXPECT_FALSE(claExportTarget::HoldsExportOf(dir.filePath(QStringLiteral("damaged")), kSite));
  EXPECT_FALSE(claExportTarget::HoldsExportOf(dir.filePath(QStringLiteral("missing")), kSite));
  EXPECT_FALSE(claExportTarget::HoldsExportOf(dir.filePath(QStringLiteral("ours/") + claExportTarget::ListingName), kSite));
}
