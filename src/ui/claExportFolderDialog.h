#pragma once

#include <QFileDialog>
#include <QString>
#include <functional>

// The save dialog of a website's export. A folder name typed (or chosen) and confirmed opens the
// folder, as in any save dialog, unless the folder holds an earlier export of the site
// (`earlierExport` says so): then the user is asked whether to export again into it, and Export
// Into It ends the dialog with that folder. Any other name is taken as it stands (the export asks
// its own questions about what is there). Qt's own dialog, so that the confirmation reaches it.
class claExportFolderDialog : public QFileDialog {
  Q_OBJECT
 public:
  claExportFolderDialog(QWidget* parent, const QString& start, std::function<bool(const QString& folder)> earlierExport);
  // The chosen path once the dialog was accepted.
  QString Chosen() const;

 protected:
  void accept() override;

 private:
  std::function<bool(const QString&)> mEarlierExport;
  QString mFolder;  // an earlier export's folder the user chose to export into again
};
