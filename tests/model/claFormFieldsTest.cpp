// The look of form controls: settings, rows, glyphs, previews, the CSS of each control kind and the
// files it puts into the site.
#include "claFont.h"
#include "claFormFields.h"
#include "claGraphics.h"
#include "claHtmlFile.h"
#include "claPropertyRows.h"
#include "claStylesheets.h"
#include "claTextFile.h"
#include "export/BuildFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace {

// Holds one record with a form field part and one website build to export into. Class names
// returned by the export calls are looked up in the build's style sheet with Block, and files are
// looked up with Media. NewBuild swaps the build while store and fields stay, which lets a test
// export again into the same folder.
class FormFields : public BuildFixture {
 protected:
  claDynamicVariables store{&project};
  std::unique_ptr<claFormFields> fields;
  std::unique_ptr<claCreateWebsite> site;
  std::unique_ptr<claTextFile> file;
  std::unique_ptr<claHtmlFile> html;

  void SetUp() override {
    store.Assign(u"Id", qint64(12));
    // The marks written into the media folder take this as their file time.
    store.Assign(u"ModificationDate", claDate{1.7e9});
    fields = std::make_unique<claFormFields>(&store, QStringLiteral("Field"), &project);
    // Every group of the text style on, with a generic family: the same CSS on every machine.
    for (const char16_t* k : {u"FieldFontEnabled", u"FieldSizeEnabled", u"FieldColorEnabled", u"FieldStyleEnabled",
                              u"FieldLineSpaceEnabled", u"FieldAlignmentEnabled"})
      store.Assign(k, true);
    store.Assign(u"FieldFont", QStringLiteral("sans-serif"));
    // Needed at the end of the setup because the tests export straight away through site and html.
    NewBuild();
  }
  // html holds a pointer to file, so it goes first, and file goes before the new one is opened on
  // the same path. The new site starts with its own style registry, so rules from an earlier build
  // can't satisfy a check.
  void NewBuild() {
    html.reset();
    file.reset();
    site = Context();
    file = std::make_unique<claTextFile>(site->GetProjectFolder() + QStringLiteral("/index.html"),
                                         QDateTime::currentDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), nullptr, &project);
  }
  QString Css() const { return site->Style->ExportStyle(); }
  // Returns the body of the first rule whose selector list contains exactly this selector, or an
  // empty string. Since whole entries are compared, ".a" doesn't find ".a:checked". The tab at the
  // start of each line is dropped, so expected texts can do without it.
  static QString Block(const QString& css, const QString& selector) {
    for (const QString& rule : css.split(u'}')) {
      const qsizetype open = rule.indexOf(u'{');
      // The piece after the last closing brace has no opening one.
      if (open < 0) continue;
      if (rule.left(open).trimmed().split(QStringLiteral(", ")).contains(selector))
        return rule.mid(open + 1).trimmed().replace(QStringLiteral("\n\t"), QStringLiteral("\n"));
    }
    return {};
  }
  QString Media(const QString& name) const { return site->GetMediaFolder() + u'/' + name; }
};

// The declarations from text style and padding that the controls share. The placeholder is the
// first line-height: 14 for a single-line field and 22 for the text area, list and popup. The
// later line-height of 22 is the same for these four.
const QString kFont = QStringLiteral(
    "font-family:sans-serif;\nfont-size:14px;\ncolor:#000000;\nline-height:%1px;\nfont-weight:normal;\n"
    "font-style:normal;\ntext-decoration:none;\ntext-align:left;\nline-height:22px;\npadding:5px 5px 5px 5px;\n");

}  // namespace

