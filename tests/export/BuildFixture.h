#pragma once

// A small site for the output writer's tests: a project in a temporary folder and helpers to add
// pages and read what a build wrote.
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claPage.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claItemFactory.h"
#include "claPageArea.h"
#include "claSpace.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class BuildFixture : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  claProject project;

  QString Out() const { return temp.path() + QStringLiteral("/out"); }

  claPage* AddPage(qint64 id, qint64 parent, const QString& name, bool subPages = false) {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, parent, name));
    claPage* page = project.Page.back().get();
    page->Dyn().Assign(u"HasSubPages", subPages);
    return page;
  }

  // Puts an item on `page`, in an area of its own: the build treats the page as holding content
  // from then on (an empty phone page is neither linked nor listed).
  claPageItem* GiveContent(claPage& page) {
    page.Area.push_back(std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString()));
    claPageArea& area = *page.Area.back();
    auto item = claItemFactory::Create(QStringLiteral("FixtureBox"), &project, std::make_unique<claDynamicVariables>(&project));
    item->Dyn().Assign(u"Id", project.GetId());
    claPageItem* placed = item.get();
    area.Space[0]->Item.push_back(std::move(item));
    return placed;
  }

  std::unique_ptr<claCreateWebsite> Context(BuildKind kind = BuildKind::Export) {
    return std::make_unique<claCreateWebsite>(&project, Out(), kind);
  }

  // What `item` writes inside its content element, into the page `html` assembles.
  static QString ItemContent(claPageItem& item, claHtmlFile& html, claCreateWebsite& website) {
    const qsizetype start = html.BodyText().size();
    item.CallExport(html, website);
    QString body = html.BodyText().mid(start);
    const qsizetype open = body.indexOf(QStringLiteral("\">\n"), body.indexOf(QStringLiteral("itemContent")));
    body = body.mid(open + 3);
    body.chop(QStringLiteral("</div>\n</div>\n").size());
    return body;
  }

  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
};
