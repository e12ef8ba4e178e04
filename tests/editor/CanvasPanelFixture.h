#pragma once

#include "PageFixture.h"

#include "claItemFactory.h"
#include "claPageItem.h"
#include "claPropertiesEdit.h"
#include "claPropertyField.h"
#include "claTools.h"

#include <QDir>
#include <QScrollBar>
#include <QWidget>

// The program's English texts, a canvas with a real panel and palette, and one area on the page.
struct CanvasPanelFixture : PageFixture {
  CanvasPanelFixture() {
    Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
    window.resize(340, 2400);
    panel = new claPropertiesEdit(&window);
    panel->setGeometry(0, 0, 329, 2400);
    bar = new QScrollBar(Qt::Vertical, &window);
    bar->setGeometry(329, 0, 11, 2400);
    bar->hide();
    panel->SetBar(bar);
    panel->SetField(new claPropertyField(panel));
    panel->SetPropertiesCloseSource([] { return false; });
    canvas->SetProperties(panel);
    canvas->SetTools(&tools);
    area = &AddArea(600, 300);
  }
  ~CanvasPanelFixture() {
    canvas->SetProperties(nullptr);
    canvas->SetTools(nullptr);
  }
  // An item of `type` at (left, top) of the area's shown space, with an id of the project.
  claPageItem& AddItem(const char* type, qint64 left, qint64 top) {
    auto item = claItemFactory::Create(QString::fromLatin1(type), &project, std::make_unique<claDynamicVariables>(&project));
    item->Dyn().Assign(u"Id", project.GetId());
    item->Dyn().Assign(u"Left", left);
    item->Dyn().Assign(u"Top", top);
    claPageItem* raw = item.get();
    area->Item().push_back(std::move(item));
    return *raw;
  }

  QWidget window;
  claPropertiesEdit* panel;
  QScrollBar* bar;
  claTools tools;
  claPageArea* area;
};