TEST_F(FormFields, DefaultsAndRows) {
  claDynamicVariables other(&project);
  // Assigned before the part is built, so the part's own default must not replace it.
  other.Assign(u"FieldBorderWidth", qint64(3));
  claFormFields part(&other, QStringLiteral("Field"), &project);
  EXPECT_EQ(other.GetInt(u"FieldBorderWidth"), 3);
  EXPECT_EQ(other.GetInt(u"FieldPaddingLeft"), 5) << "the part's 5, not the padding part's 0";
  EXPECT_EQ(other.GetInt(u"FieldBorderArc"), 2);
  EXPECT_EQ(other.GetColor(u"FieldBorderColor"), claColor(0x66, 0x66, 0x66));
  EXPECT_TRUE(other.GetBool(u"FieldColorEnabled"));

  // Builds the rows afresh on each call, so a change in store shows in the next result. Separators
  // have an empty key and appear as "".
  const auto keys = [&] {
    claPropertyRows rows;
    fields->CallBuildProperties(&rows, false);
    QStringList k;
    for (const claPropertyRow& r : rows.Rows()) k << (r.kind == claPropertyRow::Kind::PartRows ? QStringLiteral("part") : r.key);
    return k;
  };
  EXPECT_EQ(keys(), QStringList({"part", "FieldBorderArc", "", "part", "", "FieldBackgroundColor", "FieldBorderWidth",
                                 "FieldBorderColor"}));
  // The colour row depends on the border being on.
  store.Assign(u"FieldHasBorder", false);
  EXPECT_FALSE(keys().contains(QStringLiteral("FieldBorderColor")));
}

TEST_F(FormFields, CssOfEachControlKind) {
  // The width given is the outer one. The CSS width is 400 less two borders of 1 and two paddings
  // of 5, which is 388.
  const QString text = fields->ExportTextStyle(*html, *site, 12, 400);
  EXPECT_TRUE(text.startsWith(u"formElement"));
  EXPECT_EQ(Block(Css(), u'.' + text),
            QStringLiteral("width: 388px;\nheight:22px;\n") + kFont.arg(14) +
                QStringLiteral("border: 1px solid #666666;\nborder-radius:2px;\nbackground-color:#ffffff;\nmargin:0;"));

  // The last argument picks the resize kind: 3 gives both. The height of 70 is used as it is and,
  // like the width, also becomes the minimum.
  const QString area = fields->ExportTextAreaStyle(*html, *site, 12, 400, 70, 3);
  EXPECT_EQ(Block(Css(), u'.' + area),
            QStringLiteral("width:388px;\nmin-width:388px;\nheight:70px;\nmin-height:70px;\n") + kFont.arg(22) +
                QStringLiteral("border: 1px solid #666666;\nborder-radius:2px;\nbackground-color:#ffffff;\nmargin:0;\n"
                               "display:block;\nresize:both;"));

  const QString list = fields->ExportListStyle(*html, *site, 12, 400, 100);
  EXPECT_EQ(Block(Css(), u'.' + list),
            QStringLiteral("width:388px;\nheight:100px;\n") + kFont.arg(22) +
                QStringLiteral("border: 1px solid #666666;\nborder-radius:2px;\nbackground-color:#ffffff;\nmargin:0;"));

  // 300 less the same 12 gives 288. The arrow is a background image whose file name carries the id
  // passed in, 12, and it keeps the right padding of 5 as its distance from the edge.
  const QString popup = fields->ExportPopupStyle(*html, *site, 12, 300);
  EXPECT_EQ(Block(Css(), u'.' + popup),
            QStringLiteral("width:288px;\nbackground-image:url('../media/popupArrow12.svg');\n"
                           "background-repeat:no-repeat;\nbackground-size:auto 80%;\n"
                           "background-position:right 5px center;\n") +
                kFont.arg(22) +
                QStringLiteral("border: 1px solid #666666;\nborder-radius:2px;\nbackground-color:#ffffff;\nmargin:0;"))
      << Css().toStdString();

  // A box takes no width from the caller; its side is the font size 14 plus the paddings, 5 + 14 +
  // 5 = 24.
  const QString box = fields->ExportCheckboxStyle(*html, *site, 12);
  const QString boxRule = QStringLiteral(
      "margin:0px;width:24px;\nheight:24px;\nborder: 1px solid #666666;\nborder-radius:2px;\n"
      "background-color:#ffffff;\nbackground-image:none;\n");
  EXPECT_EQ(Block(Css(), u'.' + box), boxRule + QStringLiteral("margin:0;"));
  // The tick is switched on by a second rule on the same class. The base rule sets no image, so an
  // unticked box stays empty.
  EXPECT_EQ(Block(Css(), u'.' + box + QStringLiteral(":checked")),
            QStringLiteral("background-image:url('../media/checkboxThick12.svg');\nbackground-repeat:no-repeat;\n"
                           "background-position:center;\nbackground-size:70%;"));

  // The line space of the label moves the radio button down: 8 gives a top margin of 8px. This
  // margin comes last in the rule and so overrides the 0px at its start.
  claDynamicVariables labels(&project);
  claFont label(&labels, QStringLiteral("Text"), &project, true, false);
  labels.Assign(u"TextLineSpaceEnabled", true);
  labels.Assign(u"TextLineSpace", qint64(8));
  const QString radio = fields->ExportRadioStyle(*html, *site, 31, label);
  EXPECT_EQ(Block(Css(), u'.' + radio), boxRule + QStringLiteral("margin:8px 0 0 0;"));
  EXPECT_TRUE(Block(Css(), u'.' + radio + QStringLiteral(":checked")).contains(u"radioSelect31.svg"));

  // The same settings and size give the same class; the files are there once.
  EXPECT_EQ(fields->ExportTextStyle(*html, *site, 12, 400), text);
  EXPECT_EQ(fields->ExportPopupStyle(*html, *site, 12, 300), popup);
  for (const char* name : {"popupArrow12.svg", "checkboxThick12.svg", "radioSelect31.svg"})
    EXPECT_TRUE(QFileInfo::exists(Media(QString::fromLatin1(name)))) << name;
}

