/*
 * Checks the catalogue of file types: the codes each listed type declares, the dialog filters
 * built from type names, and the matching of file names against them. Lists of types travel as one
 * string of type names joined by semicolons, so what Join and the All functions of the groups
 * write is what NameFilter and Accepts read. A type's name is therefore its key, and renaming one
 * breaks lists that spell it out. The lookups answer unknown input with an empty string or false.
 */
#include "claFileTypes.h"

#include <gtest/gtest.h>

TEST(claFileTypes, FiltersAreBuiltFromTypeNames) {
  EXPECT_EQ(AudioTypes::All(), QStringLiteral("audio/mp3;audio/wav;audio/ogg"));
  EXPECT_EQ(claFileTypes::NameFilter(QStringLiteral("JPG Image")), QStringLiteral("JPG Image (*.jpg *.jpeg)"));
  // Several names put an unlabelled entry with all their extensions in front, then one entry per
  // type. A single name, as above, gets no such combined entry.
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
  // Only the part after the last dot counts, so "sound.mp3.wav" is no audio/mp3 and "/a/png",
  // having no dot, is no picture. An empty list of types accepts no file, although NameFilter
  // turns the same empty list into no filter at all.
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

TEST(claFileTypes, EveryTypeCarriesItsDeclaredCodes) {
  struct Case {
    const claFileType& type;
    const char* name;
    const char* extensions;
    const char* macType;
    const char* creator;
    const char* uti;
    bool imported;
  };
  const Case cases[] = {
      {MainTypes::Project(), "Solvanto Project", ".svp", "svfp", "SVTP", "com.trevalux.solvanto.project", false},
      {MainTypes::Design(), "Solvanto Design", ".svd", "svfd", "SVTP", "com.trevalux.solvanto.design", false},
      {ImageTypes::Favicon(), "Favicon", "ico", "ICO ", "????", "com.microsoft.ico", true},
      {AudioTypes::Wav(), "audio/wav", ".wav;.bwf", ".WAV", "????", "public.wav", true},
      {File3dTypes::obj(), "obj", ".obj", "", "TVOD", "public.geometry-definition-format", true},
      {OtherTypes::Generic(), "Generic", "", "????", "????", "public.data", true},
      {OtherTypes::VideoMp4(), "video/mp4", ".mp4", "mpg4", "TVOD", "", true},
      {OtherTypes::Pdf(), "application/pdf", ".pdf", "PDF ", "prvw", "com.adobe.pdf", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.type.Name, QString::fromLatin1(c.name));
    // The text is compared as declared, with semicolons between several extensions.
    EXPECT_EQ(c.type.ExtensionsText, QString::fromLatin1(c.extensions)) << c.name;
    EXPECT_EQ(c.type.MacType, QString::fromLatin1(c.macType)) << c.name;
    EXPECT_EQ(c.type.MacCreator, QString::fromLatin1(c.creator)) << c.name;
    EXPECT_EQ(c.type.UTI, QString::fromLatin1(c.uti)) << c.name;
    EXPECT_EQ(c.type.Imported, c.imported) << c.name;
  }
  // Addresses are compared here, not contents: the accessor returns a reference to one lasting
  // object.
  EXPECT_EQ(&MainTypes::Project(), &MainTypes::Project()) << "one shared object per type";
  EXPECT_EQ(File3dTypes::Javascript().MimeType, QStringLiteral("application/javascript"));
  EXPECT_EQ(File3dTypes::collada().ConformsTo, QStringLiteral("public.xml"));
  // This count and the next one have to be raised together with the tables when an extension or a
  // type is added.
  EXPECT_EQ(OtherTypes::Font().Extensions.size(), 9);
  EXPECT_EQ(claFileTypes::All().size(), 19);
  // The suggested name of a saved document is its title followed by the extension text.
  EXPECT_EQ(QStringLiteral("Website") + MainTypes::Project().ExtensionsText, QStringLiteral("Website.svp"));
}

TEST(claFileTypes, FilesAreNamedByTheTypeOfTheirExtension) {
  const struct {
    const char* file;
    const char* type;
  } cases[] = {{"photo.jpeg", "JPG Image"},   {"site.svp", "Solvanto Project"}, {"look.SVD", "Solvanto Design"},
               {"model.json", "Javascript"},  {"clip.mp4", "video/mp4"},        {"face.woff2", "Font"},
               {"logo.ico", "Favicon"},       {"notes.txt", ""},                {"no-extension", ""},
               {"archive.svp.tmp", ""}};
  for (const auto& c : cases) EXPECT_EQ(claFileTypes::TypeName(QString::fromLatin1(c.file)), QString::fromLatin1(c.type)) << c.file;
  // Favicon is a type of its own among the ImageTypes, so a list that should take .ico files has
  // to name it.
  const QString pictures = claFileTypes::Join({ImageTypes::Gif(), ImageTypes::Jpg(), ImageTypes::Png(), ImageTypes::Svg()});
  EXPECT_FALSE(claFileTypes::Accepts(pictures, QStringLiteral("logo.ico")));
  // Generic declares no extensions and therefore matches a name without a dot too.
  EXPECT_TRUE(claFileTypes::Accepts(OtherTypes::Generic().Name, QStringLiteral("anything")));
  EXPECT_EQ(claFileTypes::NameFilter(OtherTypes::Generic().Name), QString()) << "any file";
}

TEST(claFileTypes, JoinsWriteOneSeparator) {
  EXPECT_EQ(claFileTypes::Join({MainTypes::Project(), MainTypes::Design()}),
            QStringLiteral("Solvanto Project;Solvanto Design"));
  // The left side already ends in a semicolon, and a second one is not added.
  EXPECT_EQ(claFileTypes::Join(QStringLiteral("GIF Image;"), ImageTypes::Jpg().Name), QStringLiteral("GIF Image;JPG Image"));
  // A joined list can itself be the left side of another join.
  EXPECT_EQ(claFileTypes::Join(claFileTypes::Join(ImageTypes::Gif().Name, ImageTypes::Png().Name), ImageTypes::Svg().Name),
            QStringLiteral("GIF Image;PNG Image;SVG Image"));
  EXPECT_EQ(File3dTypes::All(), QStringLiteral("collada;obj;Javascript"));
}
