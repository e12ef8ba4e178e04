#include "claBuiltInPicture.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

// The document library's own pictures come from one shared, decoded copy, on any thread.
TEST(BuiltInPicture, DecodesOnceAndSharesThePictureAcrossThreads) {
  std::array<QImage, 8> loaded;
  std::array<std::thread, 8> threads;
  for (size_t i = 0; i < threads.size(); ++i)
    threads[i] = std::thread([&loaded, i] { loaded[i] = claBuiltInPicture(u"picCaptchaLight.png"); });
  for (std::thread& t : threads) t.join();
  const QImage first = claBuiltInPicture(u"picCaptchaLight.png");
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.format(), QImage::Format_ARGB32_Premultiplied);
  for (const QImage& picture : loaded) EXPECT_EQ(picture, first);
  EXPECT_EQ(claBuiltInPicture(u"picCaptchaLight.png").cacheKey(), first.cacheKey());

  // The stored file decodes to the same pixels as the shared copy.
  const QImage stored = QImage::fromData(claBuiltInPictureFile(u"picCaptchaLight.png"));
  EXPECT_EQ(stored.convertToFormat(QImage::Format_ARGB32_Premultiplied), first);
}

TEST(BuiltInPicture, AMissingNameGivesNothing) {
  EXPECT_TRUE(claBuiltInPicture(u"picNoSuchPicture.png").isNull());
  EXPECT_TRUE(claBuiltInPictureFile(u"picNoSuchPicture.png").isEmpty());
}
