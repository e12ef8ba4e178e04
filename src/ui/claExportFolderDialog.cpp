/*
 * Asks for an export's folder and steps in when the confirmed name is a folder that the caller's
 * check recognises. accept() chooses between that question and Qt's normal handling; Chosen() then
 * reads the result of whichever path ended the dialog.
 */
#include "claExportFolderDialog.h"

#include "Multilingual.h"
#include "claHost.h"

#include <QDir>
#include <QFileInfo>

claExportFolderDialog::claExportFolderDialog(QWidget* parent, const QString& start,
                                             std::function<bool(const QString&)> earlierExport)
    : QFileDialog(parent, QString(), start), mEarlierExport(std::move(earlierExport)) {
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  // The export asks its own question about a folder that holds files; the dialog's question about
  // replacing a file would come first and say something else.
  setOption(QFileDialog::DontConfirmOverwrite);
  setOption(QFileDialog::DontUseNativeDialog);
  const QFileInfo info(start);
  // A start of /work/Site that is not yet a folder opens /work with Site as the name; an existing
  // folder is left to the base constructor, which opens it.
  if (!info.fileName().isEmpty() && !info.isDir()) {
    setDirectory(info.absolutePath());
    selectFile(info.fileName());
  }
}

QString claExportFolderDialog::Chosen() const {
  if (!mFolder.isEmpty()) return mFolder;
  const QStringList files = selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

void claExportFolderDialog::accept() {
  const QStringList files = selectedFiles();
  const QString path = files.isEmpty() ? QString() : QDir::cleanPath(files.first());
  if (!path.isEmpty() && QFileInfo(path).isDir() && mEarlierExport && mEarlierExport(path)) {
    const QString name = QDir::toNativeSeparators(path);
    if (Host().Question(Multilingual::GetString(QStringLiteral("ProjectExportAgainInto"), name),
                        Multilingual::GetString(QStringLiteral("ProjectExportAgainIntoExplanation")),
                        Multilingual::GetString(QStringLiteral("ProjectExportAgainAction")),
                        Multilingual::GetString(QStringLiteral("ProjectExportAgainOpenFolder")))) {
      // Set before the dialog ends, since Chosen() prefers it to the selection.
      mFolder = path;
      // Goes past QFileDialog::accept(), which would enter an existing folder instead of ending
      // the dialog.
      QDialog::accept();
      return;
    }
  }
  QFileDialog::accept();
}
