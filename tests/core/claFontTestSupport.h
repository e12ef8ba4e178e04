#pragma once

#include "Multilingual.h"
#include "claEmbeddedFontsDialog.h"
#include "claFontDialog.h"
#include "claFontList.h"
#include "claFontTemplatesDialog.h"
#include "claFontUi.h"

#include <functional>
#include <gtest/gtest.h>

// Answers the font dialogs like a user: each script works on the dialog model and says how the
// dialog ended.
class claScriptedFontUi : public claFontUi {
 public:
  std::function<bool(claFontDialog&)> FontScript = [](claFontDialog&) { return true; };
  std::function<void(claFontTemplatesDialog&)> TemplatesScript = [](claFontTemplatesDialog&) {};
  std::function<bool(claEmbeddedFontsDialog&)> EmbeddedFontsScript = [](claEmbeddedFontsDialog&) { return true; };
  int FontDialogRuns = 0;
  int ClearBufferCalls = 0;

  bool RunFontDialog(claFontDialog& dialog) override {
    ++FontDialogRuns;
    return FontScript(dialog);
  }
  void RunFontTemplatesDialog(claFontTemplatesDialog& dialog) override { TemplatesScript(dialog); }
  bool RunEmbeddedFontsDialog(claEmbeddedFontsDialog& dialog) override { return EmbeddedFontsScript(dialog); }
  void ClearEditorBuffer(claProject&) override { ++ClearBufferCalls; }
};

// English texts, a fixed font catalogue (so CSS does not depend on the machine's fonts) and a
// scripted user interface for every test of the fixture.
class FontFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    auto list = std::make_shared<claFontList>();
    list->Add(QStringLiteral("Helvetica"), QStringLiteral("Helvetica"), QStringLiteral("Helvetica"));
    list->Add(QStringLiteral("Arial"), QStringLiteral("Arial"), QStringLiteral("Arial"));
    list->Add(QStringLiteral("Arial Black"), QStringLiteral("Arial-BlackMT"), QStringLiteral("Arial"));
    list->Add(QStringLiteral("Avenir Next Light"), QStringLiteral("AvenirNext-Light"), QStringLiteral("Avenir Next"));
    claFontList::SetCurrent(list);
    claFontList::ClearActivatedFonts();
    auto ui = std::make_unique<claScriptedFontUi>();
    Ui = ui.get();
    mPreviousUi = claFontUi::Install(std::move(ui));
  }
  void TearDown() override {
    claFontUi::Install(std::move(mPreviousUi));
    claFontList::SetCurrent(nullptr);
    claFontList::ClearActivatedFonts();
  }

  claScriptedFontUi* Ui = nullptr;

 private:
  std::shared_ptr<claFontUi> mPreviousUi;
};