TEST_F(FormFields, SettingsThatChangeTheCss) {
  // Each case lists fragments that must occur in the rules for a field, an area and a list.
  // Without a border, 400 less the paddings is 390, even with a border width of 3 in the record. A
  // width of 10 less 12 would be negative and becomes 0. An alpha of 127 out of 255 gives 0.5 in
  // the fill, while the border colour drops its alpha.
  const struct {
    const char* what;
    std::vector<std::pair<const char16_t*, claValue>> settings;
    qint64 width, resize;
    std::vector<const char*> text, area, list;
  } cases[] = {
      {"no border: the border takes no room", {{u"FieldHasBorder", false}, {u"FieldBorderWidth", qint64(3)}}, 400, 0,
       {"width: 390px;", "border:none;"}, {"resize:none;"}, {"width:390px;\nheight:100px;", "border:none;"}},
      {"border width 0", {{u"FieldBorderWidth", qint64(0)}}, 400, 1, {"border:none;"}, {"resize:horizontal;"}, {"border:none;"}},
      {"a resize kind out of range", {}, 400, 4, {}, {"resize:none;"}, {}},
      {"resize vertical", {}, 400, 2, {}, {"resize:vertical;"}, {}},
      {"a transparent fill and a transparent border colour",
       {{u"FieldBackgroundColor", claColor(255, 0, 0, 127)}, {u"FieldBorderColor", claColor(0, 0, 255, 200)}}, 400, 0,
       {"background-color:rgba(255, 0, 0, 0.5);", "border: 1px solid #0000ff;"}, {}, {}},
      {"a control narrower than its borders and paddings", {}, 10, 0, {"width: 0px;"}, {"width:0px;"}, {"width:0px;"}},
  };
  for (const auto& c : cases) {
    // A fresh record per case, so settings don't carry over. They are assigned after the part has
    // registered its defaults and replace them.
    claDynamicVariables record(&project);
    record.Assign(u"Id", qint64(3));
    claFormFields part(&record, QStringLiteral("Field"), &project);
    for (const auto& [key, value] : c.settings) record.Assign(key, value);
    NewBuild();
    // Reads the style sheet at the time of the call, so the export in its argument has already
    // added the rule. A failed ASSERT leaves this lambda only, and the remaining checks still run.
    // An empty list of fragments still demands a rule without negative lengths.
    const auto check = [&](const QString& name, const std::vector<const char*>& wanted) {
      const QString block = Block(site->Style->ExportStyle(), u'.' + name);
      ASSERT_FALSE(block.isEmpty()) << c.what;
      for (const char* w : wanted) EXPECT_TRUE(block.contains(QString::fromUtf8(w))) << c.what << "\n" << block.toStdString();
      EXPECT_FALSE(block.contains(QStringLiteral(":-"))) << c.what << ": no negative length";
    };
    check(part.ExportTextStyle(*html, *site, 3, c.width), c.text);
    check(part.ExportTextAreaStyle(*html, *site, 3, c.width, 70, c.resize), c.area);
    check(part.ExportListStyle(*html, *site, 3, c.width, 100), c.list);
  }
}

