#pragma once

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claGraphics.h"

#include <QImage>
#include <QPainter>
#include "claMenuBar.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claProperties.h"
#include "claPropertyEditSection.h"
#include "claUndoManager.h"

#include <QStringList>
#include <memory>

// A journal that writes nothing and lists the step openings and list changes it was asked for.
class RecordingJournal : public claUndoManager {
 public:
  QStringList log;
  void StopStep(const QString& name) override { log << "Step " + name; }
  void ChangeAddArea(const claPageArea& area, const claPage&, qint64 position) override {
    log << QString("Add %1 at %2").arg(area.Dyn().GetInt(u"Id")).arg(position);
  }
  void ChangeRemoveArea(const claPageArea& area, const claPage&, qint64 position) override {
    log << QString("Remove %1 at %2").arg(area.Dyn().GetInt(u"Id")).arg(position);
  }
  void ChangeRemovePage(claPage& page, qint64 position) override {
    log << QString("RemovePage %1 at %2").arg(page.Dyn().GetInt(u"Id")).arg(position);
  }
};

// A project shown on a canvas with a menu bar, its journal recording, and one site page.
struct PageFixture {
  PageFixture() {
    Multilingual::LoadLanguageText(
        u"UndoMove: Move\nUndoDelete: Delete\nUndoInsert: Insert\nUndoCut: Cut\nUndoPaste: Paste\n"
        u"UndoDuplicate: Duplicate\n");
    project.Dyn().Assign(u"IdCounter", qint64(100));  // ids the tests give by hand stay below
    host.resize(1200, 800);
    canvas = new claEditor(&host);
    canvas->setGeometry(0, 0, 1200, 800);
    menuBar = new claMenuBar(&host);
    canvas->SetMenuBar(menuBar);
    canvas->SetProject(&project);
    project.Editor = canvas;
    auto j = std::make_unique<RecordingJournal>();
    journal = j.get();
    project.SetUndoManager(std::move(j));
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
    page = project.Page.back().get();
  }
  ~PageFixture() { project.Editor = nullptr; }

  // An area of the given outer width and content height, appended to the page.
  claPageArea& AddArea(qint64 width, qint64 height, qint64 id = 0) {
    auto area = std::make_unique<claPageArea>(&project, nullptr, id ? id : project.GetId(), QString());
    area->Dyn().Assign(u"Width", width);
    area->Dyn().Assign(u"Height", height);
    page->Area.push_back(std::move(area));
    return *page->Area.back();
  }
  // Ids of the page's areas in order, "a,b,c".
  QString Order() const {
    QStringList ids;
    for (size_t i = 1; i < page->Area.size(); ++i) ids << QString::number(page->Area[i]->Dyn().GetInt(u"Id"));
    return ids.join(',');
  }
  // Lays the page out in a content box at (0, 0) as wide as the page's "Width".
  void Layout() {
    page->DrawContentX = 0;
    page->DrawContentY = 0;
    page->DrawContentWidth = page->Dyn().GetInt(u"Width");
    page->DrawContentHeight = page->GetPageHeight();
    QImage image(1200, 800, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    claGraphics g(painter, 1.0);
    page->Update(g, 0, 0, page->DrawContentWidth, 0, false);
  }

  claProject project;
  QWidget host;
  claEditor* canvas;
  claMenuBar* menuBar;
  RecordingJournal* journal;
  claPage* page;
};

// The panel's section titles, top first.
inline QStringList Titles(const claProperties& c) {
  QStringList out;
  for (qsizetype i = 1; i <= c.SectionCount(); ++i) out << c.Section(i)->Title();
  return out;
}
