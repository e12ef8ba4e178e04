#pragma once

#include "claWindowMenuWindow.h"

#include <QPointer>
#include <array>

class QLabel;
class QPushButton;
class claApplication;
class claStartWindowButton;

// The start window: a tile for a new project and one for the tutorial, up to four tiles of the
// most recent projects (files that are gone are passed over), and a button for the Open dialog.
// It holds no project. On this desktop it also carries the program's menu bar while no document
// window is open, so it goes when a document window opens (the closer of claWindowMenuWindow), not
// for a tool window such as the preferences, which would leave the program without a menu.
//
// At most one is open; every opening builds a new one, so its tiles show the recent list and the
// disk as they are at that moment. Main thread only.
class winStart : public claWindowMenuWindow {
  Q_OBJECT
 public:
  explicit winStart(claApplication& app, QWidget* parent = nullptr);
  ~winStart() override;

  // The open start window, or nullptr.
  static winStart* Open();
  // True from the window's opening to its closing.
  static bool StartWindowOpen();

  // Fills the recent tiles from `urls` ("file:" addresses, most recent first): at most four files
  // that exist, in order; the tiles left over are disabled and empty.
  void FillRecents(const QStringList& urls);

  claStartWindowButton* canNew = nullptr;
  claStartWindowButton* canTutorial = nullptr;
  std::array<claStartWindowButton*, 4> canRecents{};
  QPushButton* PushButton2 = nullptr;
  QLabel* canLogo = nullptr;
  QLabel* labWelcome = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;

  static constexpr int kWidth = 803;
  static constexpr int kHeight = 542;
  // The window's top on a main screen `screenHeight` high: half of what the window leaves free,
  // toward zero.
  static int TopOnScreen(int screenHeight, int windowHeight);

 protected:
  void Event_Open() override;
  void Event_Close() override;
  bool Event_DontRememberSize() override { return true; }

 private:
  // A recent tile was clicked: its file opens when it is still there; a file that is gone leaves
  // the recent list and nothing else happens.
  void canRecents_Action(int index);

  claApplication& mApp;
  static QPointer<winStart> sOpen;
};
