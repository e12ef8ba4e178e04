#pragma once

#include "Multilingual.h"
#include "claHost.h"
#include "claProject.h"
#include "claPublishWindow.h"
#include "winDocument.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A document window on a new project, with the program's English texts and `Host` installed as
// the host for the test; the application object is the host again afterwards.
template <class Host>
class HostedWindowTest : public ::testing::Test {
 public:
  Host host;
  claHost* previous = nullptr;
  QTemporaryDir temp;
  std::unique_ptr<winDocument> window;
  claProject* project = nullptr;

 protected:
  void OpenWindow() {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    host.SetDataFolder(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER)));
    previous = &claHost::Current();
    claHost::Install(&host);
    ASSERT_TRUE(temp.isValid());
    window = std::make_unique<winDocument>();
    window->SetProject(std::make_unique<claProject>());
    project = window->Project();
  }
  void CloseWindow() {
    claPublishWindow::Factory() = nullptr;
    window.reset();
    claHost::Install(previous);  // the application object, for the tests that follow
  }
};
