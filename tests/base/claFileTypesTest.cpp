#include "claFileTypes.h"

#include <gtest/gtest.h>

TEST(claFileTypes, FiltersAreBuiltFromTypeNames) {
  EXPECT_EQ(AudioTypes::All(), QStringLiteral("audio/mp3;audio/wav;audio/ogg"));
  EXPECT_EQ(claFileTypes::NameFilter(QStringLiteral("JPG Image")), QStringLiteral("JPG Image (*.jpg *.jpeg)"));
  EXPECT_EQ(claFileTypes::NameFilter(QStringLiteral("GIF Image;PNG Image")),
            QStringLiteral("(*.gif *.png);;GIF Image (*.gif);;PNG Image (*.png)"));
  EXPECT_EQ(claFileTypes::NameFilter(QString()), QString()) << "no filter offers every file";
  EXPECT_EQ(claFileTypes::NameFilter(QStringLiteral("unknown/type")), QString());
}

TEST(claFileTypes, FilesAreAcceptedByExtensionOfEitherCase) {
  struct Case {
    const char* types;
    const char* file;
    bool accepted;
  };
  const Case cases[] = {{"GIF Image;JPG Image;PNG Image", "/a/b.JPEG", true},
                        {"GIF Image;JPG Image;PNG Image", "/a/b.png", true},
                        {"GIF Image;JPG Image;PNG Image", "/a/b.svg", false},
                        {"GIF Image;JPG Image;PNG Image", "/a/png", false},
                        {"audio/mp3", "sound.swa", true},
                        {"audio/mp3", "sound.mp3.wav", false},
                        {"", "anything.txt", false}};
  for (const Case& c : cases)
    EXPECT_EQ(claFileTypes::Accepts(QString::fromLatin1(c.types), QString::fromLatin1(c.file)), c.accepted) << c.file;
}
