// The HTML document assembler: its collecting operations and the document ExportFile writes.
#include "claGolden.h"
#include "BuildFixture.h"
#include "TextKernelPaths.h"
#include "claHost.h"
#include "claException.h"
#include "claHtmlFile.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>

namespace {
class HtmlFile : public BuildFixture {
 protected:
  std::unique_ptr<claCreateWebsite> site;
  std::unique_ptr<claTextFile> file;
  std::unique_ptr<claHtmlFile> html;
  claPage* page = nullptr;

  void Open(bool withPage = true, bool withProject = true, BuildKind kind = BuildKind::Export) {
    AddPage(1, 0, "home", true);
    page = AddPage(2, 1, "contact");
    site = std::make_unique<claCreateWebsite>(&project, Out(), kind);
    file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime::currentDateTime(),
                                         QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), withPage ? page : nullptr, withProject ? &project : nullptr);
  }
  QString Export() {
    html->ExportFile(*site);
    return QString::fromUtf8(Read(file->OutputFile()));
  }
  static QStringList Lines(const QString& text) { return text.split(QStringLiteral("\r\n")); }
};

// Replaces what changes from run to run and from version to version.
QString Stable(QString text) {
  text.replace(QRegularExpression(QStringLiteral("\\?cdate=[0-9]{14}")), QStringLiteral("?cdate=@CDATE@"));
  text.replace(Host().LongVersion(), QStringLiteral("@VERSION@"));
  return text;
}

QString GoldenFolder() { return QStringLiteral(SOLVANTO_TESTS_DIR "/export/golden/"); }

void ExpectGolden(const QString& name, const QString& actual) {
  claExpectGolden(GoldenFolder() + name, actual);
}

// The tests of texts of every length and every place of their line ends and other letters, and
// of the golden page, run on each path of the text kernels.
class HtmlFileOnEachKernelPath : public OnEachTextKernelPath<HtmlFile> {};
SOLVANTO_ON_EACH_TEXT_KERNEL_PATH(HtmlFileOnEachKernelPath);
}  // namespace

TEST_F(HtmlFile, WriteBeforePutsTheLatestTextFirst) {
  Open();
  html->WriteLine(QStringLiteral("A"));
  html->WriteBefore(QStringLiteral("B"));
  html->WriteBefore(QStringLiteral("C"));
  EXPECT_EQ(html->BodyText(), QStringLiteral("CBA\n"));
}

TEST_P(HtmlFileOnEachKernelPath, TheBodyReachesTheFileWithTheLineEndsThatWriteWouldGiveIt) {
  // Each step: B WriteBefore, W Write, L WriteLine, N WriteWithoutLineEnds, U the same as UTF-8
  // bytes. A CR LF may be split between two writes, or between a text before and the body, with or
  // without an empty text or bytes between them; the file may hold a head already.
  const struct {
    const char* steps;
    bool head;
  } cases[] = {
      {"", false},
      {"N<p>", false},
      {"N<p>|N</p>", true},
      {"Wa\nb", false},
      {"Wa\r|Lb", false},
      {"Wa\r|N|W\nb", false},
      {"Wa\r|N<i>|W\nb\r|N</i>", true},
      {"N<i>|Wx\n|Lline\r|N</i>|W\r", false},
      {"B\r|W\nx", false},
      {"B\r|N<p>|W\n", true},
      {"Bb\n|Ba|N<p>", false},
      {"Bb|L|Wc\r", true},
      {"U<p>é", false},
      {"Wa\r|U<b>é|W\nb", false},
      {"Wa\r|U|W\nb", true},
      {"Wa\r|U<i>|N|U</i>|W\nb|Ué", true},
      {"B\r|U<p>|W\n", false},
      {"Bb\n|Wc\r|U<p>|N</p>|L", true},
      {"Nx|U<i>|Wy\r|N<b>|U</b>|W\n", false},
  };
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), page, &project);
    if (c.head) file->WriteLine(QStringLiteral("<body>"));
    for (const QString& step : QString::fromUtf8(c.steps).split(u'|', Qt::SkipEmptyParts)) {
      const QString text = step.mid(1);
      switch (step.at(0).unicode()) {
        case u'B': html->WriteBefore(text); break;
        case u'W': html->Write(text); break;
        case u'L': html->WriteLine(text); break;
        case u'U': html->WriteUtf8WithoutLineEnds(text.toUtf8()); break;
        default: html->WriteWithoutLineEnds(text);
      }
    }
    QString expected = c.head ? QStringLiteral("<body>\r\n") : QString();
    claTextFile::AppendCrLf(expected, html->BodyText());
    html->WriteBody(*file);
    EXPECT_EQ(file->Buffer(), expected);
  }
}

