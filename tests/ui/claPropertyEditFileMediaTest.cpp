// The audio and video item's main file row and the project's media library button: from the
// panel's rows to a chosen file, its poster and its undo.
#include "ScriptedFileRow.h"
#include "TestVideo.h"
#include "claControlServices.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claItemFactory.h"
#include "claItemMedia.h"
#include "claMedia.h"
#include "claMediaDialogs.h"
#include "claMediaImportDialog.h"
#include "claMediaListEditor.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claPropertyEditFile.h"
#include "claPropertyEditFileMedia.h"
#include "claPropertyEditMedia.h"
#include "claPropertyEditSection.h"
#include "claPropertyEditTextYoutubeId.h"
#include "claPropertyRows.h"
#include "claPropertyRowsPanel.h"
#include "claPropertySections.h"
#include "claSpace.h"
#include "claUndoManager.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
using ScriptedFileMedia = ScriptedFileRow<claPropertyEditFileMedia>;

// The import dialog confirmed with OK; the media list answers as the test says.
class MediaDialogsAnswered : public claMediaDialogs {
 public:
  bool listAnswer = false;
  int listsShown = 0;
  claMediaImportDialog::Button RunImport(claMediaImportDialog&) override { return claMediaImportDialog::Button::OK; }
  bool RunMediaList(claMediaListEditor&) override {
    ++listsShown;
    return listAnswer;
  }
  bool RunComment(QString&) override { return false; }
};

struct MediaOnAPage {
  MediaOnAPage() {
    saved = std::move(Host().MediaDialogs);
    auto answered = std::make_unique<MediaDialogsAnswered>();
    dialogs = answered.get();
    claMediaDialogs::Install(std::move(answered));
    project.Dyn().Assign(u"Retina", false);
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, project.GetId(), 0, QStringLiteral("index")));
    claPage* page = project.Page.back().get();
    auto a = std::make_unique<claPageArea>(&project, nullptr, project.GetId(), QString());
    page->Area.push_back(std::move(a));
    auto made = claItemFactory::Create(QStringLiteral("Media"), &project, std::make_unique<claDynamicVariables>(&project));
    item = dynamic_cast<claItemMedia*>(made.get());
    item->Dyn().Assign(u"Id", project.GetId());
    item->Dyn().Assign(u"Width", qint64(200));
    item->Dyn().Assign(u"Height", qint64(150));
    page->Area.back()->Space[0]->Item.push_back(std::move(made));
  }
  ~MediaOnAPage() { Host().MediaDialogs = std::move(saved); }
  QString Path(const QString& name) const { return QDir(folder.path()).filePath(name); }
  QString Video(const QString& name, int width, int height, const char* container = "avi") {
    TestVideo spec;
    spec.width = width;
    spec.height = height;
    spec.container = container;
    const QString path = Path(name);
    EXPECT_TRUE(WriteTestVideo(path, 3, spec, [](int, QImage& frame) { frame.fill(QColor(20, 60, 220)); }))
        << "this FFmpeg cannot write the test video";
    return path;
  }
  QString File(const QString& name, const QByteArray& bytes) const {
    QFile f(Path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return Path(name);
  }
  std::unique_ptr<ScriptedFileMedia> Row() {
    auto row = std::make_unique<ScriptedFileMedia>(&item->Dyn(), QStringLiteral("Media"), QStringLiteral("FileId"),
                                                   &project.Media(), QString(), item, &project,
                                                   QStringLiteral("HasMedia"));
    row->SetWidth(240);
    return row;
  }
  qint64 Int(const char16_t* key) const { return item->Dyn().GetInt(key); }

  std::shared_ptr<claMediaDialogs> saved;
  MediaDialogsAnswered* dialogs = nullptr;
  claProject project;
  claItemMedia* item = nullptr;
  QTemporaryDir folder;
};

