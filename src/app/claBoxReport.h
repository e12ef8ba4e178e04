#pragma once

// With SOLVANTO_BOX_LOG naming a file, the program appends a line to it for every box it shows and
// closes (claModalBox.h): a test driving the program from outside learns of a box it did not
// foresee, with its title and texts, the moment it shows.
// The X tools see a dialog window and its title; what it says only the program can tell.
//
// Each line is one JSON object: {"pid", "window" (the X window, as the layout reports give it),
// "open", and while open "kind" (its class), "title", "texts"}. Lines of several programs may
// share a file; each is written in one append. Lives on the main thread, as the widgets it watches.
#include <QObject>
#include <QSet>
#include <QString>

class claBoxReport : public QObject {
 public:
  // Reports into `file`; installs itself on the application (a child of it).
  claBoxReport(QObject* application, QString file);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Write(const QByteArray& line) const;
  void Closed(quint64 window);

  QString mFile;
  QSet<quint64> mOpen;
};