TEST_P(HtmlFileOnEachKernelPath, PiecesAreWrittenAsWriteAndWriteLineWriteTheirJoinedText) {
  // Steps as above, and P / Q: WritePieces / WriteLinePieces of the pieces split at '^'. Each case
  // is written once so and once with Write / WriteLine of the joined pieces: the body, and the
  // file with its line ends, are the same. A body grows past its first room on the way.
  const QString many = QString(300, u'x');
  const QString cases[] = {
      QStringLiteral("Pa^b^c"),
      QStringLiteral("Q^"),
      QStringLiteral("Pa\r^\nb|Qc^\r"),
      QStringLiteral("Wa\r|P\n^b|Lc"),
      QStringLiteral("N<i>|Qx^\r|N</i>|P^\n"),
      QStringLiteral("B\r|P\n^x"),
      QStringLiteral("Ué|Q<p>^é^</p>|Ué|Pa"),
      QStringLiteral("Q") + many + QStringLiteral("^") + many + QStringLiteral("|P") + many + QStringLiteral("^\r^\n"),
  };
  Open();
  for (const QString& steps : cases) {
    SCOPED_TRACE(steps.left(40).toStdString());
    QString body[2], written[2];
    for (const bool pieces : {true, false}) {
      file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime(), QStringConverter::Utf8);
      html = std::make_unique<claHtmlFile>(file.get(), page, &project);
      for (const QString& step : steps.split(u'|', Qt::SkipEmptyParts)) {
        const QStringList p = step.mid(1).split(u'^');
        const QString joined = p.join(QString());
        const char16_t kind = step.at(0).unicode();
        if ((kind == u'P' || kind == u'Q') && pieces) {
          ASSERT_LE(p.size(), 3);
          const QStringView a = p[0], b = p.size() > 1 ? QStringView(p[1]) : QStringView(),
                          c = p.size() > 2 ? QStringView(p[2]) : QStringView();
          if (kind == u'P') html->WritePieces({a, b, c});
          else html->WriteLinePieces({a, b, c});
          continue;
        }
        switch (kind) {
          case u'B': html->WriteBefore(joined); break;
          case u'P':
          case u'W': html->Write(joined); break;
          case u'Q':
          case u'L': html->WriteLine(joined); break;
          case u'U': html->WriteUtf8WithoutLineEnds(joined.toUtf8()); break;
          default: html->WriteWithoutLineEnds(joined);
        }
      }
      body[pieces] = html->BodyText();
      html->WriteBody(*file);
      written[pieces] = file->Buffer();
    }
    EXPECT_EQ(body[1], body[0]);
    EXPECT_EQ(written[1], written[0]);
    QString expected;
    claTextFile::AppendCrLf(expected, body[0]);
    EXPECT_EQ(written[1], expected);
  }
}

namespace {
// The test texts name the halves of a pair that C++ literals cannot hold: '@' is the high half of
// U+1F600, '#' its low half.
QString WithHalves(const char* text) {
  QString s = QString::fromUtf8(text);
  for (QChar& c : s) {
    if (c == u'@') c = QChar(0xD83D);
    else if (c == u'#') c = QChar(0xDE00);
  }
  return s;
}
}  // namespace

