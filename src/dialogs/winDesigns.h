#pragma once

#include <QString>
#include <memory>

#include "claDialogWindow.h"

class QCheckBox;
class QProgressBar;
class QPushButton;
class QScrollBar;
class claDesigns;
class claDesignsLoadThread;
class claDialogButton;

// The design chooser a new untitled document window shows: the five built-in layouts and the
// designs of the designs folder, with the mobile-website box for the built-in layouts. It builds
// nothing: its caller reads the choice after the modal show and closes it.
//
// The previews come from a claDesignsLoadThread; its results reach the grid here, on the main
// thread. A new listing stops and joins the running loader before the lists are cut back, and
// closing or destroying the dialog does the same, so no loader outlives the lists or writes into
// a listing that is not its own.
class winDesigns : public claDialogWindow {
  Q_OBJECT
 public:
  // `designsFolder`: where the user's designs lie; `designMobile`: the remembered state of the
  // mobile box for the built-in layouts.
  winDesigns(const QString& designsFolder, bool designMobile, QWidget* parent = nullptr);
  ~winDesigns() override;

  // When true, a cancelled chooser leaves its document window open (a file opened meanwhile
  // takes the window over).
  bool DontCloseParent = false;
  // The page with more designs; empty takes the localised address.
  QString MoreDesignsLink;

  claDesigns* canDesigns;
  QScrollBar* scrDesigns;
  QPushButton* PushButton1;
  QCheckBox* cheMobile;
  QProgressBar* proLoad;
  claDialogButton* pusCancel;
  claDialogButton* pusOK;

  // The remembered state of the mobile box; changes only while a built-in layout is selected.
  bool DesignMobile() const { return mDesignMobile; }
  // Lists the designs folder anew and starts a loader for it.
  void RefreshDesigns();
  // The latest listing's previews are all read.
  bool LoadFinished() const { return mLoadFinished; }
  bool LoaderRunning() const;

 Q_SIGNALS:
  void DesignMobileChanged(bool value);

 protected:
  void Event_Open() override;
  void Event_Close() override;
  void Event_ChangeButtonCaption() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void StopLoader();
  void DesignsChanged();
  void MobileToggled(bool value);
  void Loaded(quint64 generation, int index, bool valid, const QString& information, const QImage& preview);
  void Finished(quint64 generation);

  QString mDesignsFolder;
  bool mDesignMobile;
  bool mLoadFinished = false;
  quint64 mGeneration = 0;
  std::unique_ptr<claDesignsLoadThread> mOpenThread;
};
