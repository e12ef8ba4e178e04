/*
 * Lays out a fixed-size window of clickable tiles and fills four of them from the recent list. The
 * constructor builds all the controls but leaves the recent tiles disabled; Event_Open then
 * records the window in sOpen, moves it and calls FillRecents, which keeps each project's URL in
 * its tile's Tag. A click reads that Tag back, looks at the disk a second time and passes the file
 * to claApplication. New and Open take another path, through the menu bar's own commands.
 */
#include "winStart.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claControlPictures.h"
#include "claMenuBar.h"
#include "claRecentMenu.h"
#include "claStartWindowButton.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <cmath>

// A QPointer turns null by itself when its window is destroyed, so Open() cannot return a dangling
// pointer even if Event_Close did not run.
QPointer<winStart> winStart::sOpen;

namespace {

QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

// An empty result means "no such file". toLocalFile is empty for anything but a file URL, and
// isFile turns down folders, so an https address and the URL of a directory both end up empty.
QString FileOfUrl(const QString& url) {
  const QString file = QUrl(url).toLocalFile();
  return !file.isEmpty() && QFileInfo(file).isFile() ? file : QString();
}

// A pointSize of 0 keeps the default size. The text is black whatever the desktop theme, because
// the grey behind it is fixed too; a dark theme's pale text would be hard to read there.
QLabel* NewLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& text, int pointSize,
                 bool bold) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(geometry);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  if (pointSize > 0) font.setPointSize(pointSize);
  font.setBold(bold);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(palette);
  return label;
}

// The product name at 50 points, smaller only as far as this desktop's font needs to show all of
// it in the label's width.
QFont NameFont(QFont font, const QString& text, int width) {
  for (int size = 50; size > 8; --size) {
    // Sizes are in pixels, tried from 50 down to 9. If even 9 is too wide, the font is still
    // returned at 9 and the text is cut off by the label.
    font.setPixelSize(size);
    if (QFontMetrics(font).horizontalAdvance(text) <= width) return font;
  }
  return font;
}

claStartWindowButton* NewTile(QWidget* parent, const QString& name, const QRect& geometry) {
  auto* tile = new claStartWindowButton(parent);
  tile->setObjectName(name);
  tile->setGeometry(geometry);
  return tile;
}

}  // namespace

winStart::winStart(claApplication& app, QWidget* parent) : claWindowMenuWindow(parent), mApp(app) {
  setObjectName(QStringLiteral("winStart"));
  setWindowTitle(Text("StartTitle"));
  auto* content = new QWidget(this);
  content->setObjectName(QStringLiteral("winStartContent"));
  content->setFixedSize(kWidth, kHeight);
  content->setAutoFillBackground(true);
  QPalette palette = content->palette();
  palette.setColor(QPalette::Window, QColor(236, 236, 236));
  content->setPalette(palette);
  setCentralWidget(content);
  // Fixed size: the content's, with whatever the menu bar takes above it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  canLogo = NewLabel(content, "canLogo", QRect(211, 28, 140, 140), QString(), 0, false);
  canLogo->setPixmap(QPixmap::fromImage(claControlPictures::Resource(QStringLiteral("picLogo.png"))));
  canLogo->setScaledContents(true);  // the whole picture over the whole canvas, whatever its shape
  labWelcome = NewLabel(content, "labWelcome", QRect(378, 60, 215, 20), Text("StartWelcomeTo"), 0, true);
  Label2 = NewLabel(content, "Label2", QRect(369, 78, 227, 53),
                    QStringLiteral("Solvanto ") + app.LongVersion().section(QLatin1Char('.'), 0, 0), 0, false);
  // Relies on NewLabel having set the geometry already: width() is the 227 given above, not a
  // width from a layout.
  Label2->setFont(NameFont(Label2->font(), Label2->text(), Label2->width()));
  Label1 = NewLabel(content, "Label1", QRect(410, 183, 176, 20), Text("StartRecentProjects"), 0, true);

  canNew = NewTile(content, QStringLiteral("canNew"), QRect(20, 205, 376, 86));
  canNew->Background = claControlPictures::Resource(QStringLiteral("picStartAction.png"));
  canNew->Icon = claControlPictures::Resource(QStringLiteral("picStartIconNew.png"));
  canNew->Title = Text("StartNewButtonTitle");
  canNew->Explanation = Text("StartNewButtonExplanation");
  canTutorial = NewTile(content, QStringLiteral("canTutorial"), QRect(20, 302, 376, 86));
  canTutorial->Background = canNew->Background;
  canTutorial->Icon = claControlPictures::Resource(QStringLiteral("picStartIconHelp.png"));
  canTutorial->Title = Text("StartTutorialButtonTitle");
  canTutorial->Explanation = Text("StartTutorialButtonExplanation");
  for (int i = 0; i < 4; ++i) {
    // Tiles start 70 apart and are 69 high, which leaves a one-pixel gap between them. The last
    // one is 70 high, so for i = 3 it covers 415 up to 485.
    canRecents[size_t(i)] = NewTile(content, QStringLiteral("canRecents%1").arg(i),
                                    QRect(407, 205 + 70 * i, 376, i == 3 ? 70 : 69));
    // Stays disabled until FillRecents gives the tile a file to open.
    canRecents[size_t(i)]->setEnabled(false);
    connect(canRecents[size_t(i)], &claStartWindowButton::Action, this, [this, i] { canRecents_Action(i); });
  }
  canRecents[0]->Background = claControlPictures::Resource(QStringLiteral("picStartRecentsTop.png"));
  canRecents[3]->Background = claControlPictures::Resource(QStringLiteral("picStartRecentsBottom.png"));

  PushButton2 = new QPushButton(Text("ButtonOpenOtherProject"), content);
  PushButton2->setObjectName(QStringLiteral("PushButton2"));
  PushButton2->setGeometry(581, 497, 202, 25);
  PushButton2->setAutoDefault(false);

  // The commands go the way of the menu's: New and Open as File > New and File > Open.
  auto route = [this](const char* name) {
    // The bar is looked up at the click, not when the window is built. If the menu bar is not a
    // claMenuBar, the cast gives null and the click does nothing.
    if (auto* bar = qobject_cast<claMenuBar*>(menuBar())) bar->Route(QString::fromLatin1(name));
  };
  connect(canNew, &claStartWindowButton::Action, this, [route] { route("FileNew"); });
  connect(PushButton2, &QPushButton::clicked, this, [route] { route("FileOpen"); });
  connect(canTutorial, &claStartWindowButton::Action, this, [this] { mApp.ShowHelpTutorial(); });
}