// The keys the row may write, as one text per key for whole-state comparisons.
QStringList Fitted(const claDynamicVariables& d) {
  QStringList out;
  for (const char* key : {"FileId", "HasMedia", "Type", "Width", "Height", "OrgWidth", "OrgHeight", "HasPoster",
                          "PosterId"})
    out << QString::fromLatin1(key) + "=" + d.Lookup(QString::fromLatin1(key), claValue()).ToString();
  return out;
}

const claPropertyRows* RowsWithKey(claPropertySections& sections, const char* key) {
  for (int i = 1; i <= sections.Count(); ++i)
    for (const claPropertyRow& r : sections.Section(i)->rows.Rows())
      if (r.key == QLatin1String(key)) return &sections.Section(i)->rows;
  return nullptr;
}
}  // namespace

// The main file is the fitting row bound to its item; the further sources stay plain file rows; an
// embedded platform video has the identifier row instead.
TEST(PropertyEditFileMedia, PanelMakesTheMainFileRowAndTheIdentifierRowForTheItem) {
  MediaOnAPage f;
  claDynamicVariables& d = f.item->Dyn();
  d.Assign(u"FileId", qint64(5));
  d.Assign(u"HasMedia", true);
  for (qint64 type : {qint64(claItemMedia::Video), qint64(claItemMedia::Audio)}) {
    SCOPED_TRACE(type);
    d.Assign(u"Type", type);
    claPropertySections sections;
    f.item->CallBuildPropertiesSelected(&sections);
    const claPropertyRows* rows = RowsWithKey(sections, "FileId");
    ASSERT_NE(rows, nullptr);
    claPropertyEditSection section(QStringLiteral("Media"));
    claPropertyRowsPanel::Deliver(&section, *rows);
    int main = 0, further = 0;
    for (int i = 1; i <= section.RowCount(); ++i) {
      if (auto* row = dynamic_cast<claPropertyEditFileMedia*>(section.Row(i))) {
        ++main;
        EXPECT_EQ(row->Item(), f.item);
        EXPECT_EQ(row->FileId(), QStringLiteral("FileId"));
        EXPECT_EQ(row->HasFile(), QStringLiteral("HasMedia"));
      } else if (auto* plain = dynamic_cast<claPropertyEditFile*>(section.Row(i))) {
        if (plain->FileId() == QStringLiteral("FileId2")) ++further;
      }
    }
    EXPECT_EQ(main, 1);
    EXPECT_EQ(further, 1);
  }
  d.Assign(u"Type", qint64(claItemMedia::Embed));
  claPropertySections sections;
  f.item->CallBuildPropertiesSelected(&sections);
  const claPropertyRows* rows = RowsWithKey(sections, "VideoId");
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(RowsWithKey(sections, "FileId"), nullptr);
  claPropertyEditSection section(QStringLiteral("Media"));
  claPropertyRowsPanel::Deliver(&section, *rows);
  bool found = false;
  for (int i = 1; i <= section.RowCount(); ++i)
    if (auto* row = dynamic_cast<claPropertyEditTextYoutubeId*>(section.Row(i))) {
      found = true;
      EXPECT_EQ(row->Item(), f.item);
      EXPECT_EQ(row->Type(), claPropertyEditText::TypeIdentifier);
    }
  EXPECT_TRUE(found);
}

