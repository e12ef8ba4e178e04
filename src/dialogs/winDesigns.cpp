/*
 * Fills a grid of design previews from a folder and keeps one tick box in step with the selection.
 * RefreshDesigns builds three parallel lists in canDesigns, one position per file, and hands the
 * file list to a loader thread. Its results come back through queued signals to Loaded and
 * Finished, which compare the generation they carry with mGeneration and drop those of an earlier
 * listing. DesignsChanged shows the box state that fits the selected entry, and MobileToggled
 * remembers it for the built-in layouts. StopLoader has to run before the lists change or the
 * dialog goes away.
 */
#include "winDesigns.h"

#include "Multilingual.h"
#include "claControlPictures.h"
#include "claDesigns.h"
#include "claDesignsLoadThread.h"
#include "claDialogButton.h"
#include "claFileTypes.h"
#include "claHost.h"
#include "claUiColor.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>

namespace {
// The file types the chooser lists: designs and projects, whatever the letter case of their
// extension (a design copied from another system may arrive as "X.SVD").
bool IsDesignFile(const QFileInfo& info) {
  return MainTypes::Design().Matches(info.fileName()) || MainTypes::Project().Matches(info.fileName());
}
}  // namespace

winDesigns::winDesigns(const QString& designsFolder, bool designMobile, QWidget* parent)
    : claDialogWindow(parent), mDesignsFolder(designsFolder), mDesignMobile(designMobile) {
  setFixedSize(752, 583);
  canDesigns = new claDesigns(this);
  canDesigns->setGeometry(0, 0, 736, 523);
  scrDesigns = new QScrollBar(Qt::Vertical, this);
  scrDesigns->setGeometry(736, 0, 16, 522);
  scrDesigns->setRange(0, 100);
  scrDesigns->setSingleStep(1);
  scrDesigns->setPageStep(20);
  scrDesigns->setTracking(true);
  scrDesigns->hide();
  canDesigns->Bar = scrDesigns;
  PushButton1 = new QPushButton(Multilingual::GetString(QStringLiteral("ButtonMoreDesigns")), this);
  PushButton1->setGeometry(20, 543, 168, 20);
  cheMobile = new QCheckBox(Multilingual::GetString(QStringLiteral("DesignsAddMobileWebsite")), this);
  cheMobile->setGeometry(200, 544, 292, 20);
  proLoad = new QProgressBar(this);
  proLoad->setGeometry(504, 547, 16, 16);
  proLoad->setRange(0, 0);  // turning: how long the previews take is unknown
  proLoad->setTextVisible(false);
  pusCancel = new claDialogButton(this);
  pusCancel->setGeometry(532, 543, 108, 20);
  pusOK = new claDialogButton(this);
  pusOK->setGeometry(652, 543, 80, 20);
  pusOK->setDefault(true);

  // QWidget::update is overloaded, so qOverload<>() picks the form without arguments; the scroll
  // value itself is not passed on.
  connect(scrDesigns, &QScrollBar::valueChanged, canDesigns, qOverload<>(&QWidget::update));
  connect(canDesigns, &claDesigns::Change, this, &winDesigns::DesignsChanged);
  connect(canDesigns, &claDesigns::DoubleClick, this, [this] { Action(pusOK); });
  connect(cheMobile, &QCheckBox::toggled, this, &winDesigns::MobileToggled);
  connect(PushButton1, &QPushButton::clicked, this, [this] {
    const QString link =
        MoreDesignsLink.isEmpty() ? Multilingual::GetString(QStringLiteral("DesignsMoreDesignsLink")) : MoreDesignsLink;
    if (!link.isEmpty()) Host().OpenUrl(QUrl(link));
  });
}

// The loader is stopped in the body, while the members and the child widgets still exist; they are
// destroyed after it.
winDesigns::~winDesigns() { StopLoader(); }

void winDesigns::Event_Open() {
  setWindowTitle(Multilingual::GetString(QStringLiteral("DesignsTitle")));
  // MobileToggled ignores this call because the value equals mDesignMobile, so opening the dialog
  // emits no DesignMobileChanged.
  cheMobile->setChecked(mDesignMobile);
  SetActionButton(pusOK);
  SetCancelButton(pusCancel);
  RefreshDesigns();
}

void winDesigns::Event_ChangeButtonCaption() { pusCancel->setText(Multilingual::GetString(QStringLiteral("ButtonClose"))); }

void winDesigns::Event_Close() { StopLoader(); }

bool winDesigns::LoaderRunning() const { return mOpenThread && mOpenThread->isRunning(); }

void winDesigns::StopLoader() {
  if (mOpenThread) mOpenThread->Stop();
}