TEST_F(FormFields, MarksAreRecolouredAndRewrittenOnlyWhenTheirContentChanges) {
  // A colour with three different bytes shows that red, green and blue reach the file in the right
  // order.
  store.Assign(u"FieldColor", claColor(0x12, 0x34, 0x56));
  fields->ExportPopupStyle(*html, *site, 12, 300);
  const QString mark = Media(QStringLiteral("popupArrow12.svg"));
  const QByteArray first = Read(mark);
  EXPECT_TRUE(first.contains("stroke=\"#123456\"")) << first.toStdString();
  EXPECT_FALSE(first.contains("#000000"));
  EXPECT_TRUE(first.contains("\r\n")) << "the site's line ends";
  // The time is the ModificationDate that SetUp put into the record, in seconds since 1970.
  EXPECT_EQ(QFileInfo(mark).lastModified().toSecsSinceEpoch(), 1700000000) << "dated as the owner";

  // The same colour in a later build into the same folder leaves the file alone.
  const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
  {
    // Setting a file time needs an open file. The date differs from the record's, so a rewrite
    // would show as a jump back to 1700000000. The block closes the file before the next build.
    QFile f(mark);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(old, QFileDevice::FileModificationTime);
  }
  NewBuild();
  fields->ExportPopupStyle(*html, *site, 12, 300);
  EXPECT_EQ(QFileInfo(mark).lastModified(), old);

  // A new colour reaches the file; an alpha colour goes in as rgba.
  store.Assign(u"FieldColor", claColor(255, 0, 0, 127));
  NewBuild();
  fields->ExportPopupStyle(*html, *site, 12, 300);
  EXPECT_TRUE(Read(mark).contains("rgba(255, 0, 0, 0.5)")) << Read(mark).toStdString();

  // A media folder that cannot take the file fails the build rather than leaving a stale mark.
  NewBuild();
  QFile::remove(Media(QStringLiteral("checkboxThick12.svg")));
  // A folder under the file's name makes writing the file impossible. A file left there would
  // prevent the folder, so it is removed first.
  QDir().mkpath(Media(QStringLiteral("checkboxThick12.svg")));
  EXPECT_ANY_THROW(fields->ExportCheckboxStyle(*html, *site, 12));
  // ... and leaves nothing pending in the registry.
  site->Style->AddPseudoStyle(QString(), QStringLiteral("color:red;"));
  // Had the failed export left its :checked rule waiting, this call would take it over and the new
  // class would come out with a :checked rule of its own.
  const QString other = site->Style->AddPseudoStyleDone(1, QStringLiteral("x"));
  EXPECT_FALSE(site->Style->ExportStyle().contains(other + QStringLiteral(":checked")));
}

TEST_F(FormFields, TheStyleSheetIsLinkedOncePerPageAndKeptCurrent) {
  // Two controls on one page export the same link; the second call must find it already in the
  // header.
  fields->Export(*html, *site);
  fields->Export(*html, *site);
  const QString link = QStringLiteral("<link rel=\"stylesheet\" href=\"support/formFields/style.css\" type=\"text/css\">");
  EXPECT_EQ(html->HeaderCode().count(link), 1) << html->HeaderCode().toStdString();
  const QString copy = site->GetSupportFolder() + QStringLiteral("/formFields/style.css");
  const QByteArray original = Read(QStringLiteral(SOLVANTO_DATA_FOLDER "/formFields/style.css"));
  EXPECT_EQ(Read(copy), original);
  // A copy left by an older program is replaced by the current one in the next build.
  WriteFile(copy, "/* old */");
  // The new build sees a copy that differs from the program's file and has to overwrite it, not
  // merely check that one exists.
  NewBuild();
  fields->Export(*html, *site);
  EXPECT_EQ(Read(copy), original);
}

