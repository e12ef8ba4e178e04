#include "claPropertyEditFileVideoBackground.h"

#include "claBackground.h"
#include "claControlServices.h"
#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claMediaPictureCodec.h"

#include <QFileInfo>

claPropertyEditFileVideoBackground::claPropertyEditFileVideoBackground(claDynamicVariables* record,
                                                                       const QString& caption, const QString& key,
                                                                       claMedia* media, const QString& fileTypes,
                                                                       claBackground* background, claProject* project,
                                                                       const QString& hasFile)
    : claPropertyEditFile(record, caption, key, media, fileTypes, project, hasFile, false, false),
      mBackground(background) {}

void claPropertyEditFileVideoBackground::Action(const QString& file) {
  // Runs inside the undo step the file row opened for the video, so one undo takes back the
  // video and its poster together. A file without a readable frame keeps the poster it had.
  if (file.isEmpty() || !mBackground || !Dyn() || !Media()) return;
  const QImage still = claControlServices::Current().GetStillFromVideo(file);
  if (still.isNull()) return;
  const QByteArray bytes = claMediaPictureCodec::PictureToBin(still, QStringLiteral("jpg"));
  if (bytes.isEmpty()) return;
  Dyn()->SetValue(mBackground->KeyOf(u"BackgroundVideoHasPoster"), true);
  const QString fileName = QFileInfo(file).fileName();
  const QString baseName = fileName.section(QLatin1Char('.'), 0, 0);
  const QString name = Media()->GetCorrectedFilename(baseName, QStringLiteral("jpg"), bytes);
  const qint64 poster = Media()->InsertMedia(bytes, name, still, QString());
  Dyn()->SetValue(mBackground->KeyOf(u"BackgroundVideoPosterId"), poster);
}
