#pragma once

#include <QObject>

class QFileDialog;

// Qt's own file dialog (this desktop offers none of its own) sizes its list's columns before the
// rows come, from the model's thread: a file's size and kind came out cut ("51,…KiB", "unb…nnt" in
// German). Once installed on the application, every file dialog fits its detail columns to their
// texts whenever a folder's rows have come, and grows, up to the screen, so that the name column
// keeps its room. Main thread only.
class claFileDialogColumns : public QObject {
 public:
  explicit claFileDialogColumns(QObject* parent = nullptr);
  // Installs one filter on the application for the rest of the run.
  static void Install();
  // Fits the dialog's detail columns to their texts now.
  static void Fit(QFileDialog& dialog);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
