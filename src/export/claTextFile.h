#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringConverter>
#include <memory>
#include <vector>

class claContentDates;
class claFileWriter;
class claPlaceCodeSnippetEngineTextFile;
struct stat;

// The buffered output text file of a build run: a generated page, the site stylesheet or a
// rewritten file. Text collects in memory and reaches the disk only in Close(), in one write, so a
// build that fails half-way through a document leaves the file empty instead of half-written.
//
// Every line of an exported text file ends with CR LF: WriteLine adds it, Write converts every line
// end of its text (CR LF, lone CR, lone LF) to it.
//
// A UTF-8 file keeps what is written as the bytes it will hold, encoded as it comes in: a page of
// megabytes is then never kept a second time as text, at twice its size, only to be read once more
// for the encoding. Half of a surrogate pair that ends one write is paired with what the next one
// starts with; a lone half becomes U+FFFD, and one that ends the file is dropped, as the encoder
// does for the whole text. Files in other encodings keep the text and encode it in Close().
class claTextFile {
 public:
  // Creates (or empties) the file at once, so later documents of the run find it; throws
  // claFileSystemException when the file cannot be created. `date` becomes the file's modification date
  // when it is closed.
  claTextFile(const QString& file, const QDateTime& date, QStringConverter::Encoding encoding);
  // A file that `writer` creates and writes on its own thread once it is closed: nothing reaches
  // the disk before then (a failure shows in the writer), and Close hands the finished content over
  // instead of waiting for the disk. For documents that no other one of the run reads from the disk
  // while it is built. A file dropped without Close is handed over empty, as above.
  claTextFile(const QString& file, const QDateTime& date, QStringConverter::Encoding encoding, claFileWriter* writer);
  ~claTextFile();
  claTextFile(const claTextFile&) = delete;
  claTextFile& operator=(const claTextFile&) = delete;

  void Write(QStringView text);
  void WriteLine(QStringView text);
  // A whole document written at once into an empty file that keeps its text is kept as it is,
  // without a copy, when it has no line end to convert.
  void Write(const QString& text);
  void WriteLine(const QString& text) { WriteLine(QStringView(text)); }
  // Appends a text that holds no CR and no LF as it stands: the caller knows it has no line end,
  // so the text is not read through for one. Shared like Write's whole document.
  void WriteWithoutLineEnds(QStringView text);
  void WriteWithoutLineEnds(const QString& text);
  // Appends the UTF-8 bytes of whole characters without CR or LF, as AppendUtf8 makes them; a UTF-8
  // file takes them as they are (shared when the file is empty), another decodes them.
  void WriteUtf8WithoutLineEnds(QByteArray bytes);
  // Appends the UTF-8 bytes of whole characters whose line ends are CR LF already, as AppendUtf8 with
  // `crlf` makes them (a page's body, collected before the document is written): a UTF-8 file takes
  // them as they are, a large block without a copy, and another decodes them.
  void WriteUtf8(QByteArray bytes);
  // Whether the file keeps what is written as UTF-8 bytes, so that bytes made for it go in unchanged.
  bool TakesUtf8() const { return mBytesForm; }

  // Lets the attached snippet engine place the page's code snippets into the text (when the page
  // has any), converts it to the file's encoding, writes it and sets the date. Throws
  // claFileSystemException on a failed write; the text stays in the file then. A second call does nothing.
  // A file with a writer places the snippets here and leaves the rest to the writer. A file of a
  // build whose target holds the same bytes at the same place is not written (claHeldByTarget).
  void Close();
  // A file with a writer: drops what was written, and no file is made (a page of a build that
  // stopped before the page's turn came). A file without one is closed as it stands.
  void Discard();
  // A file with a writer: Close then keeps the finished content until Release hands it over (a page
  // exported side by side with others, written in its turn).
  void HoldUntilReleased() { mHold = true; }
  void Release();

  const QString& OutputFile() const { return mOutputFile; }
  QStringConverter::Encoding Enc() const { return mEnc; }
  const QDateTime& Date() const { return mDate; }
  // The date the file gets when it is closed, for a file whose date is known only once its
  // content is.
  void SetDate(const QDateTime& date) { mDate = date; }
  // A digest of the content written so far and `inputs` (what a later step puts into the file,
  // such as the site's address): the same for the same content in every run, in both forms in
  // which a file keeps what is written, and another for other content.
  QByteArray ContentDigest(QStringView inputs) const;
  // The date of the file's content as `dates` remembers it (claContentDates): a file whose content
  // and inputs are those its path had in the last build keeps that build's date, so that a
  // publish, which compares dates, does not send it again; a changed one gets the run's time.
  QDateTime ContentDate(claContentDates& dates, QStringView inputs) const;
  bool IsClosed() const { return mClosed; }

