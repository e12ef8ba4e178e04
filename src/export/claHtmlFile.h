#pragma once

#include "claAnimationScript.h"
#include "claTextFile.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

class claCreateWebsite;
class claPage;
class claProject;

// A piece of markup fixed when the program is built, written u"<div class=\""_html: its text, and,
// when all of it lies below U+0080 and holds no CR, the bytes a line of the body keeps of it (every
// LF as CR LF), made by the compiler. The body then copies those bytes where nothing in front of
// them changes what they become, without a look at the text; else the text goes through the
// encoder like any other. The bytes are padded with zeros to whole blocks of sixteen, so that they
// are copied a block at a time.
template <size_t N>
struct claHtmlLiteral {
  static constexpr size_t kRoom = (2 * N + 15) / 16 * 16;  // for every character an LF

  consteval claHtmlLiteral(const char16_t (&literal)[N]) {
    // A failed check here fails the build: consteval code that throws is no constant.
    if (literal[N - 1] != u'\0') throw "a markup literal ends with its null";
    bool plain = true;
    qsizetype at = 0;
    for (size_t i = 0; i + 1 < N; ++i) {
      const char16_t c = literal[i];
      if (c == u'\0') throw "a markup literal holds no null before its end";
      text[i] = c;
      if (c >= 0x80 || c == u'\r') plain = false;
      if (!plain) continue;
      if (c == u'\n') bytes[at++] = '\r';
      bytes[at++] = char(c);
    }
    byteSize = plain ? at : -1;
  }

  char16_t text[N] = {};
  char bytes[kRoom] = {};
  qsizetype size = qsizetype(N - 1);
  qsizetype byteSize = -1;  // of `bytes`; -1 when the text is for the encoder to see
};

template <claHtmlLiteral L>
constexpr const auto& operator""_html() {
  return L;
}

// Markup made once and written many times (the figure every shape of one look shares): its text
// and, when all of it lies below U+0080 and holds no CR, the bytes a line of the body keeps of it,
// made once, padded as a literal's are (to one block of sixteen at least).
class claHtmlMarkup {
 public:
  claHtmlMarkup() = default;
  explicit claHtmlMarkup(QString text);

  const QString& Text() const { return mText; }
  bool isNull() const { return mText.isNull(); }
  const char* Bytes() const { return mByteSize >= 0 ? mBytes.constData() : nullptr; }
  qsizetype ByteSize() const { return mByteSize; }

 private:
  QString mText;
  QByteArray mBytes;
  qsizetype mByteSize = -1;
};

// One piece of a line of markup: a text, or a literal or made markup with the bytes of it.
class claHtmlPiece {
 public:
  constexpr claHtmlPiece() = default;
  claHtmlPiece(QStringView text) : mText(text.utf16()), mSize(text.size()) {}
  claHtmlPiece(const QString& text) : claHtmlPiece(QStringView(text)) {}
  template <size_t N>
  constexpr claHtmlPiece(const claHtmlLiteral<N>& literal)
      : mText(literal.text), mSize(literal.size), mBytes(literal.byteSize >= 0 ? literal.bytes : nullptr),
        mByteSize(literal.byteSize) {}
  claHtmlPiece(const claHtmlMarkup& markup)
      : mText(QStringView(markup.Text()).utf16()), mSize(markup.Text().size()), mBytes(markup.Bytes()),
        mByteSize(markup.ByteSize()) {}
  // A string literal as a text, measured as QStringView measures it, while the code compiles.
  template <size_t N>
  consteval claHtmlPiece(const char16_t (&literal)[N]) : mText(literal) {
    while (mSize < qsizetype(N) && literal[mSize] != u'\0') ++mSize;
  }

  QStringView Text() const { return QStringView(mText, mSize); }
  // The bytes (ByteSize of them, zeros after them up to a multiple of sixteen), or null.
  const char* Bytes() const { return mBytes; }
  qsizetype ByteSize() const { return mByteSize; }

 private:
  const char16_t* mText = nullptr;
  qsizetype mSize = 0;
  const char* mBytes = nullptr;
  qsizetype mByteSize = 0;
};

// The assembler of one HTML document of an exported site. While a page, its areas and its items
// export themselves, nothing is written to the page's file: each appends to the buffer its piece
// belongs to (body, head code, code before the document, page scripts, body attributes), registers
// images to preload and raises flags for shared support scripts. ExportFile then writes the whole
// document in one fixed order, links the support files the flags ask for (copying missing ones
// into the site), and closes the output file.
//
// The collecting operations end their lines with "\n"; the output file turns every line end of the
// buffers it writes into CR LF. The body, most of a page, is kept from its first write as the bytes
// the output file will hold (UTF-8, line ends CR LF), so that it is encoded once, piece by piece, and
// the document is put together without reading it again.
//
// Used by the one thread that builds the document; no locks.
class claHtmlFile {
 public:
  claHtmlFile(claTextFile* file, claPage* page, claProject* project);
  virtual ~claHtmlFile();
  claHtmlFile(const claHtmlFile&) = delete;
  claHtmlFile& operator=(const claHtmlFile&) = delete;

