#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

// Opens a folder in the desktop's file manager through the desktop's opener (xdg-open), and tells
// when nothing could open it: the opener missing, or ending in an error because the desktop has no
// program for folders. Starting a program is no proof that the folder showed, so the answer waits
// for the opener's end. Main thread; `ended` is called once from the event loop, with the user's
// reason when nothing could open the folder and empty when it opened, and not at all once
// `context` is gone.
class claFolderOpener {
 public:
  explicit claFolderOpener(QString program = QStringLiteral("xdg-open"), QStringList arguments = {});

  void Open(const QString& folder, QObject* context, std::function<void(const QString& failure)> ended) const;

 private:
  QString mProgram;
  QStringList mArguments;  // placed before the folder
};