TEST_P(HtmlFileOnEachKernelPath, EveryWritingCallGivesTheBytesAndTheBodyTextItAlwaysGave) {
  // Steps as above, P / Q pieces split at '^', and H: text the file holds before the body, written
  // straight into it. After the body the file gets its closing line, which settles a half of a pair
  // the body ends with. The bytes and texts are those the writers made before the body was kept as
  // UTF-8.
  const struct {
    const char* steps;
    const char* bytes;  // the file
    const char* body;   // BodyText, halves as in the steps
  } cases[] = {
      {"W\303\251\342\202\254@#x|La\r\nb\rc", "\303\251\342\202\254\360\237\230\200xa\r\nb\r\nc\r\n</body>\r\n",
       "\303\251\342\202\254@#xa\r\nb\rc\n"},
      {"Wa@|W#b", "a\360\237\230\200b</body>\r\n", "a@#b"},
      {"Wa@|Nx", "a\357\277\275x</body>\r\n", "a@x"},
      {"W#a", "\357\277\275a</body>\r\n", "#a"},
      {"Wa#", "a\357\277\275</body>\r\n", "a#"},
      {"Wa@", "a\357\277\275</body>\r\n", "a@"},
      {"Wa@|U<b>|W#", "a\357\277\275<b>\357\277\275</body>\r\n", "a@<b>#"},
      {"Wa\r|W\nb|Lc\r|P\n^d|Q\r^\n|N|Pe\r^|W\n", "a\r\nbc\r\n\r\nd\r\n\r\ne\r\n</body>\r\n",
       "a\r\nbc\r\n\nd\r\n\ne\r\n"},
      {"B@|W#x", "\360\237\230\200x</body>\r\n", "@#x"},
      {"B\r|Q\n^y", "\r\ny\r\n</body>\r\n", "\r\ny\n"},
      {"B\r|W|W\nb", "\r\nb</body>\r\n", "\r\nb"},
      {"Bz@|Nx", "z\357\277\275x</body>\r\n", "z@x"},
      {"B@|N#x", "\360\237\230\200x</body>\r\n", "@#x"},
      {"B@|U<p>", "\357\277\275<p></body>\r\n", "@<p>"},
      {"B#|Ba\r|P\n^", "a\r\n\357\277\275\r\n</body>\r\n", "a\r#\n"},
      {"H@|W#a", "\360\237\230\200a</body>\r\n", "#a"},
      {"H@|N#a", "\360\237\230\200a</body>\r\n", "#a"},
      {"H\r|W\na", "\r\n\r\na</body>\r\n", "\na"},
      {"H@|B#", "\360\237\230\200</body>\r\n", "#"},
      {"W#", "\357\277\275</body>\r\n", "#"},
      {"B@|W#", "\360\237\230\200</body>\r\n", "@#"},
      {"Pabcdefghijklmnopqrstuvwxyz0123456789ABCD^\303\251\n^abcdefghijklmnopqrstuvwxyz",
       "abcdefghijklmnopqrstuvwxyz0123456789ABCD\303\251\r\nabcdefghijklmnopqrstuvwxyz</body>\r\n",
       "abcdefghijklmnopqrstuvwxyz0123456789ABCD\303\251\nabcdefghijklmnopqrstuvwxyz"},
      {"Qabcdefghijklmnopqrstuvwxyz0123456789ABC\r^x\ry^\342\202\254@",
       "abcdefghijklmnopqrstuvwxyz0123456789ABC\r\nx\r\ny\342\202\254\357\277\275\r\n</body>\r\n",
       "abcdefghijklmnopqrstuvwxyz0123456789ABC\rx\ry\342\202\254@\n"},
      {"Na\t\303\251@#b|N\342\202\254", "a\t\303\251\360\237\230\200b\342\202\254</body>\r\n",
       "a\t\303\251@#b\342\202\254"},
      {"U\303\251|W@|U\303\251|W#|U<i>", "\303\251\357\277\275\303\251\357\277\275<i></body>\r\n",
       "\303\251@\303\251#<i>"},
      {"Q^|L|P^|W|N|U", "\r\n\r\n</body>\r\n", "\n\n"},
      {"L<div class=\"a\">\n</div>|Q</div>\n</div>|Wx\r\n\r\ny",
       "<div class=\"a\">\r\n</div>\r\n</div>\r\n</div>\r\nx\r\n\r\ny</body>\r\n",
       "<div class=\"a\">\n</div>\n</div>\n</div>\nx\r\n\r\ny"},
  };
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), page, &project);
    for (const QString& step : WithHalves(c.steps).split(u'|')) {
      const QString text = step.mid(1);
      const QStringList p = text.split(u'^');
      const QStringView a = p[0], b = p.size() > 1 ? QStringView(p[1]) : QStringView(),
                        d = p.size() > 2 ? QStringView(p[2]) : QStringView();
      switch (step.at(0).unicode()) {
        case u'H': file->Write(text); break;
        case u'B': html->WriteBefore(text); break;
        case u'W': html->Write(text); break;
        case u'L': html->WriteLine(text); break;
        case u'P': html->WritePieces({a, b, d}); break;
        case u'Q': html->WriteLinePieces({a, b, d}); break;
        case u'U': html->WriteUtf8WithoutLineEnds(text.toUtf8()); break;
        default: html->WriteWithoutLineEnds(text);
      }
    }
    const QString body = html->BodyText();
    html->WriteBody(*file);
    file->WriteLine(QStringLiteral("</body>"));
    file->Close();
    const QByteArray bytes = Read(file->OutputFile());
    EXPECT_EQ(bytes, QByteArray(c.bytes));
    EXPECT_EQ(body, WithHalves(c.body));
  }
}

// The compiler makes a literal's bytes only for text below U+0080 without CR, every LF as CR LF.
static_assert(u"a\nb"_html.byteSize == 4 && u"a\nb"_html.bytes[1] == '\r' && u"a\nb"_html.bytes[2] == '\n');
static_assert(u""_html.byteSize == 0 && u"x\r\n"_html.byteSize == -1 && u"\u00e9"_html.byteSize == -1);
static_assert(sizeof(u"<div class=\""_html.bytes) % 16 == 0 && sizeof(u""_html.bytes) == 16);

