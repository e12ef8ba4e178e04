#include "claDesignHead.h"

#include "claBinaryStream.h"
#include "claException.h"
#include "claProjectFile.h"

#include <QFile>

claDesignHead claDesignHead::Read(QIODevice& device) {
  claDesignHead head;
  try {
    claBinaryStream stream(&device);
    // The banner is not compared: a file of the program's type that an older release wrote under
    // another banner still shows its preview.
    stream.ReadPString();
    head.version = stream.ReadInt32();
    if (head.version < 1 || head.version > claProjectFile::kFormatVersion) return head;
    const QByteArray preview = stream.ReadBytes(stream.ReadCount(1, u"bytes of the preview picture"));
    const QString information = QString::fromUtf8(stream.ReadPString());
    // The chooser reads every file of the designs folder unasked, on a worker thread.
    if (!preview.isEmpty()) head.preview = claProjectFile::DecodePreview(preview);
    head.information = information;
    head.valid = true;
  } catch (const claException&) {
    head = claDesignHead{};
  } catch (const std::bad_alloc&) {
    head = claDesignHead{};
  }
  return head;
}

claDesignHead claDesignHead::Read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return Read(file);
}
