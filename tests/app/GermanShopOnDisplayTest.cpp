// The real program in German on an X display of its own: a shop page with a cart and a product
// whose buy button reads "In den Warenkorb" opens in the editor and is exported through
// File > Export > Website; in the exported page the label lies inside the button's picture.
//
// SOLVANTO_XVFB_SCREENSHOTS names a folder to leave screenshots of the editor and of the page in.
#include "Multilingual.h"
#include "claBrowserProbe.h"
#include "claCartProperties.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claReportingProgram.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claOnDisplayTest.h"
#include "claTestTools.h"
#include "claXvfbSession.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// The title in the layout loses its "&" markers before the comparison and `title` does not, so
// "&File" matches "File" but the caller must pass plain text. The match is exact; without one the
// box is null, which the test checks before it clicks.
QRect MenuTitleBox(const QJsonObject& layout, const QString& title) {
  for (const QJsonValue& menu : layout["menus"].toArray())
    if (menu["title"].toString().remove(u'&') == title) return Box(menu["box"]);
  return {};
}

// A null box means that the layout has no row for this page yet, so the wait before the first
// click can poll with it.
QRect PageRowBox(const QJsonObject& layout, qint64 id) {
  for (const QJsonValue& p : layout["pages"].toArray())
    if (p["id"].toInteger() == id) return Box(p["row"]);
  return {};
}

class GermanShopOnDisplay : public claOnDisplayTest {};

}  // namespace