TEST_P(HtmlFileOnEachKernelPath, LiteralAndMadePiecesGiveTheBytesAndTextOfTheSameTextAsAView) {
  // Each literal, and each made markup of the same text, after each start of the body (empty,
  // plain, a CR an LF would finish, a waiting half, text before the body ending in a CR) and
  // followed by a text, as itself and as a view, and literals written alone after it, by
  // WriteLiteral and by Write of their text: the body and the file are the same. Lengths
  // around the blocks of sixteen bytes the bytes are copied in, with and without line ends.
  const claHtmlPiece literals[] = {
      u""_html, u"a"_html, u"\n"_html, u"\">\n"_html, u"</div>\n</div>\n"_html, u"0123456789abcde"_html,
      u"0123456789abcdef"_html, u"0123456789abcdefg"_html, u"\n\n\n\n\n\n\n\n"_html,
      u"<area shape=\"circle\" coords=\"\n\n"_html, u"\r\n"_html, u"a\r"_html, u"\u00e9\n"_html,
      u"<b>\u20ac</b>"_html,
  };
  std::vector<claHtmlMarkup> markups;
  for (const claHtmlPiece& literal : literals) {
    markups.emplace_back(literal.Text().toString());
    EXPECT_EQ(markups.back().ByteSize(), literal.ByteSize());
    EXPECT_EQ(QByteArrayView(markups.back().Bytes(), std::max<qsizetype>(0, literal.ByteSize())),
              QByteArrayView(literal.Bytes(), std::max<qsizetype>(0, literal.ByteSize())));
  }
  markups.emplace_back(QString(300, u'x') + u'\n' + QString(7, u'y'));
  std::vector<claHtmlPiece> pieces(std::begin(literals), std::end(literals));
  pieces.insert(pieces.end(), markups.begin(), markups.end());
  const char* starts[] = {"", "W<p>", "Wx\r", "W@", "B\r", "B\r|W", "Wa@|N#"};
  Open();
  for (const char* start : starts) {
    for (const claHtmlPiece& literal : pieces) {
      SCOPED_TRACE(std::string(start) + " / " + literal.Text().toString().toStdString());
      QString body[2];
      QByteArray written[2];
      for (const bool asLiteral : {true, false}) {
        file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime(), QStringConverter::Utf8);
        html = std::make_unique<claHtmlFile>(file.get(), page, &project);
        for (const QString& step : WithHalves(start).split(u'|', Qt::SkipEmptyParts)) {
          const QString text = step.mid(1);
          switch (step.at(0).unicode()) {
            case u'B': html->WriteBefore(text); break;
            case u'W': html->Write(text); break;
            default: html->WriteWithoutLineEnds(text);
          }
        }
        const claHtmlPiece piece = asLiteral ? literal : claHtmlPiece(literal.Text());
        html->WritePieces({piece, u"<i>"_html, piece});
        html->WriteLinePieces({piece});
        // WriteLiteral of a plain literal and of one for the encoder, each after a text that may
        // end in a CR or a half.
        if (asLiteral) {
          html->WriteLiteral(u"</div>\n</div>\n"_html);
          html->WritePieces({piece});
          html->WriteLiteral(u"\n\u00e9\r"_html);
          html->WriteLiteral(u"\n<p>"_html);
        } else {
          html->Write(QStringLiteral("</div>\n</div>\n"));
          html->WritePieces({piece});
          html->Write(QStringLiteral("\n\u00e9\r"));
          html->Write(QStringLiteral("\n<p>"));
        }
        body[asLiteral] = html->BodyText();
        html->WriteBody(*file);
        file->Close();
        written[asLiteral] = Read(file->OutputFile());
      }
      EXPECT_EQ(body[1], body[0]);
      EXPECT_EQ(written[1], written[0]);
    }
  }
}

TEST_P(HtmlFileOnEachKernelPath, ALongBodyReadsBackAndReachesTheFileWhole) {
  // Far more than one block of the body's memory, with line ends of every kind, non-ASCII text
  // and markup given as bytes throughout.
  Open();
  QString expected;
  for (int i = 0; i < 20000; ++i) {
    const QString n = QString::number(i);
    switch (i % 5) {
      case 0:
        html->WriteLinePieces({u"<div class=\"", n, u"\">"});
        expected += u"<div class=\"" + n + u"\">\n";
        break;
      case 1:
        html->Write(u"\u00e9" + n + u"\r\n");
        expected += u"\u00e9" + n + u"\r\n";
        break;
      case 2:
        html->WriteWithoutLineEnds(n);
        expected += n;
        break;
      case 3:
        html->WriteUtf8WithoutLineEnds("<b>\xE2\x82\xAC</b>");
        expected += u"<b>\u20ac</b>";
        break;
      default: html->WritePieces({u"x\r", n}); expected += u"x\r" + n;
    }
  }
  EXPECT_EQ(html->BodyText(), expected);
  html->WriteBody(*file);
  file->Close();
  QString lines;
  claTextFile::AppendCrLf(lines, expected);
  EXPECT_EQ(Read(file->OutputFile()), lines.toUtf8());
}