  QString Title;             // escaped into the title element
  QString BodyStyle;         // class of the body element
  claTextFile* File = nullptr;  // the output file; not owned
  claPage* Page = nullptr;      // may be null (gallery picture pages, statistics pages)
  claProject* Base = nullptr;   // may be null (statistics pages)
  qint64 FeedItemCounter = 0;
  bool RequiresSpinner = false;
  bool RequiresCurtain = false;
  bool HasCart = false;
  bool DisableContent = false;  // the document is the code before it and nothing else
  bool RequiresChangeImage = false;
  bool RequiresOverlay = false;
  QString HtmlStyle;  // class of the html element
  bool HasBlogGuestbook = false;
  bool UseAbsolutePaths = false;  // absolute addresses whatever the page says
  claAnimationScript Animations;  // what the page's animation triggers registered

  virtual void WriteLine(const QString& text);
  // WriteLine and Write of the pieces put together, without putting them together first: the
  // markup of every item of a page is a few fixed and a few made pieces.
  void WriteLinePieces(std::initializer_list<claHtmlPiece> pieces);
  void WritePieces(std::initializer_list<claHtmlPiece> pieces);
  // Write of a literal (the closing tags of an item, written for each): its bytes are copied here
  // when nothing in front of them changes what they become.
  template <size_t N>
  void WriteLiteral(const claHtmlLiteral<N>& literal) {
    if (literal.byteSize >= 0 && mBodyPlain && mBodyEnd - mBodyAt >= qsizetype(sizeof(literal.bytes))) {
      std::memcpy(mBodyAt, literal.bytes, sizeof(literal.bytes));
      mBodyAt += literal.byteSize;
    } else {
      WritePieces({literal});
    }
  }
  // Appends a text that holds no CR and no LF. It is taken as it stands, without a look for line
  // ends (BodyText would read a CR LF in it as a line end made of LF).
  virtual void WriteWithoutLineEnds(const QString& text);
  // Appends markup held as the UTF-8 bytes of whole characters without CR or LF, as
  // claTextFile::AppendUtf8 makes them: the body takes them unchanged.
  void WriteUtf8WithoutLineEnds(const QByteArray& bytes);
  // Whether the output file keeps UTF-8, so that markup made as UTF-8 bytes goes into it as it is
  // (the body keeps UTF-8 for any file; one in another encoding decodes it).
  bool TakesUtf8() const;
  // Writes the document and closes the output file. A failure (a support file that cannot be
  // copied, a failed write) is raised; the output file then stays unwritten.
  virtual void ExportFile(claCreateWebsite& website);
  virtual void Write(const QString& text);
  virtual void WriteHeaderLine(const QString& text);
  virtual void WriteHeader(const QString& text);
  // Append unless the head code already contains the text (the text and a line end), anywhere and
  // in any letter case.
  virtual void WriteHeaderLineOnce(const QString& text);
  virtual void WriteHeaderOnce(const QString& text);
  // Each addition carries its own trailing blank; they go directly in front of "class=".
  virtual void AddBodyParams(const QString& text);
  virtual void WriteAtFirst(const QString& text);
  virtual void WriteAtFirstLine(const QString& text);
  // Registers an image file once (paths compare exactly); an empty path is ignored.
  virtual void PreloadImage(const QString& file);
  virtual void WriteBefore(const QString& text);
  virtual void WriteJavascriptLine(const QString& text);
  virtual void WriteJavascript(const QString& text);
  virtual void WriteJavascriptDocumentReady(const QString& text);
  virtual void WriteJavascriptDocumentReadyLine(const QString& text);
  virtual void WriteJavascriptWindowLoadedLine(const QString& text);
  virtual void WriteJavascriptWindowLoaded(const QString& text);

  // The support resource `name` (a file or folder of the data folder) inside the site's support
  // folder, copied there from the data folder when it is not there yet and brought up to date when
  // it differs (claCreateWebsite::RequireSupportResource). Answers its path in the output.
  static QString RequireSupportResource(claCreateWebsite& website, const QString& name);

