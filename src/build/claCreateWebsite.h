#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

// The context of one site build run: where the output goes and what the run has written and named
// so far. A new run gets a new context, so names and numbering start afresh.
//
// This holds only what the media export needs; the site build grows it.
class claCreateWebsite {
 public:
  claCreateWebsite(const QString& outputFolder, const QString& mediaFolderName = QStringLiteral("media"));

  const QString& OutputFolder() const { return mOutputFolder; }
  // The output's media folder, made on first use. Empty (with an error recorded) when it cannot be made.
  QString GetMediaFolder();

  // Numbering of derived pictures per output name (stem and extension, letter case ignored):
  // MD5 of the picture -> number, and the next number to hand out.
  struct PictureNumbers {
    QHash<QByteArray, int> numbers;
    int next = 1;
  };
  QHash<QString, PictureNumbers> UniquePictureName;

  // Absolute paths of the media files this run has written.
  QSet<QString> WrittenFiles;

  // The run's error path: a build that recorded an error has failed.
  void ReportError(const QString& text);
  QStringList Errors() const;

 private:
  QString mOutputFolder;
  QString mMediaFolderName;
  QString mMediaFolder;
  mutable QMutex mErrorsMutex;
  QStringList mErrors;
};