TEST_P(HtmlFileOnEachKernelPath, ABodyForALatin1FileIsItsTextInLatin1) {
  // The body keeps UTF-8 whatever the file's encoding; a Latin-1 file gets what encoding the text
  // itself in Latin-1 gives, a character beyond it (a lone half, too) as '?'.
  Open();
  file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime(), QStringConverter::Latin1);
  html = std::make_unique<claHtmlFile>(file.get(), page, &project);
  html->WriteLine(QStringLiteral("caf\u00e9 \u20ac"));
  html->WritePieces({u"a\r", u"\nb", WithHalves("@#c@")});
  html->WriteUtf8WithoutLineEnds("<b>\xC3\xBC</b>");
  html->Write(WithHalves("#\r"));
  QString text;
  claTextFile::AppendCrLf(text, html->BodyText());
  html->WriteBody(*file);
  file->Close();
  EXPECT_EQ(Read(file->OutputFile()), QStringEncoder(QStringConverter::Latin1).encode(text));
  EXPECT_EQ(Read(file->OutputFile()), QByteArray("caf\xE9 ?\r\na\r\nb??c?<b>\xFC</b>?\r\n"));
}

TEST_F(HtmlFile, OnceTestsFindTheTextAnywhereInTheHeadInAnyLetterCase) {
  Open();
  html->WriteHeaderLine(QStringLiteral("<script src=\"support/Animation.js\"></script>"));
  const struct {
    const char* text;
    bool line;
    bool appended;
  } cases[] = {
      {"<SCRIPT src=\"support/animation.js\"></script>", true, false},  // other letter case
      {"animation.js\"></script>", true, false},                      // the tail of a longer line
      {"src=\"support", false, false},                                // inside a line
      {"<link rel=\"stylesheet\" href=\"a.css\">", true, true},
      {"<link rel=\"stylesheet\" href=\"a.css\">", true, false},
      {"<meta name=\"x\">", false, true},
  };
  for (const auto& k : cases) {
    const QString before = html->HeaderCode();
    if (k.line)
      html->WriteHeaderLineOnce(QString::fromUtf8(k.text));
    else
      html->WriteHeaderOnce(QString::fromUtf8(k.text));
    EXPECT_EQ(html->HeaderCode() != before, k.appended) << k.text;
  }
  html->WriteHeaderLine(QStringLiteral("x"));
  html->WriteHeaderLine(QStringLiteral("x"));
  EXPECT_TRUE(html->HeaderCode().endsWith(QStringLiteral("x\nx\n")));
}

TEST_F(HtmlFile, AnEmptyLineOnceAddsALineEndOnlyToAHeadWithoutOne) {
  Open();
  html->WriteHeader(QStringLiteral("no line end"));
  html->WriteHeaderLineOnce(QString());
  EXPECT_EQ(html->HeaderCode(), QStringLiteral("no line end\n"));
  html->WriteHeaderLineOnce(QString());
  EXPECT_EQ(html->HeaderCode(), QStringLiteral("no line end\n"));
}

TEST_F(HtmlFile, ManyDistinctOnceLinesAreAllKeptAndRepeatsDropped) {
  Open();
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 500; ++i) html->WriteHeaderLineOnce(QStringLiteral("<script src=\"support/item%1.js\"></script>").arg(i));
  EXPECT_EQ(html->HeaderCode().count(u'\n'), 500);
  // A long head is searched through its index: still any letter case, and the tail of a line.
  html->WriteHeaderLineOnce(QStringLiteral("<SCRIPT src=\"support/ITEM0.js\"></script>"));
  html->WriteHeaderLineOnce(QStringLiteral("item499.js\"></script>"));
  html->WriteHeaderOnce(QStringLiteral("t src=\"support/item25"));
  EXPECT_EQ(html->HeaderCode().count(u'\n'), 500);
  html->WriteHeaderLineOnce(QStringLiteral("<script src=\"support/item500.js\"></script>"));
  EXPECT_EQ(html->HeaderCode().count(u'\n'), 501);
}

TEST_F(HtmlFile, ImagesArePreloadedOncePerExactPath) {
  Open();
  html->PreloadImage(Out() + "/media/a.jpg");
  html->PreloadImage(Out() + "/media/a.jpg");
  html->PreloadImage(Out() + "/media/A.jpg");  // another file on Linux
  html->PreloadImage(QString());
  EXPECT_EQ(html->PreloadImages(), (QStringList{Out() + "/media/a.jpg", Out() + "/media/A.jpg"}));
}

