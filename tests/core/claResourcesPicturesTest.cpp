#include "claResources.h"

#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// The document library carries the pictures that the document draws and exports.
TEST(claResourcesPictures, NamedPicturesAreThereAndAMissingOneIsNull) {
  EXPECT_FALSE(picIconFileDamaged().isNull());
  EXPECT_EQ(picIconFileDamaged().cacheKey(), picIconFileDamaged().cacheKey()) << "loaded once, shared";
  EXPECT_TRUE(claResources::Picture(u"picNoSuchPicture").isNull());
}

// Threads that ask for a picture at the same time all get the one picture that is kept.
TEST(claResourcesPictures, APictureLoadedFromManyThreadsIsOnePicture) {
  std::vector<QImage> got(8);
  std::vector<std::unique_ptr<QThread>> threads;
  for (size_t i = 0; i < got.size(); ++i)
    threads.emplace_back(QThread::create([&got, i] { got[i] = claResources::Picture(u"picMultiSpaceBack"); }));
  for (auto& t : threads) t->start();
  for (auto& t : threads) t->wait();
  ASSERT_FALSE(got[0].isNull());
  for (const QImage& image : got) EXPECT_EQ(image.cacheKey(), got[0].cacheKey());
}
