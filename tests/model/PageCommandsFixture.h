#pragma once

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectPageCommands.h"
#include "claSpace.h"
#include "claTestUserInterface.h"
#include "claUndoManager.h"
#include "core/ProjectFileBytes.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>

// Stands in for the document window: a selection the test sets, and a record of what the commands
// asked of the list and the window.
struct FakePageCommandView : claPageCommandView {
  qint64 ListId() const override { return listId; }
  qint64 PreviousEntryDrawOrder() const override { return previous; }
  void ShowListEntry(qint64 id) override {
    shown.push_back(id);
    listId = id;
  }
  void InvalidateList() override { ++repaints; }
  void SetSaveChanged() override { ++changedMarks; }
  QString ProjectFile() const override { return projectFile; }
  QString ChooseAliasItem(bool folder) override {
    chooserFolder.push_back(folder);
    return chosen;
  }

  qint64 listId = 0;
  qint64 previous = 0;
  QString projectFile;
  QString chosen;
  std::vector<qint64> shown;
  std::vector<bool> chooserFolder;
  int repaints = 0;
  int changedMarks = 0;
};

// A project with a start page (id 1), helpers to grow its page tree, and the project's bytes with
// the modification dates and the id counter masked: those two are kept outside the undo journal.
class PageCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    TestUserInterface().Clear();
    claDynamicVariables::SetVarSet(0);
    project.Dyn().Assign(u"IdCounter", qint64(100));
    AddPage(1, 0, QStringLiteral("index"));
  }
  void TearDown() override { claDynamicVariables::SetVarSet(0); }

  // A page with one area holding one item, so copies and records carry nested content.
  claPage* AddPage(qint64 id, qint64 parent, const QString& name, bool hasSubPages = false) {
    auto page = std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project), id, parent, name);
    page->Dyn().Assign(u"HasSubPages", hasSubPages);
    auto area = std::make_unique<claPageArea>(&project, std::make_unique<claDynamicVariables>(&project),
                                              project.GetId(), QString());
    auto item = claItemFactory::Create(QStringLiteral("Text"), &project, std::make_unique<claDynamicVariables>(&project));
    item->Dyn().Assign(u"Id", project.GetId());
    area->Space[0]->Item.push_back(std::move(item));
    area->SkipToSpace(0);  // the empty space an area with items keeps at its end, as after every load
    page->Area.push_back(std::move(area));
    project.Page.push_back(std::move(page));
    return project.Page.back().get();
  }
  claPage* AddTemplatePage(qint64 id, const QString& name) {
    project.TemplatePage.push_back(
        std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project), id, 0, name));
    return project.TemplatePage.back().get();
  }
  claPageArea* AddTemplateArea(qint64 id, const QString& name) {
    project.TemplateArea.push_back(
        std::make_unique<claPageArea>(&project, std::make_unique<claDynamicVariables>(&project), id, name));
    return project.TemplateArea.back().get();
  }

  template <typename F>
  void ForEachStore(F&& f) {
    f(project.Dyn());
    auto area = [&](claPageArea& a) {
      f(a.Dyn());
      for (auto& space : a.Space)
        for (size_t i = 1; i < space->Item.size(); ++i) f(space->Item[i]->Dyn());
    };
    auto page = [&](claPage& p) {
      f(p.Dyn());
      for (size_t i = 1; i < p.Area.size(); ++i) area(*p.Area[i]);
    };
    for (size_t i = 1; i < project.Page.size(); ++i) page(*project.Page[i]);
    for (size_t i = 1; i < project.TemplatePage.size(); ++i) page(*project.TemplatePage[i]);
    for (size_t i = 1; i < project.TemplateArea.size(); ++i) area(*project.TemplateArea[i]);
  }
  QByteArray Masked() {
    std::vector<std::pair<claDynamicVariables*, claValue>> kept;
    ForEachStore([&](claDynamicVariables& d) {
      if (const claValue* date = d.Get(u"ModificationDate")) {
        kept.emplace_back(&d, *date);
        d.Assign(u"ModificationDate", claDate{0.0});
      }
    });
    const qint64 counter = project.Dyn().GetInt(u"IdCounter");
    project.Dyn().Assign(u"IdCounter", qint64(0));
    const QByteArray bytes = ProjectFileBytes(project);
    project.Dyn().Assign(u"IdCounter", counter);
    for (auto& [d, value] : kept) d->Assign(u"ModificationDate", value);
    return bytes;
  }
  claUndoManager& Journal() { return *project.UndoManager(); }
  claProjectPageCommands Commands() { return claProjectPageCommands(project, view); }

  // Runs `command`, then checks that it made exactly one step that one Undo and one Redo take back
  // and bring again, byte for byte.
  template <typename F>
  void ExpectOneUndoableStep(F&& command, const QString& stepName) {
    const QByteArray before = Masked();
    const qsizetype records = Journal().Records();
    const QStringList steps = Journal().StepNames();
    command();
    const QByteArray after = Masked();
    ASSERT_NE(after, before);
    EXPECT_EQ(Journal().StepNames().size(), steps.size() + 1);
    EXPECT_EQ(Journal().StepNames().last(), stepName);
    EXPECT_GT(Journal().Records(), records + 1);
    Journal().Undo();
    EXPECT_EQ(Masked(), before);
    Journal().Redo();
    EXPECT_EQ(Masked(), after);
  }

  qint64 Id(const claPage& page) const { return page.Dyn().GetInt(u"Id"); }
  // "name<parent's name" of each page in list order, from position `from` on.
  QStringList Shape(size_t from = 1) const {
    QStringList out;
    for (size_t i = from; i < project.Page.size(); ++i) {
      const claDynamicVariables& d = project.Page[i]->Dyn();
      const claPage* parent = project.GetPage(d.GetInt(u"Parent"));
      out << d.GetString(u"Name") + QLatin1Char('<') + (parent ? parent->Dyn().GetString(u"Name") : QString());
    }
    return out;
  }
  static QString T(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

  claProject project;
  FakePageCommandView view;
};