// The project is written in this process, then opened by the program in a process of its own. From
// there the test acts only through pointer and keys, and learns where things are from the JSON
// layouts and focus reports the program gives.
TEST_F(GermanShopOnDisplay, TheBuyButtonHoldsItsLabelInTheEditorAndTheExportedPage) {
  SOLVANTO_REQUIRE_CHROMIUM();
  // Both texts are copied out before the English strings are loaded again, so the rest of this
  // process does not stay in German.
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/02 de/strings.txt"));
  const QString label = Multilingual::GetString(QStringLiteral("ProductDefaultLabel"));
  const QString fileMenu = Multilingual::GetString(QStringLiteral("MenuFile"));
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  ASSERT_EQ(label, QStringLiteral("In den Warenkorb"));

  claXvfbSession& session = mSession;
  const QString file = session.FilePath(QStringLiteral("shop.svp"));
  // Filled inside the lambda below and needed again at the end, where the exported button's
  // element id is built from it.
  qint64 productId = 0;
  {
    // The block ends the project's life before the program opens the file; only the saved file and
    // the product's number outlive it.
    claProject project;
    AddPageWithOneArea(project, 700, [&](claPageArea& area) {
      const auto add = [&](const char* type, qint64 left, qint64 top, qint64 width, qint64 height) {
        return claSiteFixtures::AddTypedItem(project, area, QString::fromLatin1(type), left, top, width, height);
      };
      add("Cart", 600, 10, 50, 50);
      claPageItem* product = add("Product", 40, 100, 136, 26);
      product->Dyn().Assign(u"Label", label);
      product->Dyn().Assign(u"ProductId", QStringLiteral("KAFFEE"));
      productId = product->Dyn().GetInt(u"Id");
    });
    claCartProperties& shop = project.GlobalCartProperties();
    shop.Dyn()->Assign(shop.KeyOf(u"StoreMail"), QStringLiteral("shop@example.com"));
    ASSERT_EQ(claProjectFile::Save(project, file, false), claProjectFile::SaveResult::Saved);
  }

  // The language loaded above belongs to this process. The program gets its German through these
  // variables.
  QProcessEnvironment env = ReportingEnvironment(session);
  env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
  env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
  claReportingProgram program;
  program.Start(file, env);
  const std::optional<claX11Window> shown = program.MainWindow(session, QStringLiteral("shop.svp"));
  ASSERT_TRUE(shown);
  const claX11Window window = *shown;
  ASSERT_TRUE(session.Place(window, QRect(0, 0, 1150, 900)));
  // A failed ASSERT in here leaves only the lambda: the failure is recorded, but the test goes on
  // to its next step.
  const auto click = [&](QPoint at) {
    ASSERT_TRUE(session.Pointer(window, claXvfbSession::Gesture().MoveTo(at.x(), at.y()).Click().Pause(300)))
        << session.InputFailure().toStdString();
  };
  // Until the row is listed its box is null and its centre would be no place to click.
  ASSERT_TRUE(program.WaitFor([&](const QJsonObject& l) { return Box(l["canvas"]).width() > 700 && !PageRowBox(l, 1).isNull(); }, 30000))
      << program.Errors().toStdString();
  click(PageRowBox(program.Last(), 1).center());
  // The size is checked first, so areas[0] is read only when it exists. The one area must lie
  // wholly inside the canvas.
  ASSERT_TRUE(program.WaitFor([&](const QJsonObject& l) {
    const QJsonArray areas = l["areas"].toArray();
    return areas.size() == 1 && Box(l["canvas"]).contains(Box(areas[0]["box"]));
  }, 30000))
      << QJsonDocument(program.Last()).toJson().toStdString();
  session.WaitForStillScreen();
  EXPECT_TRUE(session.ScreenshotIfAsked(QStringLiteral("german-shop-editor")));

  // File > Export > Website into a new folder; the chooser is found by the keyboard's place.
  session.ExpectBox(QStringLiteral("claExportFolderDialog"));
  const QRect menu = MenuTitleBox(program.Last(), fileMenu);
  ASSERT_FALSE(menu.isNull()) << QJsonDocument(program.Last()["menus"].toArray()).toJson().toStdString();
  click(menu.center());
  // The keys below are meant for the menu, so they wait until its window is there.
  ASSERT_TRUE(session.WaitForWindow([](const claX11Window& w) { return w.IsMenu(); }, 20000)) << "the menu opened";
  // Entries are reached by counting, not by name: a change to the order of the File menu or its
  // submenu changes where these keys land. The first group ends by opening the submenu, the second
  // picks from it.
  ASSERT_TRUE(session.Key(window, QStringLiteral("Up Up Up Up Right"))) << session.InputFailure().toStdString();
  ASSERT_TRUE(session.Key(window, QStringLiteral("Down Down Return"))) << session.InputFailure().toStdString();
  const QString main = QString::number(window.id);
  // Both conditions count: a line edit in the main window is not the chooser, and a chooser with
  // its focus elsewhere would not take the typed path.
  ASSERT_TRUE(program.WaitForFocus([&](const QJsonObject& focus) {
    return focus["window"].toString() != main && focus["widget"].toString().contains(QLatin1String("LineEdit"));
  }, 30000)) << "no chooser took the keys; " << program.Errors().toStdString();
  // Text that is not a number becomes 0 here; an id that matches no listed window ends the test at
  // the ASSERT below.
  const quint64 chooserId = program.LastFocus()["window"].toString().toULongLong();
  std::optional<claX11Window> chooser;
  for (const claX11Window& w : session.Windows())
    if (w.id == chooserId) chooser = w;
  ASSERT_TRUE(chooser);
  const QString folder = session.FilePath(QStringLiteral("exported-shop"));
  ASSERT_TRUE(session.Type(*chooser, folder)) << session.InputFailure().toStdString();
  ASSERT_TRUE(session.Key(*chooser, QStringLiteral("Return"))) << session.InputFailure().toStdString();
  // Looks for the folder's path, not for a German phrase, so the wording of the message may
  // change. The wait allows up to two minutes.
  ASSERT_TRUE(program.WaitFor([&](const QJsonObject& l) {
    return l["finished"].toObject()["text"].toString().contains(folder);
  }, 120000)) << "no word of the finished export; " << program.Errors().toStdString();
  const QString page = QDir(folder).filePath(QStringLiteral("index.html"));
  ASSERT_TRUE(QFileInfo::exists(page));

  claBrowserProbe probe;
  claBrowserProbe::Options o;
  o.screenshot = true;
  // The range measures the text itself, not the element around it, which may be larger. A width of
  // 0 fails, so a label that is not laid out cannot pass as inside. Each edge has half a pixel of
  // tolerance: with a button from 40 to 176, a label ending at 176.4 passes and one ending at
  // 176.6 does not. `seen` carries both boxes into the failure message.
  o.script = QStringLiteral(
                 "const b = document.querySelector('#buttonBuy%1').getBoundingClientRect();"
                 "const range = document.createRange();"
                 "range.selectNodeContents(document.querySelector('#KAFFEE'));"
                 "const t = range.getBoundingClientRect();"
                 "return {text: document.querySelector('#KAFFEE').textContent, inside: t.width > 0 &&"
                 "  t.left >= b.left - 0.5 && t.right <= b.right + 0.5 && t.top >= b.top - 0.5 && t.bottom <= b.bottom + 0.5,"
                 "  seen: [t.left, t.top, t.right, t.bottom].join(' ') + ' in ' + [b.left, b.top, b.right, b.bottom].join(' ')};")
                 .arg(productId);
  const claBrowserProbe::Result r = probe.OpenFile(page, o);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonObject v = r.value.toObject();
  // An exact comparison: extra spaces around the label in the page would fail it too.
  EXPECT_EQ(v["text"].toString(), label);
  EXPECT_TRUE(v["inside"].toBool()) << v["seen"].toString().toStdString();
  const QString shots = qEnvironmentVariable("SOLVANTO_XVFB_SCREENSHOTS");
  if (!shots.isEmpty() && !r.screenshot.isNull())
    r.screenshot.save(QDir(shots).filePath(QStringLiteral("german-shop-page.png")));
  // Checked last, so that a program that ended after reporting its export is still noticed.
  EXPECT_TRUE(program.Running()) << program.Errors().toStdString();
}
