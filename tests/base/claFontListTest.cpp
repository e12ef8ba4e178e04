/*
 * Checks the font catalogue that CollectFonts fills from a claFontSource, first with a fixed table
 * of families and then with the fonts of the computer. A family enters under its own name if that
 * name opens a font, and its other faces enter as the family name plus a label from FaceLabel. The
 * list then answers both ways: from a shown name to the font name and family, and from a
 * PostScript name back to the shown name.
 */
#include "claFontList.h"
#include "claFontSource.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {
// A fixed set of installed fonts: family -> (PostScript name opened for the family, faces).
class TableSource : public claFontSource {
 public:
  struct Family {
    QString name;
    QString opens;  // empty: the family's name opens no font of its own
    QList<Face> faces;
  };
  explicit TableSource(QList<Family> families) : mFamilies(std::move(families)) {}
  QStringList Families() const override {
    QStringList names;
    for (const Family& f : mFamilies) names << f.name;
    return names;
  }
  // A family that is unknown and one that opens no font give the same answer, nullopt.
  std::optional<QString> FontForFamily(const QString& family) const override {
    for (const Family& f : mFamilies)
      if (f.name == family && !f.opens.isEmpty()) return f.opens;
    return std::nullopt;
  }
  QList<Face> Faces(const QString& family) const override {
    for (const Family& f : mFamilies)
      if (f.name == family) return f.faces;
    return {};
  }

 private:
  QList<Family> mFamilies;
};

using F = claFontSource::Face;
}  // namespace

// Bold and Italic go as words, so "Semibold" stays whole, while "BoldItalic" written together also
// becomes empty. An empty label means the face has nothing of its own to offer beyond the family
// name.
TEST(claFontList, FaceLabelsLoseTheirBoldAndItalicWords) {
  const struct {
    const char* face;
    const char* label;
  } cases[] = {{"Regular", "Regular"},         {"Bold", ""},           {"Italic", ""},
               {"Bold Italic", ""},            {"Light Italic", "Light"}, {"Condensed Bold", "Condensed"},
               {"Bold Condensed", "Condensed"}, {"Semibold", "Semibold"}, {"Oblique", "Oblique"},
               {"Bold Oblique", "Oblique"},     {"BoldItalic", ""},     {"  Black  ", "Black"}};
  for (const auto& c : cases)
    EXPECT_EQ(claFontList::FaceLabel(QString::fromLatin1(c.face)), QString::fromLatin1(c.label)) << c.face;
}

TEST(claFontList, CollectFontsNamesFamiliesAndTheirOtherFaces) {
  // "Condensed Bold" and "Bold Condensed" both reduce to the label "Condensed", which makes them
  // compete for one name. Ghost opens no font, so neither the family nor its Light face may
  // appear.
  const TableSource source({
      {"Sans", "Sans-Regular", {F{"Sans-Regular", "Regular"}, F{"Sans-Bold", "Bold"}, F{"Sans-Italic", "Italic"},
                                F{"Sans-BoldItalic", "Bold Italic"}}},
      {"Serif", "Serif-Regular", {F{"Serif-Regular", "Regular"}, F{"Serif-Light", "Light"},
                                  F{"Serif-LightItalic", "Light Italic"}, F{"Serif-CondBold", "Condensed Bold"},
                                  F{"Serif-BoldCond", "Bold Condensed"}}},
      {"Ghost", "", {F{"Ghost-Regular", "Regular"}, F{"Ghost-Light", "Light"}}},
  });
  claFontList list;
  // Added beforehand to show that collecting starts by emptying the list.
  list.Add(QStringLiteral("Stale"), QStringLiteral("Stale-PS"), QStringLiteral("Stale"));
  claFontList::CollectFonts(list, source);

  // A family's font name is the family name itself, "Sans" and not "Sans-Regular"; only the other
  // faces give a PostScript name.
  const struct {
    const char* name;
    const char* ps;  // "" = not a font name
    const char* family;
  } names[] = {{"Sans", "Sans", "Sans"},
               {"sans", "Sans", "Sans"},  // names compare without letter case
               {"Sans Regular", "", ""},  // the face the family opens is the family itself
               {"Sans Bold", "", ""},
               {"Serif", "Serif", "Serif"},
               {"Serif Light", "Serif-Light", "Serif"},
               {"Serif Condensed", "Serif-CondBold", "Serif"},
               {"Ghost", "", ""},
               {"Ghost Light", "", ""},
               {"Stale", "", ""}};
  for (const auto& n : names) {
    const std::optional<QString> ps = list.FontPsName(QString::fromLatin1(n.name));
    EXPECT_EQ(ps.value_or(QString()), QString::fromLatin1(n.ps)) << n.name;
    EXPECT_EQ(list.FontFamily(QString::fromLatin1(n.name)).value_or(QString()), QString::fromLatin1(n.family)) << n.name;
  }
  // The way back starts from the PostScript name the family opens, so for families the two lookups
  // are not mirror images.
  EXPECT_EQ(list.FontName(QStringLiteral("Sans-Regular")).value_or(QString()), QStringLiteral("Sans"));
  EXPECT_EQ(list.FontName(QStringLiteral("Serif-Light")).value_or(QString()), QStringLiteral("Serif Light"));
  EXPECT_FALSE(list.FontName(QStringLiteral("Serif-LightItalic"))) << "the first face of a label wins";
  EXPECT_FALSE(list.FontName(QStringLiteral("Serif-BoldCond")));
  // The four are Sans, Serif, Serif Light and Serif Condensed.
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.NameCount(), 4);

  // Collecting again gives the same catalogue; an empty source empties it.
  claFontList::CollectFonts(list, source);
  EXPECT_EQ(list.Count(), 4);
  claFontList::CollectFonts(list, TableSource({}));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.NameCount(), 0);
}

// The computer's own fonts: every family that opens is offered, and the font it opens leads back.
TEST(claFontList, TheSystemCatalogueIsConsistent) {
  const std::shared_ptr<const claFontList> system = claFontList::FromSystem();
  const std::unique_ptr<claFontSource> source = claFontSource::System();
  for (const QString& family : source->Families()) {
    const std::optional<QString> opened = source->FontForFamily(family);
    // Families that open no font are left out of the catalogue, like Ghost above.
    if (!opened) continue;
    EXPECT_EQ(system->FontPsName(family).value_or(QString()), family);
    EXPECT_TRUE(system->FontName(*opened)) << family.toStdString();
  }
}
