/*
 * Sets up a canvas with two scroll bars and a project, and supplies pages and areas that log the
 * events reaching them. Their overrides never call the base class, so its own handling of those
 * events does not run. A test can put such an object on the canvas, send input and compare the
 * log.
 */
#pragma once

#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"

#include <QScrollBar>
#include <QStringList>
#include <memory>

// Records the events a page or area receives and answers `answer`.
template <class Base>
class Recording : public Base {
 public:
  using Base::Base;
  QStringList log;
  // One value serves every event that returns bool; the void ones drop it. Set it to false to play
  // an object that declines.
  bool answer = true;
  claEditor* canvas = nullptr;  // set: a drag sets its DoScroll, as the area does while moving items

 protected:
  // Logs before answering, so a declined event still leaves its entry.
  bool R(const QString& e) {
    log << e;
    return answer;
  }
  bool Event_MouseDown(int x, int y) override { return R(QString("MouseDown %1 %2").arg(x).arg(y)); }
  void Event_MouseDrag(int x, int y) override {
    R(QString("MouseDrag %1 %2").arg(x).arg(y));
    if (canvas) canvas->DoScroll = true;
  }
  // Logged without its coordinates, unlike MouseDown and MouseDrag.
  void Event_MouseMove(int, int) override { R("MouseMove"); }
  bool Event_KeyDown(const QString& k) override { return R("KeyDown " + k); }
  bool Event_DragEnter(const QMimeData*, int) override { return R("DragEnter"); }
  bool Event_DragOver(int, int, const QMimeData*, int) override { return R("DragOver"); }
  void Event_DropObject(const QMimeData*, int) override { R("DropObject"); }
  bool Event_MouseWheel(int, int, int, int) override { return R("MouseWheel"); }
  void Event_EnableMenuItems() override { R("EnableMenuItems"); }
  bool Event_MenuEditCut() override { return R("MenuEditCut"); }
  bool Event_MenuFormatGroup() override { return R("MenuFormatGroup"); }
  void Event_ConstructContexualMenu(claContextMenu*, int, int) override { R("ConstructContexualMenu"); }
  void Event_ClearBuffer() override { R("ClearBuffer"); }
  void Event_BuildProperties(claPropertySections*) override { R("BuildProperties"); }
  bool Event_EditDeactivate(int x, int y) override { return R(QString("EditDeactivate %1 %2").arg(x).arg(y)); }
};
using RecordingPage = Recording<claPage>;
using RecordingArea = Recording<claPageArea>;

struct EditorFixture {
  explicit EditorFixture(int width = 1000, int height = 600) {
    host.resize(width, height);
    canvas = new claEditor(&host);
    canvas->setGeometry(0, 0, width, height);
    barX = new QScrollBar(Qt::Horizontal, &host);
    barY = new QScrollBar(Qt::Vertical, &host);
    barX->setGeometry(0, height - 16, width, 16);
    barY->setGeometry(width - 16, 0, 16, height);
    // A scroll bar clamps its value to its range, and Qt's default ends at 99, too short for
    // scrolling tests.
    barX->setRange(0, 100000);
    barY->setRange(0, 100000);
    barX->hide();
    barY->hide();
    canvas->SetBars(barX, barY);
    canvas->SetProject(&project);
    project.Editor = canvas;
  }
  // Runs before the members go, so the project holds no pointer to the canvas when the host
  // deletes it.
  ~EditorFixture() { project.Editor = nullptr; }

  // The caller owns the page, which is built on this fixture's project and should not outlive it.
  std::unique_ptr<RecordingPage> NewPage() { return std::make_unique<RecordingPage>(&project, nullptr, 1, 0, "Page"); }
  std::unique_ptr<RecordingArea> NewArea() { return std::make_unique<RecordingArea>(&project, nullptr, 2, "Area"); }

  // Declared before the host, so it is destroyed after the host and its child canvas.
  claProject project;
  QWidget host;
  claEditor* canvas;
  QScrollBar* barX;
  QScrollBar* barY;
};
