// Importing files into the library: size limits, the import dialog, the large media warning.
#include "claMedia.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claMediaDialogs.h"
#include "claMediaImportDialog.h"
#include "claMediaImportOptions.h"
#include "claMediaPictureCodec.h"
#include "claProject.h"
#include "claUserInterface.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {
// The file type the platform assigns by extension, as far as the import tells kinds apart.
enum class Kind { Other, Jpg, Png, Gif, Svg, Mp3, Wav, Ogg, VideoMp4, VideoQuicktime, VideoMpeg, Pdf, Font };

// The ending is compared in lower case, so "Photo.JPG" is Jpg; a name without a dot or with an
// unlisted ending is Other. The table is built once, on the first call that gets this far.
Kind KindOf(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return Kind::Other;
  static const QHash<QString, Kind> kinds = [] {
    QHash<QString, Kind> k;
    auto add = [&k](Kind kind, std::initializer_list<const char*> extensions) {
      for (const char* e : extensions) k.insert(QString::fromLatin1(e), kind);
    };
    add(Kind::Jpg, {"jpg", "jpeg"});
    add(Kind::Png, {"png"});
    add(Kind::Gif, {"gif"});
    add(Kind::Svg, {"svg"});
    add(Kind::Mp3, {"mp3", "swa"});
    add(Kind::Wav, {"wav", "bwf"});
    add(Kind::Ogg, {"ogg"});
    add(Kind::VideoMp4, {"mp4"});
    add(Kind::VideoQuicktime, {"moov", "mov", "qt", "mqv"});
    add(Kind::VideoMpeg, {"mpe", "mpeg", "mpg", "m1s", "m1v", "m1a", "m75", "m15", "mp2", "mpm", "mpv", "mpa"});
    add(Kind::Pdf, {"pdf"});
    add(Kind::Font, {"ttf", "otf", "ttc", "ps", "bmap", "dfont", "eot", "woff", "woff2"});
    return k;
  }();
  return kinds.value(fileName.mid(dot + 1).toLower(), Kind::Other);
}

// Reads the whole file into one buffer of its size: the bytes are held once, never twice.
QByteArray ReadWholeFile(const QString& path, qint64 size) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw claIOException(QStringLiteral("The file \"%1\" cannot be opened: %2").arg(path, file.errorString()));
  QByteArray bytes;
  bytes.resize(size);
  qint64 got = 0;
  // One read may return less than was asked for, so the loop goes on from `got`. Each request is
  // at most 4 MiB: a 10 MiB file takes at least three.
  while (got < size) {
    const qint64 n = file.read(bytes.data() + got, std::min<qint64>(size - got, 4 << 20));
    if (n < 0) throw claIOException(QStringLiteral("The file \"%1\" cannot be read: %2").arg(path, file.errorString()));
    // The file may have become shorter since its size was taken; the truncation below then cuts
    // off the part of the buffer that was never filled.
    if (n == 0) break;
    got += n;
  }
  if (got < size) bytes.truncate(got);
  return bytes;
}

// Seconds since the epoch; dividing by 1000.0 keeps the milliseconds as a fraction, so 1500 ms
// becomes 1.5.
claDate Now() { return claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0}; }
}  // namespace

// Limits in bytes, chosen by the file's ending alone. Fonts and unknown kinds share the default.
qint64 claMedia::LargeDataLimit(const QString& fileName) {
  switch (KindOf(fileName)) {
    case Kind::Jpg:
    case Kind::Svg:
    case Kind::Png:
    case Kind::Gif: return 307200;
    case Kind::Mp3:
    case Kind::Ogg:
    case Kind::Wav: return 1048576;
    case Kind::VideoMp4:
    case Kind::VideoMpeg:
    case Kind::VideoQuicktime: return 2097152;
    case Kind::Pdf: return 204800;
    default: return 512000;
  }
}

// True means the user chose not to go on. A picture of exactly 307200 bytes passes without a
// question; one byte more asks.
bool claMedia::ShowLargeDataWarning(const QString& filePath, qint64 length) {
  if (length <= LargeDataLimit(QFileInfo(filePath).fileName()) || mLargeDataWarningShown) return false;
  // Set whatever the answer will be, so the question comes at most once until AddMediaDone clears
  // the flag.
  mLargeDataWarningShown = true;
  QSize screen;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) screen = primary->size();
  const bool go = Host().Question(
      Multilingual::GetString(QStringLiteral("MediaImportLargeDataWarning")),
      Multilingual::GetString(QStringLiteral("MediaImportLargeDataWarningExplanation"),
                              QString::number(screen.width()), QString::number(screen.height())),
      Multilingual::GetString(QStringLiteral("ButtonContinue")), Multilingual::GetString(QStringLiteral("ButtonCancel")));
  return !go;
}

