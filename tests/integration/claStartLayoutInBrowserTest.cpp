// A new site from each built-in start layout, with and without the mobile start page: its start
// page passes the Nu Html Checker and shows every area in the browser where the editor places it.
#include "Multilingual.h"
#include "PhpTestSite.h"
#include "claBrowserProbe.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claHtmlChecker.h"
#include "claPage.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claStartLayout.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using Fixtures = claSiteFixtures;

bool Near(const QJsonValue& box, const Fixtures::Box& model) {
  const QJsonObject b = box.toObject();
  const auto near = [&](const char* key, qint64 expected) {
    return std::abs(b.value(QLatin1String(key)).toDouble(-1e9) - double(expected)) <= 1.0;
  };
  return b.value(QStringLiteral("visible")).toBool() && near("x", model.x) && near("y", model.y) &&
         near("width", model.width) && near("height", model.height);
}

// The areas' margin boxes, as the editor counts an area's margins to it, in document order.
const char* kAreasScript =
    "const outer = [...document.querySelectorAll('.layoutLineDiv > div')];\n"
    "return boxes('.layoutLineDiv > div').map((b, i) => {\n"
    "  const s = getComputedStyle(outer[i]), m = side => parseFloat(s['margin' + side]);\n"
    "  return {x: b.x - m('Left'), y: b.y - m('Top'), width: b.width + m('Left') + m('Right'),\n"
    "          height: b.height + m('Top') + m('Bottom'), visible: b.visible};\n"
    "});\n";

// A project as the New command and the chooser leave it.
std::unique_ptr<claProject> NewSite(qint64 layout, bool mobile) {
  auto project = std::make_unique<claProject>();
  project->Page.push_back(std::make_unique<claPage>(project.get(), std::make_unique<claDynamicVariables>(project.get()),
                                                    project->GetId(), 0, QString()));
  project->Page[1]->Dyn().Assign(u"HasSubPages", true);
  claStartLayout::Build(*project, layout, mobile);
  return project;
}

}  // namespace

TEST(StartLayoutInBrowser, EachLayoutExportsValidHtmlWithEveryAreaWhereTheEditorPlacesIt) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_CHECKER();
  // The page defaults (the title among them) are the interface language's.
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  claBrowserProbe probe;
  for (qint64 layout = 0; layout < claStartLayout::kLayouts; ++layout) {
    for (bool mobile : {false, true}) {
      SCOPED_TRACE(testing::Message() << "layout " << layout << (mobile ? " with" : " without") << " mobile page");
      auto project = NewSite(layout, mobile);
      claPage& first = *project->Page[1];
      const Fixtures::Geometry g = Fixtures::Layout(first);
      // With the mobile start page the start page redirects phones, so it is a PHP page and is
      // opened as a visitor gets it, from the web server; the checker reads what the server sent.
      PhpTestSite server;
      // A build of one page makes its folder anew: the folder page goes elsewhere.
      QTemporaryDir folderOut;
      ASSERT_TRUE(folderOut.isValid());
      const claExportedPages exported = claExportPages(*project, server.Root(), {&first});
      ASSERT_EQ(exported.files.size(), 1);
      QStringList files = exported.files;
      QUrl address = QUrl::fromLocalFile(exported.files[0]);
      if (mobile) {
        SOLVANTO_REQUIRE_PHP();
        const claExportedPages folder = claExportPages(*project, folderOut.path(), {project->Page[2].get()});
        ASSERT_EQ(folder.files.size(), 1);
        files = {folder.files[0]};
        QString why;
        ASSERT_TRUE(server.Start(&why)) << why.toStdString();
        const QByteArray path = "/" + QFileInfo(exported.files[0]).fileName().toUtf8();
        const PhpTestSite::Response desktop = server.Request("GET", path);
        ASSERT_EQ(desktop.status, 200);
        QFile copy(server.Temp() + QStringLiteral("/start-page.html"));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(desktop.body);
        copy.close();
        files << copy.fileName();
        // The folder page holds nothing yet: a phone stays with the start page rather than being sent
        // to an empty page.
        const PhpTestSite::Response phone = server.Request(
            "GET", path, {{"User-Agent", "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) Mobile/15E148"}});
        EXPECT_EQ(phone.status, 200) << phone.Header("Location").toStdString();
        EXPECT_FALSE(phone.HasHeader("Location")) << phone.Header("Location").toStdString();
        address = QUrl(QStringLiteral("http://%1%2").arg(server.Host(), QString::fromUtf8(path)));
      }

      const QList<claHtmlChecker::Message> errors = claHtmlChecker::Errors(claHtmlChecker::Check(files));
      for (const claHtmlChecker::Message& m : errors)
        ADD_FAILURE() << m.file.toStdString() << ":" << m.line << ": " << m.text.toStdString();

      claBrowserProbe::Options options;
      options.width = int(g.windowWidth);
      options.height = 900;
      options.script = QString::fromLatin1(kAreasScript);
      const claBrowserProbe::Result r = probe.Open(address, options);
      ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
      const QJsonArray areas = r.value.toArray();
      ASSERT_EQ(size_t(areas.size()), g.areas.size());
      ASSERT_EQ(g.areas.size(), first.Area.size() - 1);
      for (const Fixtures::AreaBox& area : g.areas) {
        const QJsonObject b = areas[qsizetype(area.index - 1)].toObject();
        EXPECT_TRUE(Near(b, area.outer)) << "area " << area.index << ": browser (" << b.value("x").toDouble() << ", "
                                         << b.value("y").toDouble() << ", " << b.value("width").toDouble() << " x "
                                         << b.value("height").toDouble() << "), editor (" << area.outer.x << ", "
                                         << area.outer.y << ", " << area.outer.width << " x " << area.outer.height
                                         << ")";
      }
    }
  }
}