void winDesigns::RefreshDesigns() {
  // The running loader reads its own copy of the list, but its results name positions of the
  // listing it was made for: it is stopped before the lists change, and its queued results are
  // told apart by their generation.
  StopLoader();
  mOpenThread.reset();
  ++mGeneration;

  QStringList names;
  const QDir folder(mDesignsFolder);
  if (!mDesignsFolder.isEmpty()) {
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
      // QDir::Hidden lets files with a hidden attribute into the listing, while names that start
      // with a dot are still dropped here.
      if (info.fileName().startsWith(QLatin1Char('.')) || !info.isReadable() || !IsDesignFile(info)) continue;
      names.append(info.fileName());
    }
  }
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });

  // Position 0 of the three lists stays reserved and holds no folder file, so the first design
  // lands at index 1. Two designs give a File of size 3. All three must grow together, since one
  // index addresses them all.
  canDesigns->File.resize(1);
  canDesigns->PreviewPicture.resize(1);
  canDesigns->Info = QStringList{QString()};
  for (const QString& name : names) {
    // The canonical path resolves symbolic links. It is empty for a link whose target is gone,
    // which the next test then skips, as it does a link to a folder. The order stays that of the
    // names in the folder, not of the targets.
    const QFileInfo info(QFileInfo(folder.filePath(name)).canonicalFilePath());
    if (!info.exists() || !info.isReadable() || info.isDir()) continue;
    canDesigns->File.push_back(info.absoluteFilePath());
    canDesigns->PreviewPicture.emplace_back();
    canDesigns->Info.append(QString());
  }
  if (canDesigns->Selected > canDesigns->EntryCount() - 1) canDesigns->Selected = 0;

  mLoadFinished = false;
  mOpenThread = std::make_unique<claDesignsLoadThread>(canDesigns->File, mGeneration);
  // Queued delivery runs both slots in the dialog's own thread, so the grid's lists are written
  // there and not by the loader.
  connect(mOpenThread.get(), &claDesignsLoadThread::Loaded, this, &winDesigns::Loaded, Qt::QueuedConnection);
  connect(mOpenThread.get(), &claDesignsLoadThread::Finished, this, &winDesigns::Finished, Qt::QueuedConnection);
  mOpenThread->start(QThread::LowestPriority);
}

void winDesigns::Loaded(quint64 generation, int index, bool valid, const QString& information, const QImage& preview) {
  // Index 0 is the reserved position, and an index beyond the current list has no place to go. The
  // generation is tested first because an old result can carry an index that is valid in the new
  // listing.
  if (generation != mGeneration || index < 1 || size_t(index) >= canDesigns->File.size()) return;
  if (!valid) {
    // Info stays empty for an invalid design, so DesignsChanged leaves the mobile box unticked for
    // it.
    canDesigns->PreviewPicture[size_t(index)] = claControlPictures::Resource(QStringLiteral("picDesignInvalid.png"));
  } else {
    canDesigns->Info[index] = information;
    canDesigns->PreviewPicture[size_t(index)] =
        preview.isNull() ? claControlPictures::Resource(QStringLiteral("picDefaultDesign.png")) : preview;
  }
  canDesigns->update();
}

void winDesigns::Finished(quint64 generation) {
  if (generation != mGeneration) return;
  mLoadFinished = true;
  proLoad->hide();
}

void winDesigns::DesignsChanged() {
  const qint64 selected = canDesigns->Selected;
  if (selected < claDesigns::kBuiltIns) {
    cheMobile->setEnabled(true);
    // Brings back the remembered state after a folder design had shown its own.
    cheMobile->setChecked(mDesignMobile);
    return;
  }
  cheMobile->setEnabled(false);
  // Maps the grid's selection to a position in the lists: Selected 5 reads Info[1], the first
  // folder file, and Selected 6 reads Info[2].
  const qint64 k = selected - 4;
  const QString info = k < canDesigns->Info.size() ? canDesigns->Info[k] : QString();
  // A design that says it has a mobile site: "Mobile" from the second character on.
  cheMobile->setChecked(info.indexOf(QLatin1String("Mobile"), 0, Qt::CaseInsensitive) >= 1);
}

void winDesigns::MobileToggled(bool value) {
  // The box is also set by DesignsChanged for folder designs. Without the first test such a
  // display value would overwrite the remembered state.
  if (canDesigns->Selected >= claDesigns::kBuiltIns || value == mDesignMobile) return;
  mDesignMobile = value;
  Q_EMIT DesignMobileChanged(value);
}

void winDesigns::paintEvent(QPaintEvent* event) {
  claDialogWindow::paintEvent(event);
  QPainter p(this);
  const auto colors = Host().UiColor();
  const QColor grey = colors ? colors->BorderGrey.ToQColor() : QColor(0xa5, 0xa5, 0xa5);
  // The background picture's height gives the height of the button strip, so the grey line is
  // drawn along the strip's upper edge.
  const int strip = claControlPictures::Resource(QStringLiteral("picDesignsBackground.png")).height();
  p.fillRect(QRect(0, height() - strip, width(), 1), grey);
}