// What each kind of file makes of the item, in the row's one undo step.
TEST(PropertyEditFileMedia, ChosenFileSetsKindSizeAndPosterByItsName) {
  struct Case {
    const char* name;
    int videoWidth;  // 0: no video is written, the bytes below are the file
    int videoHeight;
    const char* container;
    const char* bytes;
    bool retina;
    qint64 padding, border;
    qint64 startType;
    qint64 type, width, height, orgWidth, orgHeight;
    bool poster;
    const char* posterName;
  } cases[] = {
      // A video gives its size and its first frame as poster, named before the name's first point.
      {"holiday.trip.mp4", 1920, 1080, "mp4", "", true, 0, 0, 1, 0, 960, 540, 960, 540, true, "holiday.jpg"},
      {"holiday.trip.mp4", 1920, 1080, "mp4", "", false, 0, 0, 1, 0, 1920, 1080, 1920, 1080, true, "holiday.jpg"},
      // Padding and border go around it.
      {"framed.avi.mp4", 66, 50, "avi", "", true, 10, 2, 0, 0, 33 + 24, 25 + 24, 33, 25, true, "framed.jpg"},
      {"clip.ogv", 64, 48, "avi", "", false, 0, 0, 1, 0, 64, 48, 64, 48, true, "clip.jpg"},
      // Audio by name, letter case ignored; "ogg" is audio here. The size stays, no poster.
      {"song.MP3", 0, 0, "", "ID3 not really a song", false, 0, 0, 0, 1, 200, 150, 0, 0, false, ""},
      {"sound.ogg", 0, 0, "", "OggS not really a sound", false, 0, 0, 0, 1, 200, 150, 0, 0, false, ""},
      // A file that is neither: the kind stays, only the natural size goes.
      {"notes.txt", 0, 0, "", "just notes", false, 0, 0, 1, 1, 200, 150, 0, 0, false, ""},
      // Named as a video but no readable one: no poster, the item keeps its size.
      {"broken.mp4", 0, 0, "", "no video in here at all", false, 0, 0, 1, 0, 200, 150, 0, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << (c.retina ? " retina" : ""));
    MediaOnAPage f;
    f.project.Dyn().Assign(u"Retina", c.retina);
    claDynamicVariables& d = f.item->Dyn();
    d.Assign(u"Type", c.startType);
    d.Assign(u"OrgWidth", qint64(11));
    d.Assign(u"OrgHeight", qint64(12));
    for (const char* side : {"Left", "Right", "Top", "Bottom"}) {
      d.Assign(QString(QStringLiteral("Padding") + QLatin1String(side)), c.padding);
      d.Assign(QString(QStringLiteral("Border") + QLatin1String(side) + QStringLiteral("Width")), c.border);
    }
    const QString file = c.videoWidth ? f.Video(QString::fromLatin1(c.name), c.videoWidth, c.videoHeight, c.container)
                                      : f.File(QString::fromLatin1(c.name), QByteArray(c.bytes));
    const QStringList before = Fitted(d);
    auto row = f.Row();
    row->answer = file;
    const int steps = int(f.project.UndoManager()->StepNames().size());
    row->Choose();
    EXPECT_GT(f.Int(u"FileId"), 0);
    EXPECT_TRUE(d.GetBool(u"HasMedia"));
    EXPECT_EQ(f.Int(u"Type"), c.type);
    EXPECT_EQ(f.Int(u"Width"), c.width);
    EXPECT_EQ(f.Int(u"Height"), c.height);
    EXPECT_EQ(f.Int(u"OrgWidth"), c.orgWidth);
    EXPECT_EQ(f.Int(u"OrgHeight"), c.orgHeight);
    EXPECT_EQ(d.GetBool(u"HasPoster"), c.poster);
    if (c.poster) {
      const qint64 poster = f.Int(u"PosterId");
      ASSERT_GT(poster, 0);
      EXPECT_EQ(f.project.Media().GetName(poster), QString::fromLatin1(c.posterName));
      QImage still;
      ASSERT_TRUE(still.loadFromData(f.project.Media().GetMedia(poster), "JPG"));
      EXPECT_EQ(still.size(), QSize(c.videoWidth, c.videoHeight));
      const QColor centre = still.pixelColor(still.width() / 2, still.height() / 2);
      EXPECT_GT(centre.blue(), 170);
      EXPECT_LT(centre.red(), 70);
    } else {
      EXPECT_EQ(f.Int(u"PosterId"), 0);
    }
    // One step for the whole choice; one undo gives every key back.
    ASSERT_EQ(int(f.project.UndoManager()->StepNames().size()), steps + 1);
    f.project.UndoManager()->Undo();
    EXPECT_EQ(Fitted(d), before);
  }
}

