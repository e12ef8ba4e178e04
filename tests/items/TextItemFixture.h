/*
 * Takes a text item through a web editing session with no browser behind it. The project gets a
 * canvas that hands out the editor a test places in `web`; that editor logs the calls made on it
 * and, if given a delay, posts a prepared answer back to the item through the event loop. A test
 * that wants an answer sets the editor, `answer` and `delayMs` before the item asks, then lets
 * events run. Modifier source and message recorder outlive a test, so the teardown resets them.
 */
#pragma once

// A project with one page, one area and a text item in it, a canvas that records what the item
// asks of it, and a web text editor that answers when told to, late or never.
#include "RecordingCanvasView.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claHost.h"
#include "claItemText.h"
#include "claLink.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSpace.h"
#include "claStyledText.h"
#include "claTestUserInterface.h"
#include "claTextEdit.h"
#include "claUndoManager.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

claTestUserInterface& TestUserInterface();

class StandInTextEdit : public claTextEdit {
 public:
  claItemText* item = nullptr;
  QStringList calls;
  QString answer;     // what the page hands back, in the run format with its markers
  int delayMs = -1;   // when the answer comes; -1: never
  bool visible = false;
  int left = 0, top = 0;
  claDynamicVariables sel;
  // Built on `sel`, which has to stay declared above it: members are initialised in declaration
  // order.
  claFont selFont{&sel, QString(), nullptr, true, true};
  claLink selLink{nullptr};

  void Initalize(claStyledText&, claItemText& i) override {
    item = &i;
    visible = true;
    calls << QStringLiteral("Initalize");
  }
  // Needs Initalize first, which sets `item`. Text, target and `quit` are copied into the timer,
  // so a later change of `answer` does not alter a reply under way. The timer hangs on the
  // application, not on this editor, so the reply comes even after Empty; the item must still
  // exist then. A delay of 0 also waits for the event loop and never answers inside the call.
  void CallGetHtml(bool quit) override {
    calls << (quit ? QStringLiteral("getHtml quit") : QStringLiteral("getHtml"));
    if (delayMs < 0) return;
    claItemText* target = item;
    const QString text = answer;
    QTimer::singleShot(delayMs, QCoreApplication::instance(), [target, text, quit] { target->HandOverText(text, quit); });
  }
  void SetFocus() override { calls << QStringLiteral("SetFocus"); }
  void Empty() override {
    visible = false;
    calls << QStringLiteral("Empty");
  }
  void ExecuteJavaScript(const QString& script) override { calls << script; }
  void UpdateSelFont(const QStringList& changed) override { calls << QStringLiteral("UpdateSelFont ") + changed.join(u','); }
  bool Visible() const override { return visible; }
  int Left() const override { return left; }
  int Top() const override { return top; }
  void SetLeft(int l) override {
    left = l;
    calls << QStringLiteral("SetLeft");
  }
  void SetTop(int t) override {
    top = t;
    calls << QStringLiteral("SetTop");
  }
  claDynamicVariables& Sel() override { return sel; }
  claFont& SelFont() override { return selFont; }
  claLink& SelLink() override { return selLink; }
};

class TextCanvas : public RecordingCanvasView {
 public:
  claTextEdit* web = nullptr;
  double scale = 1.0;
  claTextEdit* WebTextEdit() const override { return web; }
  double ScalingFactor() const override { return scale; }
};

// A host whose preference chooses the web text editor, with the tests' message recorder.
class WebEditorHost : public claHost {
 public:
  WebEditorHost() {
    SetUserInterface(std::make_unique<claTestUserInterface>());
    SetDataFolder(claHost::Current().DataFolder());
  }
  bool UseOldTextEditor() const override { return false; }
  claTestUserInterface& Ui() { return static_cast<claTestUserInterface&>(UserInterface()); }
};

class TextItemTest : public ::testing::Test {
 protected:
  TextCanvas canvas;
  // Declared after `canvas`, whose address it takes, so the canvas is built before it and
  // destroyed after it.
  claProject project{&canvas};
  claPage* page = nullptr;
  claPageArea* area = nullptr;
  claItemText* item = nullptr;

  void SetUp() override {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
    page = project.Page.back().get();
    page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 2, QString()));
    area = page->Area.back().get();
    item = AddItem(10);
    canvas.page = page;
    canvas.area = area;
  }
  void TearDown() override {
    // The source is static; left set, it would reach into the next test.
    claItemText::SetModifierSource(nullptr);
    TestUserInterface().Clear();
  }

  // The area owns the item; the returned pointer is good while the item stays in its list. Empty
  // `runs` leave the Text key out instead of storing an empty text.
  claItemText* AddItem(qint64 id, const QString& runs = QString()) {
    auto store = std::make_unique<claDynamicVariables>(&project);
    if (!runs.isEmpty()) store->Assign(u"Text", runs.toUtf8());
    auto made = claPageItem::New<claItemText>(&project, std::move(store), id);
    made->Dyn().Assign(u"Left", qint64(10));
    made->Dyn().Assign(u"Top", qint64(20));
    made->Dyn().Assign(u"Width", qint64(300));
    made->Dyn().Assign(u"Height", qint64(120));
    claItemText* raw = made.get();
    area->Item().push_back(std::move(made));
    return raw;
  }

  // One run in the run format with the given characters.
  static QString Run(const QString& text, int size = 14) {
    // Only the literal goes through arg, so a "%1" in `text` stays as typed. Run("Hi", 20) gives
    // "Hi|d~1|f~Arial|x~0|c~000000000|s~20|z~8|t~0~20~0|\".
    return text + QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~%1|z~8|t~0~20~0|\\").arg(size);
  }
};