TEST_F(HtmlFile, ScriptLinesGetTheirTabsAndLineEnds) {
  Open();
  html->WriteJavascriptLine(QStringLiteral("a"));
  html->WriteJavascriptDocumentReadyLine(QStringLiteral("b"));
  html->WriteJavascriptWindowLoadedLine(QStringLiteral("c"));
  html->AddBodyParams(QStringLiteral("id=\"x\" "));
  EXPECT_EQ(html->JavaScript(), QStringLiteral("a\n"));
  EXPECT_EQ(html->JavaScriptDocumentReady(), QStringLiteral("\tb\n"));
  EXPECT_EQ(html->JavaScriptWindowLoaded(), QStringLiteral("\tc\n"));
  EXPECT_TRUE(Export().contains(QStringLiteral("<body id=\"x\" class=\"\">\r\n")));
}

TEST_F(HtmlFile, ADisabledPageIsItsPrologueAloneAndCopiesNoSupportFile) {
  Open();
  html->WriteAtFirstLine(QStringLiteral("<?php header('Location: x'); ?>"));
  html->Write(QStringLiteral("body"));
  html->DisableContent = true;
  EXPECT_EQ(Export(), QStringLiteral("<?php header('Location: x'); ?>\r\n"));
  EXPECT_FALSE(QFileInfo::exists(site->GetSupportFolder() + "/jquery"));
}

TEST_P(HtmlFileOnEachKernelPath, ThePageDocumentOfAFixturePageMatchesTheGoldenFiles) {
  Open();
  project.Dyn().Assign(u"MetaTagLanguage", QByteArray("en"));
  page->Dyn().Assign(u"MetaTagLanguage", QByteArray("de"));
  project.Dyn().Assign(u"GoogleWebmasterTools", QByteArray("abc-123"));
  project.Dyn().Assign(u"GoogleAnalytics", QByteArray("UA-1234-5"));
  project.Dyn().Assign(u"GoogleFonts", QByteArray("Roboto:400,700|Open+Sans"));
  project.Dyn().Assign(u"SmartText", QByteArray("total\ta\t0\t500\t5\t1.5\t0"));
  project.Dyn().Assign(u"WebsiteId", qint64(4711));
  project.Dyn().Assign(u"CookiesWarningMessage", QStringLiteral("We bake \"cookies\" & <keep> them."));
  project.Dyn().Assign(u"CookiesOkButtonCaption", QStringLiteral("That's fine"));
  html->Title = QStringLiteral("Fish & <Chips>");
  html->HtmlStyle = QStringLiteral("html1");
  html->BodyStyle = QStringLiteral("body1");
  html->RequiresSpinner = html->RequiresCurtain = html->RequiresOverlay = html->RequiresChangeImage = true;
  html->WriteAtFirstLine(QStringLiteral("<?php session_start(); ?>"));
  html->WriteHeaderLine(QStringLiteral("<meta name=\"fixture\" content=\"head\">"));
  html->WriteJavascriptDocumentReadyLine(QStringLiteral("ready();"));
  html->WriteJavascriptWindowLoadedLine(QStringLiteral("loaded();"));
  html->WriteJavascriptLine(QStringLiteral("var free = 1;"));
  html->WriteLine(QStringLiteral("<div class=\"pageContent\">We sold {TOTAL} fish.</div>"));
  html->PreloadImage(Out() + "/media/hover.png");
  html->PreloadImage(Out() + "/media/second.png");
  const QString document = Stable(Export());

  const qsizetype head = document.indexOf(QStringLiteral("<meta name=\"fixture\""));
  const qsizetype end = document.indexOf(QStringLiteral("</head>\r\n")) + 9;
  ASSERT_GT(head, 0);
  ASSERT_GT(end, head);
  ExpectGolden(QStringLiteral("document_start.html"), document.left(head));
  ExpectGolden(QStringLiteral("document_head.html"), document.mid(head, end - head));
  ExpectGolden(QStringLiteral("document_end.html"), document.mid(end));
  for (const char* copied : {"jquery", "spinner", "curtain", "overlay", "changeImage.js", "smartText.js", "cookiesWarning"})
    EXPECT_TRUE(QFileInfo::exists(site->GetSupportFolder() + "/" + copied)) << copied;
}