  // What the buffers hold (for the page export's own checks and for tests). The body is decoded,
  // with the texts before it, on each call: exactly the text that was written.
  QString BodyText() const;
  // Writes BodyText into `file` with its line ends turned into CR LF, as file.Write(BodyText())
  // does (a CR LF split between two writes of line ends is one line end, and halves of a pair split
  // between writes are paired): the body goes in as the bytes it is kept as.
  void WriteBody(claTextFile& file) const;
  const QString& HeaderCode() const { return mHeaderCode; }
  const QString& BodyParams() const { return mBodyParams; }
  const QString& AtFirstCode() const { return mAtFirstCode; }
  const QStringList& PreloadImages() const { return mPreloadImages; }
  const QString& JavaScriptDocumentReady() const { return mJavaScriptDocumentReady; }
  const QString& JavaScript() const { return mJavaScript; }
  const QString& JavaScriptWindowLoaded() const { return mJavaScriptWindowLoaded; }

  // The settings of the outside services; their public values.
  static const QString kAnalyticsScriptHost;
  static const QString kWebFontHost;
  static const QString kMakerAddress;

 private:
  // The stretches of ExportFile, in document order.
  void ExportStart(claCreateWebsite& website, bool absolute);
  void ExportHeadScripts(claCreateWebsite& website, bool absolute);
  void ExportCookieNotice(claCreateWebsite& website, bool absolute);
  void ExportEnd(claCreateWebsite& website, bool absolute);
  QString Address(claCreateWebsite& website, const QString& target, bool absolute) const;
  void AppendHeader(const QString& text);
  void AppendHeader(const QString& text, const QString& folded);  // folded: text case-folded
  // The text case-folded, with the folded copy of the head brought up to date for the test.
  QString FoldForHeaderTest(const QString& text);
  bool HeaderContainsFolded(const QString& needle);

  // The body's writer: appends the pieces, and a line end after them when `lineEnd` says so.
  // kLineEnds says whether the pieces' line ends become CR LF (Write, WriteLine) or they are taken
  // as they stand (WriteWithoutLineEnds).
  template <bool kLineEnds>
  void AppendBody(const claHtmlPiece* pieces, size_t count, bool lineEnd);
  void AppendBodyEncoded(QStringView text, bool lineEnds);  // through the encoder, which sees all cases
  // Room for that many more bytes at mBodyAt.
  char* BodyRoom(qsizetype bytes) {
    if (mBodyEnd - mBodyAt < bytes) NewBodyBlock(bytes);
    return mBodyAt;
  }
  void NewBodyBlock(qsizetype bytes);
  // Ends the block being filled: it joins mBodyBlocks, and the next write starts a new one.
  void SealBodyBlock() const;
  qsizetype BodyFill() const { return mBodyAt ? mBodyAt - mBody.constData() : 0; }  // of mBody
  qsizetype BodySize() const { return mBodySealed + BodyFill(); }
  // Whether the next text may be copied straight: nothing in front of it changes what it becomes.
  void NoteBodyState() { mBodyPlain = mBodyPending == 0 && !mBodyEndsWithCr && BodySize() > 0; }

  std::vector<QString> mBefore;  // WriteBefore texts, latest last
  // The body's bytes: the blocks filled so far, then the block being filled, mBody, written up to
  // mBodyAt and room up to mBodyEnd. A block is never written again once it is in mBodyBlocks, so
  // the output file takes it as it is, without a copy, and a growing body is never copied either.
  mutable std::vector<QByteArray> mBodyBlocks;
  mutable QByteArray mBody;
  mutable char* mBodyAt = nullptr;
  mutable char* mBodyEnd = nullptr;
  mutable qsizetype mBodySealed = 0;  // the bytes of mBodyBlocks
  bool mBodyPlain = false;
  // A half of a pair that ends the body: what is written next pairs with it or makes it U+FFFD.
  char16_t mBodyPending = 0;
  // The body ends with the CR LF made of a CR: an LF that starts the next text with line ends is
  // the rest of that line end.
  bool mBodyEndsWithCr = false;
  // The first character of the body when what stands in front of it decides what it becomes: an LF
  // (after a CR it is the rest of that line end) or the low half of a pair (which pairs with a high
  // half in front of it); else 0. Its bytes start the body.
  char16_t mBodyLead = 0;
  // Where the body's bytes do not read back as what was written, for BodyText; places in the whole
  // body.
  std::vector<claTextFile::Utf8Mismatch> mBodyMismatches;
  QString mHeaderCode;
  QString mBodyParams;
  QString mAtFirstCode;
  QStringList mPreloadImages;
  QSet<QString> mPreloadSet;
  QString mJavaScriptDocumentReady;
  QString mJavaScript;
  QString mJavaScriptWindowLoaded;

  // Once tests: HeaderCode case-folded, and (for a long head) the set of its 8-character windows,
  // extended lazily. A text with a window the set lacks cannot occur, so most new head lines are
  // appended without a search through the head.
  QString mHeaderFolded;
  QSet<quint64> mHeaderGrams;
  qsizetype mGramsIndexed = 0;
  bool mFoldedActive = false;
};