  // Everything written so far, as text, to read or edit (the snippet engine edits it in Close()). A
  // UTF-8 file decodes its bytes for it and keeps its text as text from then on.
  QString& Buffer();
  // Attached by the site build in builds of all pages; owned by the file.
  std::unique_ptr<claPlaceCodeSnippetEngineTextFile> PlaceCodeSnippetsEngine;

  // Appends `text` to `out` with every line end turned into CR LF.
  static void AppendCrLf(QString& out, QStringView text);
  // Appends `text` to `out` in UTF-8 as the file's encoder makes it, with every line end turned into
  // CR LF when `crlf` says so. `pending` carries half of a pair from one text to the next: a half
  // that ends `text` is kept there (0: none); a high half kept from before pairs with a low one that
  // starts `text`, anything else kept becomes U+FFFD.
  static void AppendUtf8(QByteArray& out, QStringView text, char16_t& pending, bool crlf);
  // A place where the bytes that AppendUtf8 made do not read back as the text given, with a CR LF
  // read back as LF: a CR or a CR LF that became CR LF, or a lone half of a pair that became U+FFFD.
  struct Utf8Mismatch {
    qsizetype at;      // the place of its bytes in the output
    char16_t text[2];  // what was given: a CR LF, else one CR or half (and 0)
  };
  // AppendUtf8, noting each such place, in order, in `mismatches`: a writer that keeps text as its
  // file's bytes can give back the very text it was given.
  static void AppendUtf8(QByteArray& out, QStringView text, char16_t& pending, bool crlf,
                         std::vector<Utf8Mismatch>& mismatches);

  // `text` written as a file of its own, closed at once: a file at `file` that holds exactly those
  // bytes with that modification date already stays as it is, without a write (a build writes most
  // of its generated pictures unchanged, run after run); anything else under the name is replaced
  // by a new file as above. Throws claFileSystemException when the file cannot be made or written.
  static void WriteWhenChanged(const QString& file, QStringView text, const QDateTime& date,
                               QStringConverter::Encoding encoding);
  // The bytes that WriteWhenChanged writes for `text`: for a text that many files of a run share,
  // made once and handed to WriteBytesWhenChanged, which then writes and compares them as above.
  static QByteArray FileBytes(QStringView text, QStringConverter::Encoding encoding);
  static void WriteBytesWhenChanged(const QString& file, const QByteArray& bytes, const QDateTime& date);
  // The same for `file`, the file `name` of the folder open as `folderFd`, which the comparison
  // looks in: a writer of many files of one folder spares the walk along the whole path for each.
  static void WriteBytesWhenChanged(int folderFd, const QByteArray& name, const QString& file, const QByteArray& bytes,
                                    const QDateTime& date);
  // The same, answering whether the file held the bytes and the date already; then `held` gets what
  // the look at it answered, which a stat of the name would answer too while nothing changes it.
  static bool WriteBytesWhenChanged(int folderFd, const QByteArray& name, const QString& file, const QByteArray& bytes,
                                    const QDateTime& date, struct stat* held);

 private:
  friend class claFileWriter;
  struct OpenWhenClosed {};
  // The file as the writer's thread gets it: created by its Close.
  claTextFile(const QString& file, const QDateTime& date, QStringConverter::Encoding encoding, OpenWhenClosed);
  void Open();
  // Whether the build's target holds the finished content already, so that nothing is written
  // (claHeldByTarget); asked once. A file in another encoding is encoded for it, and keeps the bytes.
  bool TargetHolds();
  // What was written and the date, moved into a file that the writer creates and writes.
  void HandOver();

  QString mOutputFile;
  claFileWriter* mWriter = nullptr;  // not owned
  bool mOpenWhenClosed = false;
  // Open from construction to Close. A plain descriptor: a build writes each file in one piece, so
  // a buffered device would only add its own bookkeeping and system calls to every one of them.
  int mFd = -1;
  QDateTime mDate;
  QStringConverter::Encoding mEnc;
  bool mClosed = false;
  bool mHold = false;      // see HoldUntilReleased
  bool mHeldReady = false; // closed, held until Release
  bool mTargetAsked = false;  // see TargetHolds
  // What was written: the file's bytes while mBytesForm (with a waiting half of a pair in mPending),
  // else the text. Large blocks handed over whole (WriteUtf8) stay as they are, in mChunks, with the
  // bytes written before them; mBytes holds what came after.
  bool mBytesForm = false;
  char16_t mPending = 0;
  std::vector<QByteArray> mChunks;
  QByteArray mBytes;
  QString mText;
};
