#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class claApplication;
class claLabelLink;

// The about window: the logo, the program's name, the version notice of the language file with
// the long version in it, and a link to the maker's web site. A fixed-size modeless window, not
// in the Window menu; at most one is open, and Help > About only brings it to the front. Closing
// it destroys it, so the next one computes its texts anew.
class winAbout : public QWidget {
  Q_OBJECT
 public:
  // The open about window, or a new one, shown and in front.
  static winAbout* ShowShared(claApplication& app);
  static winAbout* Open() { return sOpen.data(); }

  QLabel* Canvas1 = nullptr;
  QLabel* staName = nullptr;
  QLabel* staCopyright = nullptr;
  claLabelLink* Label5 = nullptr;

  // File > Close: closes the window; handled.
  bool _FileClose_Action();

 protected:
  // Escape closes the window, as File > Close does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  explicit winAbout(claApplication& app);
  void SetVersion();

  claApplication& mApp;
  static QPointer<winAbout> sOpen;
};
