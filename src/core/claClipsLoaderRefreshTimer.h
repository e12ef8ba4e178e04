#pragma once

#include <QTimer>
#include <functional>

// The palettes' repaint while clip icons load: from its creation it fires every 3000 ms, so icons
// show up in batches as they come in; once the loader is done it fires once more, as soon as the
// main thread gets to it, and is then off until another load starts. Main thread.
class claClipsLoaderRefreshTimer : public QTimer {
  Q_OBJECT

 public:
  static constexpr int kInterval = 3000;
  explicit claClipsLoaderRefreshTimer(QObject* parent = nullptr, int intervalMs = kInterval);

  // The repeating period from the next load on (and at once while repeating).
  void SetPeriod(int ms);
  int Period() const { return mInterval; }
  // A load begins: repeating at the interval again (a repeating timer already going keeps its
  // phase).
  void LoaderStarted();
  // The loader offered every clip its icon: one last firing right away, then off.
  void LoaderFinished();

  // The repaint pass: the application repaints the tool palette of every document window. Unset,
  // a firing does nothing.
  std::function<void()> Refresh;

 private:
  void Event_Action();
  int mInterval;
};