void claMedia::CloseImportDialog() {
  if (!mImportDialog) return;
  // The options are read from the dialog's controls, so they must be stored before the reset
  // destroys it.
  mImportDialog->StoreOptions();
  mImportDialog.reset();
  claMediaDialogs::Instance().CloseImport();
}

claMedia::ReadFile claMedia::ReadForImport(const QString& filePath) {
  ReadFile file;
  file.filePath = filePath;
  const QFileInfo info(filePath);
  // A missing file is no error yet: the result carries just the path, and AddMediaRead throws when
  // it gets it.
  if (!info.exists()) return file;
  // Tested before reading, so an oversized file never takes up memory.
  if (info.size() > kMaxImportBytes) {
    file.tooLarge = true;
    return file;
  }
  file.bytes = ReadWholeFile(filePath, info.size());
  const Kind kind = KindOf(info.fileName());
  if (kind == Kind::Jpg || kind == Kind::Png || kind == Kind::Gif || kind == Kind::Svg)
    file.picture = claMediaPictureCodec::BinToPicture(file.bytes, 0, 0, true, &file.naturalWidth, &file.naturalHeight);
  return file;
}

qint64 claMedia::AddMedia(const QString& filePath, bool multipleFiles, bool nonRetina, bool decodePictures) {
  // Only the path is handed on here; AddMediaRead then reads the bytes itself and leaves the
  // picture null.
  if (!decodePictures) return AddMediaRead(ReadFile{filePath}, multipleFiles, nonRetina, false);
  return AddMedia(ReadForImport(filePath), multipleFiles, nonRetina);
}

qint64 claMedia::AddMedia(const ReadFile& file, bool multipleFiles, bool nonRetina) {
  return AddMediaRead(file, multipleFiles, nonRetina, true);
}

