#pragma once

// An area template shown alone on a real canvas, with items placed by hand, the modifier keys
// played through the host and the project's bytes (modification stamps masked) for undo checks.
#include "Multilingual.h"
#include "claDragItemStore.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claHost.h"
#include "claPointerInput.h"
#include "claItemFactory.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSpace.h"
#include "claUndoManager.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// A canvas that records the system drags it is asked to run instead of running them.
class DragRecordingEditor : public claEditor {
 public:
  using claEditor::claEditor;
  void RunItemDrag(std::unique_ptr<QMimeData> data) override {
    ++drags;
    parkedDuringDrag = Host().DragItem().Count();
    if (onDrag) onDrag(*data);
    lastDrag = std::move(data);
  }
  int drags = 0;
  qsizetype parkedDuringDrag = 0;
  std::function<void(const QMimeData&)> onDrag;
  std::unique_ptr<QMimeData> lastDrag;
};

struct AreaPointerFixture {
  explicit AreaPointerFixture(int width = 1000, int height = 700) {
    // The messages of refused drops and unreadable files are checked by their text.
    static const bool loaded = [] {
      Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
      return true;
    }();
    Q_UNUSED(loaded);
    // A project file holds at least one page.
    project.Page.push_back(std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project),
                                                     project.GetId(), 0, QStringLiteral("index")));
    project.TemplateArea.push_back(std::make_unique<claPageArea>(
        &project, std::make_unique<claDynamicVariables>(&project), project.GetId(), QStringLiteral("Area")));
    area = project.TemplateArea.back().get();
    area->Dyn().Assign(u"Width", qint64(800));
    area->Dyn().Assign(u"Height", qint64(500));
    host.resize(width, height);
    canvas = new DragRecordingEditor(&host);
    canvas->setGeometry(0, 0, width, height);
    barX = new QScrollBar(Qt::Horizontal, &host);
    barY = new QScrollBar(Qt::Vertical, &host);
    barX->hide();
    barY->hide();
    canvas->SetBars(barX, barY);
    canvas->SetProject(&project);
    canvas->AlignmentGuideUse = true;
    project.Editor = canvas;
    canvas->SetItem(nullptr, area, false);
    QObject::connect(canvas, &claEditor::SetSaveChanges, [this] { ++saveChanges; });
    claPointerInput::KeyboardModifierSource = [this] { return keys; };
    host.show();
    Paint();
  }
  ~AreaPointerFixture() {
    claPointerInput::KeyboardModifierSource = nullptr;
    Host().DragItem().DragEnded();
    project.Editor = nullptr;
  }

  claPageItem& Add(qint64 left, qint64 top, qint64 width, qint64 height, const char* type = "Shape") {
    auto item = claItemFactory::Create(QString::fromLatin1(type), &project, std::make_unique<claDynamicVariables>(&project));
    item->Dyn().Assign(u"Id", project.GetId());
    item->Dyn().Assign(u"Left", left);
    item->Dyn().Assign(u"Top", top);
    item->Dyn().Assign(u"Width", width);
    item->Dyn().Assign(u"Height", height);
    claPageItem& ref = *item;
    area->Item().push_back(std::move(item));
    return ref;
  }
  void Select(std::initializer_list<claPageItem*> items) {
    area->DeselectAll();
    for (claPageItem* item : items) area->Selected.push_back(item);
  }
  // The canvas paints as it would on screen; the items' frames come from this.
  void Paint() {
    QImage image(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    canvas->PaintTo(image);
  }
  // A canvas point at an offset from the content box's origin.
  QPoint Content(qint64 x, qint64 y) const { return QPoint(int(area->DrawContentX + x), int(area->DrawContentY + y)); }

  void Press(QPoint p) {
    Paint();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::KeyboardModifiers(), p);
  }
  void Drag(QPoint p) { QTest::mouseMove(canvas, p); }
  void Release(QPoint p) { QTest::mouseRelease(canvas, Qt::LeftButton, Qt::KeyboardModifiers(), p); }
  // Press, two drag steps (half way, then the end) and release.
  void Gesture(QPoint from, QPoint to) {
    Press(from);
    Drag((from + to) / 2);
    Drag(to);
    Release(to);
  }

  // The project as a file with the counters and modification stamps, which every edit moves on by
  // design, set to 0 in a copy.
  QByteArray Bytes() {
    QByteArray bytes;
    {
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      claProjectFile::Write(project, buffer, false);
    }
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    auto read = claProjectFile::Read(in, false, QStringLiteral("masked.svp"));
    if (!read.project) {
      ADD_FAILURE() << "the project's bytes do not read back: " << read.error.toStdString();
      return QByteArray();
    }
    claProject& copy = *read.project;
    const auto mask = [](claDynamicVariables& d) {
      for (const char16_t* key : {u"IdCounter", u"ModificationDate"})
        if (d.HasKey(key)) d.Assign(key, qint64(0));
    };
    mask(copy.Dyn());
    for (size_t i = 1; i < copy.TemplateArea.size(); ++i) {
      mask(copy.TemplateArea[i]->Dyn());
      for (const auto& space : copy.TemplateArea[i]->Space)
        for (size_t j = 1; j < space->Item.size(); ++j) mask(space->Item[j]->Dyn());
    }
    QByteArray masked;
    QBuffer out(&masked);
    out.open(QIODevice::WriteOnly);
    claProjectFile::Write(copy, out, false);
    return masked;
  }
  int Steps() const { return int(project.UndoManager()->StepNames().size()); }

  claProject project;
  claPageArea* area = nullptr;
  QWidget host;
  DragRecordingEditor* canvas = nullptr;
  QScrollBar* barX = nullptr;
  QScrollBar* barY = nullptr;
  Qt::KeyboardModifiers keys;
  int saveChanges = 0;
};
