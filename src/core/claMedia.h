#pragma once

#include "claColor.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <map>
#include <memory>

class claBinaryStream;
class claCreateWebsite;
class claDynamicVariables;
class claMediaImportDialog;
class claProject;
class claUsedMedia;

// The media library of a project: every file the website uses, held in memory as raw bytes with a
// metadata record ("Key", "Name", "Comment", "Comment<itemId>", "CreationDate", "Length", "Position")
// under an integer key from 1 upward. Owners store only keys; 0 and below mean "no media".
//
// Bytes are QByteArrays and shared implicitly: a duplicate into another library, a GetMedia answer
// or an export hands out the same buffer, never a copy.
//
// Threads: editing, import and the dialogs run on the main thread; Load on the thread that opens the
// project; Save writes without changing anything, so an autosave may serialise the library; the site
// build calls ResetMemory, ExportMedia and GetUniquePictureName while the document is blocked.
// There is no lock for the entries: only one thread changes a project's library at a time. The
// build's pages may read it on several threads at once: the digests made on first need and the
// natural sizes of drawings are guarded, and each page decodes into PagePictures of its own.
class claMedia {
 public:
  explicit claMedia(claProject* project);
  ~claMedia();
  claMedia(const claMedia&) = delete;
  claMedia& operator=(const claMedia&) = delete;

  claProject* Project() const { return mProject; }

  // --- Entries.
  bool HasEntry(qint64 key) const { return mEntries.count(key) != 0; }
  qsizetype Count() const { return static_cast<qsizetype>(mEntries.size()); }
  // The keys in the library's enumeration order (ascending).
  QList<qint64> Keys() const;
  // The entry's metadata record; nullptr when there is no entry.
  claDynamicVariables* MetaData(qint64 key) const;
  // The smallest key from 1 upward that no entry holds; keys of removed entries come back.
  qint64 GetKey() const;

  QByteArray GetMedia(qint64 key) const;  // empty for no entry
  QString GetName(qint64 key) const;      // empty for no entry
  // The comment the item shows: "Comment<itemId>" when the record has it, else "Comment"; stored
  // carriage returns become "\n" (keepLineBreaks) or one space.
  QString GetComment(qint64 key, qint64 itemId, bool keepLineBreaks) const;
  // "CreationDate"; now when the entry or its date is missing. Never fails.
  claDate GetCreationDate(qint64 key) const;
  // The second piece of the name split at full stops, lower case, "jpeg" as "jpg"; empty without one.
  QString GetType(qint64 key) const;
  // The MD5 digest of the entry's bytes, kept until the entry goes.
  QByteArray Digest(qint64 key) const;

  // --- The project file section and the journal's entry unit.
  // Writes the section as it is. It does not prune: an explicit save calls DeleteNotUsedMedia on the
  // main thread first, an autosave must not change the library or the journal. Stops after the
  // unit during which the project's CancelSave became set. `flag` has no effect.
  void Save(claBinaryStream& stream, bool flag = false) const;
  // Reads the section in the form the project's FileVersion calls for (6 and lower: the old fixed
  // record). Counts and lengths are checked against what remains; damage raises
  // claFormatException or claIOException.
  void Load(claBinaryStream& stream);
  void SaveMedia(claBinaryStream& stream, qint64 key) const;
  // Reads one entry unit and stores it under the key its record holds, replacing an entry there.
  void LoadMedia(claBinaryStream& stream);

  // --- Use counting and pruning.
  // Removes every entry that nothing in the project counts, each recorded in the undo journal
  // (within the open step) before it goes. Main thread only; the project's explicit save calls it.
  void DeleteNotUsedMedia();
  // Removes one entry with its name, comments and cached picture; the undo journal's replay of an
  // insertion uses it. Nothing when the key is not held.
  void RemoveMedia(qint64 key) { RemoveEntry(key); }
  // Releases every decoded picture; the slots stay.
  void ResetMemory();

  // --- Import (main thread).
  // Imports a file: key of the entry that holds it, 0 when skipped (too large, or the user skipped),
  // -1 when a series is to stop (stop button, undecodable picture, large-media warning declined).
  qint64 AddMedia(const QString& filePath, bool multipleFiles, bool nonRetina, bool decodePictures);
  // A file read and decoded off the main thread (ReadForImport, any thread), imported as AddMedia
  // with decodePictures imports it: only the dialog and the entry remain for the main thread.
  struct ReadFile {
    QString filePath;
    QByteArray bytes;
    QImage picture;  // null: a picture file that does not decode, or no picture file
    int naturalWidth = 0, naturalHeight = 0;
    bool tooLarge = false;  // above kMaxImportBytes: not read
  };
  static ReadFile ReadForImport(const QString& filePath);
  qint64 AddMedia(const ReadFile& file, bool multipleFiles, bool nonRetina);
  // Ends an import action: closes a dialog kept hidden for a series and re-arms the size warning.
  void AddMediaDone();
  // Asks once per import action when `length` bytes exceed the limit of the file's kind; true when
  // the user declined to go on.
  bool ShowLargeDataWarning(const QString& filePath, qint64 length);
  // The size above which a file of that name's kind is large.
  static qint64 LargeDataLimit(const QString& fileName);
  static constexpr qint64 kMaxImportBytes = 314572800;  // 300 MiB; a file of exactly this size passes

  // --- Names.
  QString GetCorrectedFilename(const QString& baseName, const QString& extension, const QByteArray& bytes) const;
  bool IsFilenameValidBasicCheck(const QString& name, const QString& extension) const;
  bool IsFilenameValid(const QString& name, const QString& extension, const QByteArray& bytes) const;
  // A name that may become a file name in an exported folder: one non-empty path segment without
  // "/", "\\", "..", control characters or a leading full stop.
  static bool IsSafeFileName(const QString& name);