TEST_F(FormFields, GlyphsInTheTextColourAreKept) {
  const claColor red(255, 0, 0);
  const QImage tick = fields->GetIconFromColor(QStringLiteral("Tick"), red);
  ASSERT_FALSE(tick.isNull());
  EXPECT_EQ(tick.size(), claFormFields::picFormCheckboxTick().size());
  // Copies of a QImage share a cache key until one is changed, so equal keys mean that the kept
  // glyph came back and wasn't made again. The kind is found whatever its letter case.
  EXPECT_EQ(fields->GetIconFromColor(QStringLiteral("tick"), red).cacheKey(), tick.cacheKey());
  // Black template pixels become the colour, white ones clear.
  bool opaqueRed = false, clear = false;
  for (int y = 0; y < tick.height(); ++y)
    for (int x = 0; x < tick.width(); ++x) {
      const QColor c = tick.pixelColor(x, y);
      opaqueRed |= c.alpha() == 255 && c.red() == 255 && c.green() == 0;
      clear |= c.alpha() == 0;
    }
  EXPECT_TRUE(opaqueRed && clear);
  // There is no glyph of this kind. The request gives a null image and must not disturb the glyphs
  // already kept.
  EXPECT_TRUE(fields->GetIconFromColor(QStringLiteral("Radio"), red).isNull());
  EXPECT_EQ(fields->GetIconFromColor(QStringLiteral("Tick"), red).cacheKey(), tick.cacheKey()) << "cache untouched";
  EXPECT_FALSE(fields->GetIconFromColor(QStringLiteral("Popup"), red).isNull());
  EXPECT_EQ(fields->GetIconFromColor(QStringLiteral("Tick"), red).cacheKey(), tick.cacheKey())
      << "each kind keeps its glyph while the colour stays";
  // Asking for any kind in a new colour discards the kept glyphs of the other kinds too, so the
  // red tick below is a new image.
  EXPECT_FALSE(fields->GetIconFromColor(QStringLiteral("Upload"), claColor(0, 0, 255)).isNull());
  EXPECT_NE(fields->GetIconFromColor(QStringLiteral("Tick"), red).cacheKey(), tick.cacheKey())
      << "another colour makes the glyphs again";
}

TEST_F(FormFields, CheckBoxAndRadioPreviews) {
  // Red for the mark, blue for the border and green for the fill: a single pixel tells which part
  // was drawn there.
  store.Assign(u"FieldColor", claColor(255, 0, 0));
  store.Assign(u"FieldBorderColor", claColor(0, 0, 255));
  store.Assign(u"FieldBackgroundColor", claColor(0, 255, 0));
  claDynamicVariables captions(&project);
  claFont caption(&captions, QStringLiteral("Display"), &project, true, false);
  captions.Assign(u"DisplaySizeEnabled", true);
  captions.Assign(u"DisplaySize", qint64(10));
  QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  qint64 rows[4];
  {
    // The block ends the drawing before the pixels are read.
    claGraphics g(image, 1.0);
    rows[0] = fields->DrawCheckbox(g, 10, 10, caption, QString(), false);
    rows[1] = fields->DrawCheckbox(g, 50, 10, caption, QStringLiteral("Yes"), true);
    rows[2] = fields->DrawRadio(g, 10, 50, caption, QString(), false);
    rows[3] = fields->DrawRadio(g, 50, 50, caption, QStringLiteral("No"), true);
  }
  // The return value is the height the row takes, with or without a caption.
  for (qint64 h : rows) EXPECT_EQ(h, 24) << "the side 5 + 14 + 5 is taller than the caption";
  EXPECT_EQ(image.pixelColor(22, 22), QColor(0, 255, 0)) << "an unticked box is filled";
  EXPECT_EQ(image.pixelColor(10, 22), QColor(0, 0, 255)) << "its 1-pixel border";
  EXPECT_EQ(image.pixelColor(9, 22), QColor(255, 255, 255));
  // The box starts at 10 and is 24 wide, so its last column is 33.
  EXPECT_EQ(image.pixelColor(33, 22), QColor(0, 0, 255)) << "24 wide";
  // The tick is 17 wide at an offset of 3: nothing red outside it, red inside.
  int red = 0, redOutside = 0;
  for (int y = 10; y < 34; ++y)
    for (int x = 50; x < 74; ++x) {
      const QColor c = image.pixelColor(x, y);
      // The limits leave room for smoothed edges, where the red is mixed with the fill.
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
        ++red;
        if (x < 53 || x >= 70 || y < 13 || y >= 30) ++redOutside;
      }
    }
  EXPECT_GT(red, 20);
  EXPECT_EQ(redOutside, 0);
  EXPECT_EQ(image.pixelColor(22, 62), QColor(0, 255, 0)) << "an unselected radio button has no dot";
  // The circle starts at 50 and the dot at 56, so the dot covers 56 to 67: 62 lies in it and 55 is
  // still fill.
  EXPECT_EQ(image.pixelColor(62, 62), QColor(255, 0, 0)) << "the 12-pixel dot at 6, 6";
  EXPECT_EQ(image.pixelColor(55, 62), QColor(0, 255, 0)) << "the dot ends 6 inside the circle";

  // Without a border nothing is stroked.
  store.Assign(u"FieldHasBorder", false);
  // Clears the earlier drawing, whose blue border would otherwise still be there. The fill now
  // reaches the outermost column.
  image.fill(Qt::white);
  {
    claGraphics g(image, 1.0);
    fields->DrawCheckbox(g, 10, 10, caption, QString(), false);
  }
  EXPECT_EQ(image.pixelColor(10, 22), QColor(0, 255, 0));
}