TEST_F(HtmlFile, AStatisticsPageWithoutPageOrProjectHasTheSkeletonOnly) {
  Open(false, false);
  const QStringList lines = Lines(Export());
  EXPECT_EQ(lines[1], QStringLiteral("<html class=\"\">"));
  EXPECT_TRUE(lines[6].startsWith(QStringLiteral("<meta name=\"generator\" content=\"Solvanto ")));
  EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("global_style.css")));
  EXPECT_EQ(lines.mid(lines.indexOf(QStringLiteral("<script type=\"text/javascript\">"))).mid(0, 3),
            (QStringList{"<script type=\"text/javascript\">", "var pathToSupport=\"support/\";", "</script>"}));
}

// Language codes, the verification value and the font query land in attributes; none may close it.
TEST_F(HtmlFile, ValuesPlacedInAttributesCannotLeaveThem) {
  Open();
  page->Dyn().Assign(u"MetaTagLanguage", QByteArray("de\"><script>x()</script>"));
  project.Dyn().Assign(u"GoogleWebmasterTools", QByteArray("a\"><script>x()</script>"));
  project.Dyn().Assign(u"GoogleFonts", QByteArray("Roboto\"><script>x()</script>"));
  project.Dyn().Assign(u"GoogleAnalytics", QByteArray("UA-1';x();'"));
  project.Dyn().Assign(u"SmartText", QByteArray("n'm\"<\t');x();//\t1\t2\t3);x(\t1\t0"));
  const QString document = Export();
  EXPECT_EQ(document.count(QStringLiteral("<script>x()")), 0);
  EXPECT_TRUE(document.contains(QStringLiteral("lang=\"de&quot;&gt;&lt;script&gt;")));
  EXPECT_TRUE(document.contains(QStringLiteral("var gaProperty = 'UA-1\\';x();\\'';")));
  EXPECT_TRUE(document.contains(QStringLiteral("\taddSmartText('n\\'m\\\"\\x3C', '\\');x();//', '1', '2', 0, 1, 0);")));
}

TEST_F(HtmlFile, SmartTextPlaceholdersInAnyCaseBecomeSpansAndUnknownOnesStay) {
  Open();
  project.Dyn().Assign(u"SmartText", QByteArray("total\ta\t0\t500\t5\t1.5\t0\rTOTAL\tb\t9\t9\t1\t1\t1\r"));
  html->Write(QStringLiteral("{Total} {other} {}"));
  const QString document = Export();
  EXPECT_TRUE(document.contains(QStringLiteral("\taddSmartText('total', 'a', '0', '500', 5, 1.5, 0);")));
  EXPECT_TRUE(document.contains(QStringLiteral("\taddSmartText('TOTAL', 'b', '9', '9', 1, 1, 1);")));
  EXPECT_TRUE(document.contains(QStringLiteral("\taddSmartText('', '', '', '', 0, 0, 0);")));  // the empty last row
  EXPECT_TRUE(document.contains(QStringLiteral(
      "<span class=\"smartTexttotal smartText\">0</span> {other} <span class=\"smartText smartText\"></span>")));
}

TEST_F(HtmlFile, StatisticsInAPreviewLinkTheSpinnerButNoStatisticsScript) {
  Open(true, true, BuildKind::Preview);
  project.Dyn().Assign(u"IncludeStats", true);
  project.Dyn().Assign(u"GoogleAnalytics", QByteArray("UA-1-1"));
  const QString document = Export();
  EXPECT_TRUE(document.contains(QStringLiteral("support/spinner/script.js")));
  EXPECT_FALSE(document.contains(QStringLiteral("stats.js")));
  EXPECT_FALSE(document.contains(QStringLiteral("analytics.js")));
  EXPECT_TRUE(document.contains(QStringLiteral("var previewMessage=\"")));
}

// A support folder of an earlier build keeps the files the program does not bring, gets the ones
// it does, and is listed by name.
TEST_F(HtmlFile, AnExistingSupportFolderKeepsItsOtherFilesAndTheJQueryFolderIsListedByName) {
  Open();
  const QString jquery = site->GetSupportFolder() + "/jquery";
  QDir().mkpath(jquery);
  for (const char* name : {"b.css", "a.css", "b.js", "a.js"}) WriteFile(jquery + "/" + name, "x");
  const QString document = Export();
  EXPECT_EQ(document.count(QStringLiteral("rel=\"stylesheet\">\r\n<script")), 1);
  EXPECT_TRUE(document.contains(QStringLiteral(
      "<link type=\"text/css\" href=\"support/jquery/a.css\" rel=\"stylesheet\">\r\n"
      "<script type=\"text/javascript\" src=\"support/jquery/a.js\"></script>\r\n"
      "<script type=\"text/javascript\" src=\"support/jquery/b.js\"></script>\r\n")));
  EXPECT_EQ(Read(jquery + "/jquery-window-load.js"), Read(QStringLiteral(SOLVANTO_DATA_FOLDER "/jquery/jquery-window-load.js")));
  EXPECT_EQ(Read(jquery + "/a.js"), "x");
}

