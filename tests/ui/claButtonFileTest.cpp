#include "Multilingual.h"
#include "claButtonFile.h"
#include "claControlPictures.h"
#include "claControlTestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

struct FileButton {
  FileButton() {
    button.Media = &media;
    button.EnsureOpen();
    QObject::connect(&button, &claButtonFile::Action, [this](const QString& file) {
      actions.push_back({file, button.FileId});
    });
  }
  claScopedFakeServices services;
  claFakeMedia media;
  claButtonFile button;
  std::vector<std::pair<QString, qint64>> actions;  // chosen file and FileId while Action runs
};

}  // namespace

TEST(claButtonFile, NewButtonShowsNoFileInItalicsWithLeftHalfIcon) {
  FileButton b;
  EXPECT_EQ(b.button.text(), Multilingual::GetString(QStringLiteral("PropertyFileNoFileSelected")));
  EXPECT_TRUE(b.button.font().italic());
  EXPECT_EQ(b.button.FileId, 0);
  const QImage both = claControlPictures::picIconButtonFile();
  ASSERT_FALSE(both.isNull());
  EXPECT_EQ(b.button.IconNone, both.copy(0, 0, both.width() / 2, both.height()));
  EXPECT_EQ(b.button.IconFile, both.copy(both.width() / 2, 0, both.width() / 2, both.height()));
  EXPECT_NE(b.button.IconNone, b.button.IconFile);
}

TEST(claButtonFile, KeysBelowOneChangeNothing) {
  FileButton b;
  const QString caption = b.button.text();
  for (qint64 key : {qint64(0), qint64(-1)}) {
    b.button.SetId(key);
    EXPECT_EQ(b.button.FileId, 0);
    EXPECT_EQ(b.button.text(), caption);
    EXPECT_TRUE(b.button.font().italic());
  }
}

TEST(claButtonFile, ImportShowsTheEntryName) {
  FileButton b;
  b.media.nextKey = 3;
  b.button.FileTypes = QStringLiteral("audio/mp3;audio/wav;audio/ogg");
  b.services->openFileAnswers << QStringLiteral("/files/brochure.pdf") << QStringLiteral("/files/price list.pdf");
  b.button.click();
  EXPECT_EQ(b.services->openFileTypes.value(0), QStringLiteral("audio/mp3;audio/wav;audio/ogg"));
  EXPECT_EQ(b.button.FileId, 3);
  EXPECT_EQ(b.button.text(), QStringLiteral("brochure.pdf"));
  EXPECT_FALSE(b.button.font().italic());
  b.button.click();
  EXPECT_EQ(b.button.FileId, 4);
  EXPECT_EQ(b.button.text(), QStringLiteral("price list.pdf"));
  ASSERT_EQ(b.actions.size(), 2u);
  EXPECT_EQ(b.actions[0], std::make_pair(QStringLiteral("/files/brochure.pdf"), qint64(0)));
  EXPECT_EQ(b.actions[1], std::make_pair(QStringLiteral("/files/price list.pdf"), qint64(3)))
      << "Action runs while FileId still holds the previous key";
  EXPECT_EQ(b.media.doneCalls, 2);
  EXPECT_FALSE(b.media.calls[0].keepUnused);
  EXPECT_TRUE(b.media.calls[0].flag3);
}

TEST(claButtonFile, CancelledOrRefusedImportKeepsWhatTheButtonShowed) {
  FileButton b;
  b.media.names[8] = QStringLiteral("logo.svg");
  b.button.SetId(8);
  b.services->openFileAnswers << QString();
  b.button.click();
  b.media.nextKey = -1;
  b.services->openFileAnswers << QStringLiteral("/files/too big.mov");
  b.button.click();
  EXPECT_EQ(b.button.FileId, 8);
  EXPECT_EQ(b.button.text(), QStringLiteral("logo.svg"));
  EXPECT_TRUE(b.actions.empty());
  // The refused import still ended its action, so the next large file is warned of again.
  EXPECT_EQ(b.media.doneCalls, 1);
  // A key the library does not hold is still shown, with an empty caption.
  b.button.SetId(99);
  EXPECT_EQ(b.button.FileId, 99);
  EXPECT_EQ(b.button.text(), QString());
}
