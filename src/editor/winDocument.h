#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

#include "claQuitEdit.h"

class QStackedWidget;
class claAutosaveQuit;
class claCodeTextArea;
class claHtmlPreview;
class claEditor;
class claPerformThread;
class claProject;

// The window of one open project. It owns the project while it is open; the background jobs
// (load, builds), the autosave manager and the close guard of the application meet here.
//
// The window is still small: it carries what the jobs, autosave and quit coordination need.
// The page canvas, project list, panels and menus of a full document window attach to it.
class winDocument : public QMainWindow {
  Q_OBJECT
 public:
  explicit winDocument(QWidget* parent = nullptr);
  ~winDocument() override;

  claProject* Project() const { return mProject.get(); }
  void SetProject(std::unique_ptr<claProject> project);

  // The document's file; empty while the document has never been saved.
  QString File;
  // The name offered at the first save, and the title while File is empty.
  QString SuggestionName;
  // Key of the window's autosave entry and copy files.
  qint64 AutosaveId = 0;
  // The document changed since the last autosave period.
  bool AutosaveContentChanged = false;
  // A quit is pending until a write of this window ends.
  bool QuitAfterSave = false;
  // Keeps the latest quit request alive while it waits for the main thread.
  std::shared_ptr<claAutosaveQuit> AutosaveQuit;
  // The job of the file open, started by timOpen; kept after it has run. The job also keeps itself
  // alive while it runs.
  std::shared_ptr<claPerformThread> PerformThread;

  claEditor* canEditor = nullptr;
  QTimer timOpen;       // one-shot
  QTimer timAutosave;   // off when the window is created

  // --- The views the build jobs show their results in, and what they keep between builds.
  // The main pages: 0 design, 1 code view, 2 preview, 3 web-based editor.
  QStackedWidget* pagMain = nullptr;
  claCodeTextArea* txtCode = nullptr;
  claHtmlPreview* htmPreview = nullptr;
  QTimer timScrollCode;  // one-shot, 10 ms: the code view's scroll position once its text is laid out
  // The temporary folder of the window's last preview or code build; the next such build deletes it.
  QString PreviewFolder;
  // Set while the web text editor writes an in-place edit back into its item.
  claQuitEdit QuitEdit;

  // The platform window's changed state.
  bool ContentsChanged() const { return isWindowModified(); }
  void SetContentsChanged(bool changed);

  // Marks the document changed: the window's changed state, and the autosave period's flag.
  void SetSaveChanged();
  // The title: the display name of File, or SuggestionName while File is empty.
  void SetTitle();

  // The end of a publish: tells the user through the system's notifications, when it has them,
  // that the site is online (`update`: that it was updated); the action opens the showcase page.
  void ShowWebsitePublishedMessage(bool update, const QString& address);

 protected:
  // Refuses to close while a job works on this window's project.
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateBuildViews();  // winDocument_Build.cpp

  std::unique_ptr<claProject> mProject;
};