  // --- Insertion and resizing.
  qint64 InsertMedia(const QByteArray& bytes, const QString& fileName, const QImage& picture, const QString& comment);
  // Stores `bytes` under exactly `key` with the metadata record `meta`, replacing an entry there;
  // no digest comparison and no renaming (a converted old library keeps its keys and names).
  void StoreEntryAt(qint64 key, QByteArray bytes, std::unique_ptr<claDynamicVariables> meta);
  // The picture fitted into maxWidth x maxHeight (when limitSize), then turned counter-clockwise by
  // `rotation` degrees, as the import's "90° left" button asks, then mirrored.
  static QImage ResizeMedia(const QImage& picture, bool limitSize, int maxWidth, int maxHeight, int rotation,
                            bool flipHorizontal, bool flipVertical);

  // --- Pictures.
  // The decoded picture of the entry, cached: a null image for no media (key below 1), the
  // damaged-file icon for a missing entry or bytes that do not decode. SVG documents are rasterised
  // to fit width x height (both below 1: their own size, doubled) and kept until another box is asked.
  QImage GetPicture(qint64 key, int width, int height);
  // Why the entry's bytes did not decode at the latest GetPicture, as the user reads it; empty when
  // they did, or were not decoded yet.
  QString PictureDecodeError(qint64 key) const;
  // What the decoder warned of while it made the picture of the latest GetPicture (damaged data it
  // decoded over: the picture shows grey or shifted parts), in its words; empty when it warned of
  // nothing, or the entry was not decoded yet.
  QString PictureDamage(qint64 key) const;
  // While one lives on a thread, the pictures that thread decodes from this library are its own,
  // and go when it goes: a page exported side by side with others decodes what a page of a build
  // of one page after the other decodes, which finds the library's pictures released (ResetMemory)
  // after every page, and no page sees another's.
  class PagePictures {
   public:
    explicit PagePictures(const claMedia& media);
    ~PagePictures();
    PagePictures(const PagePictures&) = delete;
    PagePictures& operator=(const PagePictures&) = delete;
  };
  // How many decodings the library has run (all libraries of the process); for diagnostics.
  static qint64 PictureDecodings();
  static QImage DamagedFileIcon();

  // --- Export (the build's thread).
  // Writes the entry's bytes under its name into `folder` and answers the file's path; empty when
  // there is no entry. Within one build (given `build`) a file is written once per folder, by the
  // first caller, from any thread (a later caller waits for that write); a file left by an earlier
  // export is replaced. Failures go to the build's errors (or Host().Error), once per build.
  QString ExportMedia(const QString& folder, qint64 key, claCreateWebsite* build = nullptr) const;
  // The file name for a picture derived from the entry named `name`: its stem, "_", a number that
  // is the same for identical pictures within the build, and the extension.
  QString GetUniquePictureName(claCreateWebsite& build, qint64 key, const QString& name, const QImage& picture,
                               const QString& extension) const;

  // --- Duplication: the key under which `target` holds an entry with the same bytes as this
  // library's `key` (reused or copied there); 0 when this library has no such entry.
  qint64 DuplicateMedia(claMedia& target, qint64 key);
  // The same for callers holding a possibly missing target: a missing target is an error only
  // when this library holds the key.
  qint64 DuplicateMedia(claMedia* target, qint64 key);

  // --- Editors (main thread).
  bool ShowMediaEditor();
  // One undo step; true when the user confirmed, so the caller marks its window's document changed
  // as it does after the media list.
  bool EditMediaComment(qint64 key, qint64 itemId);

 private:
  struct Entry {
    QByteArray bytes;
    std::unique_ptr<claDynamicVariables> meta;
    QImage picture;            // null: not decoded or released
    int pictureWidth = 0;      // the box the cached raster was made for (0 x 0: its own size)
    int pictureHeight = 0;
    // Why the bytes did not decode for that box; a raster's failure holds for every box. Kept until
    // the bytes change, so a repaint never decodes them again.
    QString decodeError;
    QString damage;  // what the decoder warned of while it made the cached picture
    mutable QByteArray digest; // MD5 of bytes, computed on first need
  };

  void StoreEntry(qint64 key, QByteArray bytes, std::unique_ptr<claDynamicVariables> meta, const QImage& picture);
  void RemoveEntry(qint64 key);
  // The first entry whose bytes have this digest, 0 for none.
  qint64 FindByDigest(const QByteArray& digest) const;
  // The project's "MaxFileNameLength", or -1 for a library without a project (no limit).
  qint64 MaxFileNameLength() const;
  bool NameClashes(const QString& name, const QByteArray& digest) const;
  void RepairName(claDynamicVariables& meta, const QByteArray& bytes) const;
  void LoadOldForm(claBinaryStream& stream);
  void CloseImportDialog();
  qint64 AddMediaRead(const ReadFile& file, bool multipleFiles, bool nonRetina, bool decodePictures);

  claProject* mProject;  // not owned; null for the clipboard's library
  std::map<qint64, Entry> mEntries;
  QHash<qint64, int> mOrgWidth;   // natural size of SVG entries at their last decoding; never cleared
  QHash<qint64, int> mOrgHeight;
  std::unique_ptr<claUsedMedia> mUsedMedia;
  std::unique_ptr<claMediaImportDialog> mImportDialog;  // kept hidden across a series under ForAllChoosen
  bool mForAllChoosen = false;
  bool mLargeDataWarningShown = false;
};