TEST_F(FormFields, FieldAndPopupPreviews) {
  store.Assign(u"FieldColor", claColor(255, 0, 0));
  store.Assign(u"FieldBorderColor", claColor(0, 0, 255));
  store.Assign(u"FieldBackgroundColor", claColor(0, 255, 0));
  QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
  // Counts the pixels in the area that pass the test. right() and bottom() of a QRect are its last
  // column and row, hence the <= in both loops.
  const auto count = [&](QRect area, auto test) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
  };
  const auto isRed = [](QColor c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; };
  // Equal channels between the two limits: black and white don't count, nor do the green fill or
  // the blue border.
  const auto isGrey = [](QColor c) { return c.red() == c.green() && c.green() == c.blue() && c.red() > 60 && c.red() < 220; };
  image.fill(Qt::white);
  {
    claGraphics g(image, 1.0);
    fields->DrawField(g, 10, 10, 200, 34, 2, QStringLiteral("Hello"), QStringLiteral("hint"), 0);
    fields->DrawField(g, 10, 60, 200, 34, 2, QString(), QStringLiteral("hint"), 0);
    // The same width but 80 high, to bring out the scroll bar that the 34-high boxes lack.
    fields->DrawField(g, 10, 100, 200, 80, 2, QString(), QString(), 0);
  }
  EXPECT_EQ(image.pixelColor(10, 27), QColor(0, 0, 255)) << "border";
  EXPECT_EQ(image.pixelColor(100, 12), QColor(0, 255, 0)) << "fill";
  EXPECT_GT(count(QRect(16, 12, 60, 30), isRed), 10) << "the value in the text colour";
  EXPECT_EQ(count(QRect(16, 62, 60, 30), isRed), 0) << "a placeholder is not in the text colour";
  EXPECT_GT(count(QRect(16, 62, 60, 30), isGrey), 5) << "but in the disabled colour";
  // The box ends at column 209; this strip, 194 to 207, lies just inside its right edge, where the
  // scroll bar would be.
  EXPECT_EQ(count(QRect(194, 12, 14, 30), isGrey), 0) << "a short box has no scroll bar";
  EXPECT_GT(count(QRect(194, 102, 14, 76), [](QColor c) { return c != QColor(0, 255, 0); }), 100)
      << "a box at least half as tall as the strip has one";

  image.fill(Qt::white);
  {
    claGraphics g(image, 1.0);
    fields->DrawPopupMenu(g, 10, 10, 200, 34, QString());
  }
  // The arrow ends at the right padding inside the border and is as tall as the inner box.
  EXPECT_GT(count(QRect(180, 16, 24, 22), isRed), 10);
  // The popup ends at column 209. Less the border of 1 and the padding of 5, the arrow's last
  // column is 203, so red must stop before 204.
  EXPECT_EQ(count(QRect(204, 10, 6, 34), isRed), 0);
  EXPECT_EQ(count(QRect(11, 11, 160, 32), isRed), 0);
}
