// The documents the page export writes are valid HTML for the Nu Html Checker: the page with every
// kind of area and row, and a protected page with redirects. Warnings are the checker's advice and
// are not held against the page; errors are.
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claHtmlChecker.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claTestTools.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a visitor's browser gets of a PHP page whose code writes nothing for a visitor let in: the
// document without its PHP blocks (the prologue before the doctype, the include inside the
// content). The checker reads HTML, where a PHP block would be a malformed processing instruction.
QByteArray WithoutPhp(const QByteArray& document) {
  static const QRegularExpression kPhp(QStringLiteral("<\\?php.*?\\?>(\\r\\n)?"),
                                       QRegularExpression::DotMatchesEverythingOption);
  return QString::fromUtf8(document).remove(kPhp).toUtf8();
}

}  // namespace

TEST(PageHtmlCheck, TheFixturePagesHaveNoErrors) {
  SOLVANTO_REQUIRE_CHECKER();
  QTemporaryDir temp;

  claProject a;
  const claSiteFixtures::FixtureA fixtureA = claSiteFixtures::BuildFixtureA(a);
  // Link targets: an area and an item named for links to them (an item's name once came twice, the
  // second time as an invalid "<a name>").
  fixtureA.ordinary->Dyn().Assign(u"HtmlId", QStringLiteral("top"));
  fixtureA.ordinary->Space[0]->Item[1]->Dyn().Assign(u"HtmlId", QStringLiteral("welcome"));
  const claExportedPages outA = claExportPages(a, temp.path() + QStringLiteral("/a"), {fixtureA.page});
  ASSERT_EQ(outA.files.size(), 1);

  claProject b;
  const claSiteFixtures::FixtureB fixtureB = claSiteFixtures::BuildFixtureB(b);
  const claExportedPages outB = claExportPages(b, temp.path() + QStringLiteral("/b"), {fixtureB.members});
  ASSERT_EQ(outB.files.size(), 1);
  const QByteArray protectedPage = ReadBytes(outB.files[0]);
  ASSERT_TRUE(protectedPage.startsWith("<?php")) << "the protected page lost its prologue";

  // The copies keep their pages' names and folders, so that the checker's messages name them.
  struct Checked {
    const char* name;
    QString original;
    QByteArray html;
  };
  const Checked pages[] = {
      {"Fixture A", outA.files[0], WithoutPhp(ReadBytes(outA.files[0]))},
      {"Fixture B, protected", outB.files[0], WithoutPhp(protectedPage)},
  };
  QStringList files;
  for (const Checked& page : pages) {
    ASSERT_TRUE(page.html.startsWith("<!DOCTYPE html>")) << page.name << ": " << page.html.left(200).toStdString();
    const QString copy = page.original + QStringLiteral(".checked.html");
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << copy.toStdString();
    f.write(page.html);
    files << copy;
  }

  const QList<claHtmlChecker::Message> messages = claHtmlChecker::Check(files);
  for (qsizetype i = 0; i < files.size(); ++i) {
    QList<claHtmlChecker::Message> errors;
    for (const claHtmlChecker::Message& m : claHtmlChecker::Errors(messages))
      if (m.file == files[i] || m.file.isEmpty()) errors << m;
    EXPECT_TRUE(errors.isEmpty()) << pages[i].name << ":\n" << claHtmlChecker::Text(errors).toStdString();
  }
}