// Returns the key of the new or reused entry, 0 when this file is skipped (too large or
// cancelled), and -1 for a picture that did not decode, the Stop button or a declined size
// warning. A missing file throws instead.
qint64 claMedia::AddMediaRead(const ReadFile& read, bool multipleFiles, bool nonRetina, bool decodePictures) {
  // Unlike a save, an import removes nothing: files imported but not yet placed must stay.
  const QString& filePath = read.filePath;
  const QFileInfo info(filePath);
  const QString fileName = info.fileName();
  if (!info.exists())
    throw claIOException(QStringLiteral("The file \"%1\" does not exist.").arg(filePath));
  // The second test covers the path-only call, where tooLarge was never set.
  if (read.tooLarge || info.size() > kMaxImportBytes) {
    Host().Error(Multilingual::GetString(QStringLiteral("MediaImportImportFileToBigError"), fileName,
                                        QStringLiteral("300")));
    return 0;
  }

  QString baseName = fileName;
  QString extension;
  if (const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.')); dot >= 0) {
    baseName = fileName.left(dot);
    extension = fileName.mid(dot + 1);
  }
  const Kind kind = KindOf(fileName);
  QString pictureFormat;
  if (kind == Kind::Jpg) pictureFormat = QStringLiteral("jpg");
  if (kind == Kind::Png) pictureFormat = QStringLiteral("png");
  // "photo.jpeg" continues with the extension "jpg", the same text that later selects the encoder.
  if (!pictureFormat.isEmpty()) extension = pictureFormat;

  // Read already, or read here when the caller did not.
  QByteArray bytes = read.bytes.isNull() && !decodePictures ? ReadWholeFile(filePath, info.size()) : read.bytes;

  QImage picture;
  int naturalWidth = 0, naturalHeight = 0;
  if (decodePictures && (!pictureFormat.isEmpty() || kind == Kind::Gif || kind == Kind::Svg)) {
    picture = read.picture;
    naturalWidth = read.naturalWidth;
    naturalHeight = read.naturalHeight;
    if (picture.isNull()) {
      Host().Error(Multilingual::GetString(QStringLiteral("MediaImportImportError")));
      return -1;
    }
  }
  // Needs a decoded picture, so it stays false when decoding was turned off. SVG is left out
  // because it was already rasterised at double its declared size.
  const bool retina = !nonRetina && mProject && mProject->IsRetina() && !picture.isNull() && kind != Kind::Svg;
  const double scale = retina ? 2.0 : 1.0;

  const bool forAllChoosen = mForAllChoosen;
  // Once the user has chosen to apply the answers to all files, this block is skipped and the
  // hidden dialog's options and comment serve the following files.
  if (!forAllChoosen) {
    if (!mImportDialog) mImportDialog = std::make_unique<claMediaImportDialog>(this);
    claMediaImportDialog& d = *mImportDialog;
    d.RetinaWarningVisible = retina;
    d.Retina = retina || kind == Kind::Svg;
    d.Media = this;
    d.DefaultData = bytes;
    d.Data = bytes;
    d.Image = picture;
    d.FileType = pictureFormat;
    if (!pictureFormat.isEmpty()) {
      const claMediaImportOptions& o = claMediaImportOptions::Current();
      d.ResizeEnabled = d.RotateEnabled = d.FlipEnabled = true;
      d.Resize = o.ImportMediaReduce;
      d.Rotate = o.ImportMediaRotate;
      d.RotateValue = int(std::clamp<qint64>(o.ImportMediaRotateValue, 0, 2));
      d.FlipHorizontal = o.ImportMediaFlipHorizontal;
      d.FlipVertical = o.ImportMediaFlipVertical;
      // Stored sizes are display pixels: 500 shows as 1000 when scale is 2. StoreOptions divides
      // by the same scale, set below as ReduceSizeScal.
      if (o.ImportMediaReduceWidth > 0) d.ResizeWidth = QString::number(std::llround(o.ImportMediaReduceWidth * scale));
      if (o.ImportMediaReduceHeight > 0)
        d.ResizeHeight = QString::number(std::llround(o.ImportMediaReduceHeight * scale));
    }
    d.ReduceSizeScal = scale;
    // CalculateData does nothing until this is set.
    d.OpenDone = true;
    // With an empty name CalculateData only computes Data, without a beep; the name is then chosen
    // against the final bytes.
    d.Name.clear();
    d.CalculateData();
    d.Name = GetCorrectedFilename(baseName, extension, d.Data);
    d.DefaultName = fileName;
    d.NameWarningVisible = fileName.compare(d.Name, Qt::CaseInsensitive) != 0;
    // CheckMediaName falls back to this name and takes the required extension from it, so it has
    // to be set before the dialog runs.
    d.StoredMediaName = d.Name;
    {
      const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
      d.Comment = dot < 0 ? fileName : fileName.left(dot);
    }
    d.MultipleFiles = multipleFiles;
    d.Pressed = claMediaDialogs::Instance().RunImport(d);
    if (d.Pressed != claMediaImportDialog::Button::OK) {
      // Taken before closing, because CloseImportDialog destroys the object `d` refers to.
      const qint64 result = d.Pressed == claMediaImportDialog::Button::Stop ? -1 : 0;
      CloseImportDialog();
      return result;
    }
  }
  // In a run for all files the pointer still holds the dialog of the earlier file, since it was
  // kept at the end of that import.
  claMediaImportDialog& d = *mImportDialog;

  if (!pictureFormat.isEmpty() && !picture.isNull() && d.ChangesPicture()) {
    // A run for all files has emptied Image after the previous file, and TransformedImage works
    // from it.
    d.Image = picture;
    picture = d.TransformedImage();
    bytes = claMediaPictureCodec::PictureToBin(picture, pictureFormat);
  }

  // Measures the bytes after any resizing, so a photo of 2000000 bytes reduced to 200000 raises no
  // question.
  if (ShowLargeDataWarning(filePath, bytes.size())) {
    if (!forAllChoosen) CloseImportDialog();
    return -1;
  }

  const QString name = forAllChoosen ? GetCorrectedFilename(baseName, extension, bytes) : d.Name;
  auto meta = std::make_unique<claDynamicVariables>(mProject);
  meta->Assign(u"Name", name);
  meta->Assign(u"Comment", d.Comment);
  meta->Assign(u"CreationDate", Now());
  // The length has to be taken here, before the bytes are moved into the entry.
  meta->Assign(u"Length", qint64(bytes.size()));

  qint64 result = 0;
  // An empty library can hold no duplicate, so the hash is computed only when there are entries to
  // compare. A result still 0 afterwards means a new entry is needed.
  if (Count() > 0) {
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    result = FindByDigest(digest);
  }
  if (result == 0) {
    result = GetKey();
    meta->Assign(u"Key", result);
    StoreEntry(result, std::move(bytes), std::move(meta), picture);
    // Only SVG drawings bring a natural size; for other pictures the codec leaves both values at 0
    // and nothing is recorded.
    if (naturalWidth >= 1 && naturalHeight >= 1) {
      mOrgWidth.insert(result, naturalWidth);
      mOrgHeight.insert(result, naturalHeight);
    }
  }
  // Identical bytes already held: the entry is reused as it is. Its name, comment and per-item
  // comments serve its other uses and stay.

  mForAllChoosen = d.ForAll;
  if (mForAllChoosen) {
    // The hidden dialog keeps its options for the next files, not this file's bytes.
    d.Data.clear();
    d.DefaultData.clear();
    d.Image = QImage();
  } else {
    CloseImportDialog();
  }
  return result;
}

void claMedia::AddMediaDone() {
  // Outside a run for all files the import has already closed its dialog. Within one, the dialog
  // also outlives a declined size warning, and it is closed here, which stores its options.
  if (mForAllChoosen) {
    CloseImportDialog();
    mForAllChoosen = false;
  }
  // Lets the next run ask about large files again.
  mLargeDataWarningShown = false;
}