winStart::~winStart() = default;

winStart* winStart::Open() { return sOpen.data(); }

bool winStart::StartWindowOpen() { return !sOpen.isNull(); }

int winStart::TopOnScreen(int screenHeight, int windowHeight) {
  // A 542 high window on a 1080 high screen gives 538 * 0.5 = 269. A window taller than the screen
  // gives a negative top: 500 and 543 make -21.5, cut to -21, where rounding down would give -22.
  return static_cast<int>(std::trunc((screenHeight - windowHeight) * 0.5));
}

void winStart::Event_Open() {
  sOpen = this;
  // Centred across by the placement; the top halves the main screen's whole height, the part
  // under the desktop's panels included.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect full = screen->geometry();
    // The primary screen need not begin at y = 0 on a desktop with several screens, so its own top
    // is added.
    move(x(), full.top() + TopOnScreen(full.height(), height()));
  }
  FillRecents(claRecentMenu::RecentDocumentURLs());
}

void winStart::Event_Close() {
  // A newer start window may have taken sOpen over already; closing the older one must not clear
  // it.
  if (sOpen == this) sOpen = nullptr;
}

void winStart::FillRecents(const QStringList& urls) {
  size_t j = 0;
  for (const QString& url : urls) {
    if (j == canRecents.size()) break;
    const QString file = FileOfUrl(url);
    // Skipped without advancing j, so a missing file leaves no hole: with a gone, b and c present,
    // b gets tile 0, c gets tile 1, and tiles 2 and 3 are emptied below.
    if (file.isEmpty()) continue;
    claStartWindowButton* tile = canRecents[j++];
    const QDateTime modified = QFileInfo(file).lastModified();
    const QLocale locale;
    tile->setEnabled(true);
    tile->Icon = claControlPictures::Resource(QStringLiteral("picStartIconRecent.png"));
    // Turns doubled ampersands, the menu's way to show a literal one, back into single ones for
    // the tile: "A && B" is shown as "A & B".
    tile->Title = claRecentMenu::DisplayName(url, false).replace(QStringLiteral("&&"), QStringLiteral("&"));
    tile->Explanation = Multilingual::GetString(QStringLiteral("StartModifiedOn"),
                                                locale.toString(modified.date(), QLocale::LongFormat),
                                                locale.toString(modified.time(), QLocale::ShortFormat));
    // The URL is kept, not the path, because claRecentMenu::Remove needs the entry as the list
    // gave it.
    tile->Tag = url;
    tile->update();
  }
  // Goes on from the first unused tile. Clearing matters when FillRecents is called again with a
  // shorter list, or old projects would stay on show.
  for (; j < canRecents.size(); ++j) {
    claStartWindowButton* tile = canRecents[j];
    tile->setEnabled(false);
    tile->Icon = QImage();
    tile->Title.clear();
    tile->Explanation.clear();
    tile->Tag = QVariant();
    tile->update();
  }
}

void winStart::canRecents_Action(int index) {
  // An emptied tile holds an invalid QVariant, which reads as an empty string.
  const QString url = canRecents[size_t(index)]->Tag.toString();
  if (url.isEmpty()) return;
  const QString file = FileOfUrl(url);
  // The file may have been deleted or moved since the tiles were filled, so the earlier check is
  // not enough.
  if (file.isEmpty()) {
    claRecentMenu::Remove(url);
    return;
  }
  mApp.ReadFile(file);
}
