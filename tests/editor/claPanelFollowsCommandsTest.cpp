// The property panel shows the frame's values after every command that changes them. The rows read
// the store when they are drawn, so what counts is that the panel draws again after the command.
#include "EditorFixture.h"
#include "support/claContextMenuEntry.h"
#include "Multilingual.h"
#include "claContextMenu.h"
#include "claHost.h"
#include "claImportConfirmed.h"
#include "claMediaDialogs.h"
#include "claItemPicture.h"
#include "claMedia.h"
#include "claPropertiesEdit.h"
#include "claSiteFixtures.h"
#include "claSpace.h"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// What the panel's last paint read of the item's frame.
struct PaintWatch : QObject {
  const claDynamicVariables* store = nullptr;
  qint64 paintedWidth = -1, paintedHeight = -1;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && store) {
      paintedWidth = store->GetInt(u"Width");
      paintedHeight = store->GetInt(u"Height");
    }
    return QObject::eventFilter(watched, event);
  }
};

// A picture file of that size in `folder`.
QString Png(const QTemporaryDir& folder, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  const QString file = folder.filePath(QStringLiteral("picture.png"));
  EXPECT_TRUE(image.save(file, "PNG"));
  return file;
}

}  // namespace

// Regression: after "Reset to original size" the Item panel showed 600 x 400 for a frame now
// 1000 x 800, until something else made it draw.
TEST(PanelFollowsCommands, OriginalSizeShowsTheNewFrameInThePanel) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  std::shared_ptr<claMediaDialogs> savedDialogs = std::move(Host().MediaDialogs);
  claMediaDialogs::Install(std::make_unique<claImportConfirmed>());
  struct Restore {
    std::shared_ptr<claMediaDialogs>& saved;
    ~Restore() { Host().MediaDialogs = std::move(saved); }
  } restore{savedDialogs};
  const struct {
    const char* name;
    const char* type;
    const char* entry;
    qint64 width, height;  // the size the command gives the frame's content
  } commands[] = {
      {"a picture's original size", "Picture", "claMenuPictureSetToOrginalSize", 1000, 800},
      {"a video's original size", "Media", "claMenuMediaSetToOrginalSize", 800, 450},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.name);
    EditorFixture f;
    f.project.Dyn().Assign(u"IdCounter", qint64(100));
    claPage* page = claSiteFixtures::AddPage(f.project, 0, QStringLiteral("index"), QStringLiteral("Home"));
    claPageArea* area = claSiteFixtures::AddArea(f.project, *page, 1200, 1000);
    claPageItem* item = claSiteFixtures::AddTypedItem(f.project, *area, QString::fromLatin1(c.type), 20, 20, 600, 400);
    claDynamicVariables& d = item->Dyn();
    if (QLatin1String(c.type) == u"Picture") {
      QTemporaryDir folder;
      ASSERT_TRUE(folder.isValid());
      const qint64 key = f.project.Media().AddMedia(Png(folder, int(c.width), int(c.height)), true, false, true);
      ASSERT_GE(key, 1);
      d.Assign(u"HasPicture", true);
      d.Assign(u"FileId", key);
      d.Assign(u"OrginalWidth", double(c.width));
      d.Assign(u"OrginalHeight", double(c.height));
    } else {
      d.Assign(u"Type", qint64(2));
      d.Assign(u"VideoId", QStringLiteral("dQw4w9WgXcQ"));
      d.Assign(u"OrgWidth", c.width);
      d.Assign(u"OrgHeight", c.height);
    }
    area->Selected = {nullptr, item};
    page->SelectedArea = 1;

    // A window of its own, as the document window's panel beside the canvas: a repaint of the
    // canvas does not draw it.
    claPropertiesEdit panel;
    panel.resize(260, 600);
    f.canvas->SetProperties(&panel);
    f.host.show();
    panel.show();
    f.canvas->SetItem(page, nullptr, true);
    PaintWatch watch;
    watch.store = &d;
    panel.installEventFilter(&watch);
    QCoreApplication::processEvents();
    ASSERT_EQ(watch.paintedWidth, 600) << "the panel drew the frame as it was";

    claRunContextMenuEntry(*item, QString::fromLatin1(c.entry));
    QCoreApplication::processEvents();
    ASSERT_GT(d.GetInt(u"Width"), 600) << "the command gave the frame its original size";
    EXPECT_EQ(watch.paintedWidth, d.GetInt(u"Width")) << "the panel drew the new width";
    EXPECT_EQ(watch.paintedHeight, d.GetInt(u"Height")) << "and the new height";
    f.canvas->SetProperties(nullptr);
  }
}
