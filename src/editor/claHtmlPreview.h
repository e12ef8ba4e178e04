#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class QLabel;
class QStackedLayout;
class QWebEngineView;

// The document window's preview pane: a web view showing local pages of a preview build.
//
// The web engine starts its own processes, so the view is made only when the pane is first shown;
// until then (and in a build without the web engine) the pane keeps the loaded file and its own
// history, and reports each load as the web view would. Pages the preview opens in a new window,
// and "mailto:" addresses, go to the system, never into the pane.
class claHtmlPreview : public QWidget {
  Q_OBJECT
 public:
  explicit claHtmlPreview(QWidget* parent = nullptr);
  ~claHtmlPreview() override;

  // Shows the local file `file`.
  void LoadPage(const QString& file);
  // The file shown last; empty before the first.
  const QString& LoadedFile() const { return mFile; }
  // The empty page that stands in while a preview is built.
  static QString EmptyPage();

  // The most pages the pane goes back through. The web engine keeps fewer of its own accord (its
  // session history holds 50 entries); the pane without a view keeps this many.
  static constexpr qsizetype kHistoryCapacity = 1000;

  bool CanGoBack() const;
  void GoBack();
  // Forgets the pages before the shown one.
  void ResetHistory();
  // The web view, once the pane has made it; null before and without the web engine.
  QWebEngineView* WebView() const { return mView; }
  // The same as a widget, which holds the focus while the user works in the page.
  QWidget* ViewWidget() const;

  // The Edit menu's Cut, Copy, Paste, Clear and Select All in the page `view` shows, whose focus is
  // in it; both web panes (this one and the web text editor) take them so. False for another
  // command, for no view, and without the web engine.
  static bool RunWebEditCommand(QWebEngineView* view, const QString& name);
  static const QStringList& WebEditCommands();

 Q_SIGNALS:
  void PageLoaded(const QString& file);
  // A page finished loading: the empty text for the empty page, its address for a local page.
  void SetPath(const QString& path);
  // The shown page's title; empty when it has none.
  void TitleChanged(const QString& title);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void MakeView();
  // Asks the view for `file` and remembers it until the view has shown it.
  void Request(const QString& file);
  void Loaded(const QUrl& url);
  bool PreviousIsEmptyPage() const;

  QString mFile;
  QStringList mHistory;  // without the view: the files loaded, the shown one last
  QLabel* mLabel = nullptr;
  QWebEngineView* mView = nullptr;
  // Never shown: it gives the window the native surface the view needs before the window shows.
  QWidget* mSurface = nullptr;
  QStackedLayout* mLayout = nullptr;
  class FolderGuard;
  FolderGuard* mGuard = nullptr;  // the view's profile's; keeps the pane inside the shown page's folder
  // The page last asked for while the view has not finished it, and whether it was asked again.
  QUrl mRequested;
  bool mRequestedAgain = false;
};
