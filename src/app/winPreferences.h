#pragma once

#include "claWindowMenuWindow.h"

#include <QList>
#include <QPointer>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;
class claPreferences;

// The preferences window: edits the settings record directly, with no OK or Cancel; every
// change is in the record at once and reaches the file at quit. Holding Shift while it opens
// shows the advanced group (debug mode, old text editor, autosave, start counter, page repair).
// There is at most one; Shared() returns it. The controls stand at fixed positions in the central
// widget, which is the whole content area (the window has no menu, tool or status bar).
class winPreferences : public claWindowMenuWindow {
  Q_OBJECT
 public:
  // The window edits `preferences`, or the application's record when none is given.
  explicit winPreferences(claPreferences* preferences = nullptr, QWidget* parent = nullptr);
  ~winPreferences() override;

  // The open preferences window, or a new one.
  static winPreferences* Shared();
  // Shows the shared window and brings it to the front (the Preferences menu command).
  static void ShowShared();

  // The autosave timers of the open document windows, first opened first; the start-up binds it.
  static std::function<QList<QTimer*>()> DocumentAutosaveTimers;
  // The repair that removes the pages not connected to a document's page tree; the button is
  // disabled while none is provided (the start-up provides it).
  static std::function<void()> CleanPagesCommand;

  // Brings the program's autosave period (which windows opened later start with) and every open
  // document's autosave timer in line with Autosave and AutosaveSeconds. A timer that already
  // matches keeps running undisturbed.
  static void SetAutosave(const claPreferences& preferences);
  // The autosave period in milliseconds the settings ask for: 0 when autosave is off, else the
  // period in seconds within its range.
  static int AutosavePeriod(const claPreferences& preferences);

  QGroupBox* groAdvanced() const { return mGroAdvanced; }
  QLabel* Label12() const { return mLabel12; }
  QLabel* Label1() const { return mLabel1; }
  QPushButton* PushButton1() const { return mPushButton1; }
  QLabel* staApplicationStartCounter() const { return mStaApplicationStartCounter; }
  QCheckBox* cheDebugMode() const { return mCheDebugMode; }
  QCheckBox* cheUseOldTextEditor() const { return mCheUseOldTextEditor; }
  QCheckBox* cheAutosave() const { return mCheAutosave; }
  QLineEdit* txtAutosave() const { return mTxtAutosave; }
  QLabel* Label14() const { return mLabel14; }
  QCheckBox* chePropertiesClose() const { return mChePropertiesClose; }
  QCheckBox* cheSound() const { return mCheSound; }
  QLabel* staAlignmentGuidesMagneticHigh() const { return mStaAlignmentGuidesMagneticHigh; }
  QSlider* sliAlignmentGuidesMagnetic() const { return mSliAlignmentGuidesMagnetic; }
  QLabel* staAlignmentGuidesMagneticLow() const { return mStaAlignmentGuidesMagneticLow; }
  QLabel* staAlignemntGuidesMagnetic() const { return mStaAlignemntGuidesMagnetic; }
  QLabel* staSnapAlignmentGuidesIn() const { return mStaSnapAlignmentGuidesIn; }
  QCheckBox* cheSnapAlignmentGuidesIn() const { return mCheSnapAlignmentGuidesIn; }
  QCheckBox* cheShowAlignmentGuidesOfTemplates() const { return mCheShowAlignmentGuidesOfTemplates; }
  QCheckBox* cheSearchForUpdates() const { return mCheSearchForUpdates; }
  QLabel* Label13() const { return mLabel13; }
  QLineEdit* txtFtpPort() const { return mTxtFtpPort; }
  QLabel* Label15() const { return mLabel15; }
  QLineEdit* txtFtpConnections() const { return mTxtFtpConnections; }

  static constexpr int kWidth = 623;
  static constexpr int kHeight = 336;

 protected:
  // Title, layout by Shift, and the controls filled from the record; the base raises it once,
  // at the first show.
  void Event_Open() override;
  // The window's size is its own and is never remembered.
  bool Event_DontRememberSize() override { return true; }

 private:
  void Layout();
  void CreateControls();
  void AddMenuHandlers();

  void cheDebugMode_Action();
  void cheUseOldTextEditor_Action();
  void cheAutosave_Action();
  void txtAutosave_TextChange();
  void chePropertiesClose_Action();
  void cheSound_Action();
  void sliAlignmentGuidesMagnetic_ValueChanged();
  void cheSnapAlignmentGuidesIn_Action();
  void cheShowAlignmentGuidesOfTemplates_Action();
  void cheSearchForUpdates_Action();
  void txtFtpPort_TextChange();
  void txtFtpConnections_TextChange();
  // A field left with text that was not taken shows the value in force again.
  void RestoreNumberFields();

  claPreferences& mPrefs;

  QGroupBox* mGroAdvanced = nullptr;
  QLabel* mLabel12 = nullptr;
  QLabel* mLabel1 = nullptr;
  QPushButton* mPushButton1 = nullptr;
  QLabel* mStaApplicationStartCounter = nullptr;
  QCheckBox* mCheDebugMode = nullptr;
  QCheckBox* mCheUseOldTextEditor = nullptr;
  QCheckBox* mCheAutosave = nullptr;
  QLineEdit* mTxtAutosave = nullptr;
  QLabel* mLabel14 = nullptr;
  QCheckBox* mChePropertiesClose = nullptr;
  QCheckBox* mCheSound = nullptr;
  QLabel* mStaAlignmentGuidesMagneticHigh = nullptr;
  QSlider* mSliAlignmentGuidesMagnetic = nullptr;
  QLabel* mStaAlignmentGuidesMagneticLow = nullptr;
  QLabel* mStaAlignemntGuidesMagnetic = nullptr;
  QLabel* mStaSnapAlignmentGuidesIn = nullptr;
  QCheckBox* mCheSnapAlignmentGuidesIn = nullptr;
  QCheckBox* mCheShowAlignmentGuidesOfTemplates = nullptr;
  QCheckBox* mCheSearchForUpdates = nullptr;
  QLabel* mLabel13 = nullptr;
  QLineEdit* mTxtFtpPort = nullptr;
  QLabel* mLabel15 = nullptr;
  QLineEdit* mTxtFtpConnections = nullptr;

  static QPointer<winPreferences> sShared;
};
