/*
 * Serializes a project into a binary stream as a resumable state machine: each call of WriteNext
 * writes one piece, and mPhase, mNext and mEnd carry the position to the next call. Each list's
 * count goes out when the phase before it ends, together with the end position the following calls
 * run to. Media entries come last and may span several calls, with mMediaAt as the offset inside
 * the current one. A cancelled save jumps straight to the final phase.
 */
#include "claProjectWriter.h"

#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFontTemplates.h"
#include "claMedia.h"
#include "claOutOfMemory.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claProjectFile.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <limits>

namespace {
// Cuts the version to its first two parts: "5.2.1" gives "5.2", and a text without a dot is kept
// whole.
QByteArray RunningShortVersion() {
  const QList<QByteArray> parts = QByteArray(SOLVANTO_VERSION_TEXT).split('.');
  return parts.size() >= 2 ? parts[0] + '.' + parts[1] : QByteArray(SOLVANTO_VERSION_TEXT);
}

QByteArray EncodePng(const QImage& picture) {
  // No picture gives empty bytes, so the file holds a length of 0 and nothing after it.
  if (picture.isNull()) return QByteArray();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  claOutOfMemory::MakeHandler(writer);
  if (!claOutOfMemory::Into([&] { return writer.write(picture); }))
    throw claIOException(QStringLiteral("The preview picture could not be encoded: %1").arg(writer.errorString()));
  return bytes;
}

qint32 CountOf(size_t listSize, const char* what) {
  // Slot 0 of the project's lists holds no element, so a size of 4 counts 3, and sizes 0 and 1
  // both count 0.
  const size_t n = listSize > 0 ? listSize - 1 : 0;
  if (n > static_cast<size_t>(std::numeric_limits<qint32>::max()))
    throw claFormatException(QStringLiteral("Too many %1 for a project file.").arg(QString::fromLatin1(what)));
  return static_cast<qint32>(n);
}
}  // namespace

claProjectWriter::claProjectWriter(claProject& project, claBinaryStream& stream, bool design, bool header)
    : mProject(project), mStream(stream), mDesign(design), mHeader(header) {}

// Moves to Done on a cancel, so later calls write nothing more. Done() is then true as well; only
// the false result of the stopping call tells the two ends apart.
bool claProjectWriter::Stopped() {
  if (!mProject.CancelSave.load()) return false;
  mPhase = Phase::Done;
  return true;
}

bool claProjectWriter::WriteNext() {
  switch (mPhase) {
    case Phase::Head: {
      if (mHeader) {
        mStream.WritePString(claProjectFile::HeaderText());
        mStream.WriteInt32(claProjectFile::kFormatVersion);
      }
      const QByteArray preview = EncodePng(mProject.PreviewPicture);
      mStream.WriteInt32(static_cast<qint32>(preview.size()));
      mStream.WriteBytes(preview);
      mStream.WritePString(mProject.Information);
      // This changes the live project's record, not just the file, and must precede Save for the
      // file to carry it. The site build compares this value with the running version.
      mProject.Dyn().Assign(u"SolvantoVersion", RunningShortVersion());
      mProject.Dyn().Save(mStream, mDesign);
      mStream.WriteInt32(CountOf(mProject.Page.size(), "pages"));
      mPhase = Phase::Pages;
      mNext = 1;
      mEnd = mProject.Page.size();
      break;
    }
    case Phase::Pages:
    case Phase::TemplatePages:
      if (mNext < mEnd) {
        auto& list = mPhase == Phase::Pages ? mProject.Page : mProject.TemplatePage;
        // A list that changed size between pieces would make the count written before it wrong.
        if (list.size() != mEnd) throw claException(QStringLiteral("The project changed while it was written."));
        list[mNext++]->Save(mStream, mDesign);
        if (Stopped()) return false;
        break;
      }
      // Reached once the list is used up, or at once if it is empty; writing the next count is a
      // piece of its own.
      if (mPhase == Phase::Pages) {
        mStream.WriteInt32(CountOf(mProject.TemplatePage.size(), "page templates"));
        mPhase = Phase::TemplatePages;
        mEnd = mProject.TemplatePage.size();
      } else {
        mStream.WriteInt32(CountOf(mProject.TemplateArea.size(), "area templates"));
        mPhase = Phase::TemplateAreas;
        mEnd = mProject.TemplateArea.size();
      }
      mNext = 1;
      break;
    case Phase::TemplateAreas:
      if (mNext < mEnd) {
        if (mProject.TemplateArea.size() != mEnd)
          throw claException(QStringLiteral("The project changed while it was written."));
        mProject.TemplateArea[mNext++]->Save(mStream, mDesign);
        if (Stopped()) return false;
        break;
      }
      mPhase = Phase::Styles;
      break;
    case Phase::Styles:
      mProject.FontTemplates().Save(mStream);
      mMediaKeys = mProject.Media().Keys();
      mStream.WriteInt32(static_cast<qint32>(mMediaKeys.size()));
      // The key list starts at 0, unlike the project's lists.
      mNext = 0;
      // Media reads a key before checking the end, so an empty library must skip it.
      mPhase = mMediaKeys.isEmpty() ? Phase::Done : Phase::Media;
      break;
    case Phase::Media: {
      if (mMediaAt < 0) {
        const qint64 key = mMediaKeys.at(qsizetype(mNext));
        const claDynamicVariables* meta = mProject.Media().MetaData(key);
        // An entry gone since the count was written: never a list shorter than its count.
        if (!meta) throw claKeyNotFoundException(QString::number(key));
        meta->Save(mStream, false);
        mMediaBytes = mProject.Media().GetMedia(key);  // shared, not copied
        mMediaAt = 0;
      }
      // A large entry (a video) goes in several pieces: copying it whole would be one long piece.
      const qint64 n = std::min(kMediaPiece, qint64(mMediaBytes.size()) - mMediaAt);
      // A 10 MiB entry goes out as 4, 4 and 2 MiB; an empty one finishes in a single piece with n
      // = 0.
      mStream.WriteShared(mMediaBytes, mMediaAt, n);
      mMediaAt += n;
      if (mMediaAt < mMediaBytes.size()) break;
      mMediaBytes = QByteArray();
      mMediaAt = -1;
      ++mNext;
      // Asked only between entries, so a cancel waits until the current entry is complete.
      if (Stopped()) return false;
      if (mNext >= size_t(mMediaKeys.size())) mPhase = Phase::Done;
      break;
    }
    case Phase::Done:
      return false;
  }
  ++mPieces;
  return true;
}