// A file that names its video's size but has no frame this program can decode: the size is the
// container's and the poster keys keep what they had.
TEST(PropertyEditFileMedia, VideoWithoutAFrameTakesTheSizeItNamesAndKeepsThePoster) {
  MediaOnAPage f;
  const QString whole = f.Video(QStringLiteral("whole.avi"), 80, 60);
  QFile in(whole);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray bytes = in.readAll();
  // An AVI holds its stream headers before the "movi" list of frames: cut there, the headers stay.
  // Named as an MP4, which the row counts as a video; the decoder goes by the contents.
  const qsizetype movi = bytes.indexOf("movi");
  ASSERT_GT(movi, 0);
  const QString cut = f.File(QStringLiteral("cut.mp4"), bytes.left(movi + 4));
  claControlServices& services = claControlServices::Current();
  ASSERT_TRUE(services.GetStillFromVideo(cut).isNull());
  ASSERT_EQ(services.GetVideoSize(cut), QSize(80, 60));

  claDynamicVariables& d = f.item->Dyn();
  d.Assign(u"HasPoster", true);
  d.Assign(u"PosterId", qint64(77));
  d.Assign(u"Type", qint64(1));
  auto row = f.Row();
  row->answer = cut;
  row->Choose();
  EXPECT_EQ(f.Int(u"Type"), 0);
  EXPECT_EQ(f.Int(u"Width"), 80);
  EXPECT_EQ(f.Int(u"Height"), 60);
  EXPECT_EQ(f.Int(u"OrgWidth"), 80);
  EXPECT_EQ(f.Int(u"OrgHeight"), 60);
  EXPECT_TRUE(d.GetBool(u"HasPoster"));
  EXPECT_EQ(f.Int(u"PosterId"), 77);
}

// Removing the file changes only its key and presence; the same video again reuses its poster.
TEST(PropertyEditFileMedia, RemovalKeepsTheFittedKeysAndTheSamePosterIsOneEntry) {
  MediaOnAPage f;
  const QString video = f.Video(QStringLiteral("same.mp4"), 64, 48);
  auto row = f.Row();
  row->answer = video;
  row->Choose();
  const qint64 poster = f.Int(u"PosterId");
  ASSERT_GT(poster, 0);
  const qsizetype entries = f.project.Media().Count();
  row->Choose();
  EXPECT_EQ(f.Int(u"PosterId"), poster);
  EXPECT_EQ(f.project.Media().Count(), entries);

  QStringList kept = Fitted(f.item->Dyn());
  row->Remove();
  EXPECT_EQ(f.Int(u"FileId"), 0);
  EXPECT_FALSE(f.item->Dyn().GetBool(u"HasMedia"));
  kept[0] = QStringLiteral("FileId=") + claValue(qint64(0)).ToString();
  kept[1] = QStringLiteral("HasMedia=") + claValue(false).ToString();
  EXPECT_EQ(Fitted(f.item->Dyn()), kept);
}

// The project's library button: a cancelled list changes nothing and reports nothing; a confirmed
// one reports a change to the panel.
TEST(PropertyEditMedia, ButtonOpensTheLibraryListAndAnswersWhatItSaid) {
  MediaOnAPage f;
  claPropertyEditMedia row(nullptr, QStringLiteral("Media"), &f.project.Media(), QStringLiteral("Choose..."), nullptr,
                           QString());
  EXPECT_EQ(row.Media(), &f.project.Media());
  struct Probe : claPropertyEditMedia {
    using claPropertyEditMedia::claPropertyEditMedia;
    bool Run() { return Action(); }
  } probe(nullptr, QStringLiteral("Media"), &f.project.Media(), QString(), nullptr, QString());
  const int steps = int(f.project.UndoManager()->StepNames().size());
  f.dialogs->listAnswer = false;
  EXPECT_FALSE(probe.Run());
  EXPECT_EQ(f.dialogs->listsShown, 1);
  EXPECT_EQ(int(f.project.UndoManager()->StepNames().size()), steps);
  f.dialogs->listAnswer = true;
  EXPECT_TRUE(probe.Run());
  EXPECT_EQ(f.dialogs->listsShown, 2);
}