TEST_F(HtmlFile, AnalyticsWithoutAnonymisingWritesTheLoaderAlone) {
  Open();
  project.Dyn().Assign(u"GoogleAnalytics", QByteArray("UA-1-1"));
  project.Dyn().Assign(u"GoogleAnalyticsAnonymizeIp", false);
  const QString document = Export();
  EXPECT_FALSE(document.contains(QStringLiteral("gaProperty")));
  EXPECT_FALSE(document.contains(QStringLiteral("anonymizeIp")));
  EXPECT_TRUE(document.contains(QStringLiteral("ga('create', 'UA-1-1', 'auto');")));
}

TEST_F(HtmlFile, AbsoluteAddressesOfAPublishRunCarryTheTokenAndThePageIsRecorded) {
  Open(true, true, BuildKind::Publish);
  page->Dyn().Assign(u"UseAbsolutePaths", true);
  const QString document = Export();
  EXPECT_TRUE(document.contains(QStringLiteral("var pathToSupport=\"<!%PLACEHOLDER#PAGEURLPATH%!>/support/\";")));
  EXPECT_TRUE(site->PageUrlPlaceholderFiles().contains(file->OutputFile()));
  project.Dyn().Assign(u"PageUrl", QByteArray("https://example.com/site"));
  site->PageUrlPlaceHolderReplace();
  const QString published = QString::fromUtf8(Read(file->OutputFile()));
  EXPECT_FALSE(published.contains(QStringLiteral("<!%PLACEHOLDER")));
  EXPECT_TRUE(published.contains(QStringLiteral("var pathToSupport=\"/site/support/\";")));
}

// A failure half-way leaves the page unwritten rather than half-written.
TEST_F(HtmlFile, AFailedSupportCopyEndsTheDocumentWithNothingWritten) {
  Open();
  const QDir data = Host().DataFolder();
  Host().SetDataFolder(QDir(temp.path()));
  html->Write(QStringLiteral("body"));
  EXPECT_THROW(html->ExportFile(*site), claIOException);
  Host().SetDataFolder(data);
  EXPECT_EQ(Read(file->OutputFile()), QByteArray());
}

TEST_F(HtmlFile, ThePreloadBlockUsesOneRegisteredClass) {
  Open();
  html->PreloadImage(Out() + "/media/a.png");
  const QString document = Export();
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("<div class=\"(preloadImages[^\"]+)\">\r\n<img src=\"media/a.png\" alt=\"\" />\r\n</div>\r\n</body>"))
          .match(document);
  ASSERT_TRUE(m.hasMatch()) << document.toStdString();
  EXPECT_TRUE(site->Style->ExportStyle().contains(m.captured(1)));
}

// Texts of ASCII are narrowed into the body block by block, their LFs made CR LF where they lie:
// every length up to a few blocks, with line ends at every place, in runs, and ending or starting
// the text, and a character for the encoder at the end of some, give the bytes the encoder makes.
TEST_P(HtmlFileOnEachKernelPath, LineEndsAnywhereInPlainTextsGiveTheEncodersBytes) {
  Open();
  QStringList texts;
  for (qsizetype length = 1; length <= 40; ++length) {
    QString plain;
    for (qsizetype i = 0; i < length; ++i) plain += QChar(u'a' + char16_t(i % 26));
    for (qsizetype at = 0; at < length; ++at) {
      QString one = plain;
      one[at] = u'\n';
      texts << one;
      QString every = plain;  // a line end at this place and every third after it
      for (qsizetype k = at; k < length; k += 3) every[k] = u'\n';
      texts << every;
    }
    texts << QString(length, u'\n') << plain + u'\n' + u'\u00e9' << plain.left(length - 1) + u'\u00e9' + u'\n';
  }
  for (const bool pieces : {false, true}) {
    SCOPED_TRACE(pieces);
    file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), page, &project);
    html->Write(QStringLiteral("<p>"));
    QString all = QStringLiteral("<p>");
    for (const QString& text : texts) {
      if (pieces) {
        html->WriteLinePieces({QStringView(text), QStringView(u"<b>"), QStringView(text).first(text.size() / 2)});
        all += text + QStringLiteral("<b>") + QStringView(text).first(text.size() / 2) + u'\n';
      } else {
        html->Write(text);
        all += text;
      }
    }
    EXPECT_EQ(html->BodyText(), all);
    QByteArray expected;
    char16_t pending = 0;
    claTextFile::AppendUtf8(expected, all, pending, true);
    html->WriteBody(*file);
    file->Close();
    EXPECT_EQ(Read(file->OutputFile()), expected);
  }
}
