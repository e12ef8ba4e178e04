/*
 * Builds the about window at fixed pixel positions and keeps it to one at a time. ShowShared is
 * the way in: it makes a window when sOpen is empty, centres it once, then brings it forward.
 * Escape and the close shortcut both end in _FileClose_Action, whose close() also deletes the
 * window.
 */
#include "winAbout.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claControlPictures.h"
#include "claLabelLink.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

// A QPointer turns null when the window is deleted, so nothing has to reset it on close.
QPointer<winAbout> winAbout::sOpen;

winAbout* winAbout::ShowShared(claApplication& app) {
  if (!sOpen) {
    sOpen = new winAbout(app);
    // Runs for a new window only, so one the user has moved stays where it is. The constructor's
    // fixed size makes rect() right before the first show: on a 1920 x 1080 screen at the origin,
    // (959, 539) less (174, 135) puts the corner at (785, 404).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      sOpen->move(screen->geometry().center() - sOpen->rect().center());
  }
  sOpen->show();
  sOpen->raise();
  sOpen->activateWindow();
  return sOpen.data();
}

winAbout::winAbout(claApplication& app) : QWidget(nullptr, Qt::Dialog | Qt::WindowCloseButtonHint), mApp(app) {
  setObjectName(QStringLiteral("winAbout"));
  setAttribute(Qt::WA_DeleteOnClose, true);
  setFixedSize(349, 271);

  Canvas1 = new QLabel(this);
  Canvas1->setObjectName(QStringLiteral("Canvas1"));
  Canvas1->setGeometry(114, 17, 120, 120);
  Canvas1->setPixmap(QPixmap::fromImage(claControlPictures::Resource(QStringLiteral("picLogo.png"))));
  Canvas1->setScaledContents(true);  // scaled to the canvas, not cropped, proportions not kept

  staName = new QLabel(this);
  staName->setObjectName(QStringLiteral("staName"));
  staName->setGeometry(20, 143, 309, 20);
  staName->setAlignment(Qt::AlignCenter);
  staName->setTextFormat(Qt::PlainText);
  QFont bold = staName->font();
  bold.setBold(true);
  staName->setFont(bold);

  QFont small = font();
  // Relative to the window's own font: 10 points become 8.5. The link below starts from this font
  // too.
  small.setPointSizeF(small.pointSizeF() * 0.85);
  staCopyright = new QLabel(this);
  staCopyright->setObjectName(QStringLiteral("staCopyright"));
  staCopyright->setGeometry(20, 184, 309, 48);
  staCopyright->setWordWrap(true);
  staCopyright->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  staCopyright->setTextFormat(Qt::PlainText);  // the language file's text, never markup
  staCopyright->setFont(small);

  Label5 = new claLabelLink(app.MakerWebSiteAddress, this);
  Label5->setObjectName(QStringLiteral("Label5"));
  Label5->setGeometry(20, 237, 309, 14);
  Label5->setAlignment(Qt::AlignCenter);
  QFont link = small;
  link.setUnderline(true);
  Label5->setFont(link);

  // Cmd+W while the window is in front: it has no menu bar of its own to route it.
  auto* close = new QAction(this);
  close->setShortcut(QKeySequence::Close);
  close->setShortcutContext(Qt::WindowShortcut);
  connect(close, &QAction::triggered, this, [this] { _FileClose_Action(); });
  addAction(close);

  setWindowTitle(Multilingual::GetString(QStringLiteral("AboutTitle"), mApp.GetAppName(false)));
  SetVersion();
  staCopyright->setText(Multilingual::GetString(QStringLiteral("AboutCopyright"), mApp.LongVersion()));
}

void winAbout::SetVersion() { staName->setText(mApp.GetAppName(false)); }

bool winAbout::_FileClose_Action() {
  close();
  return true;
}

void winAbout::keyPressEvent(QKeyEvent* event) {
  // Only a bare Escape closes; with Shift or another modifier held it goes to the base class like
  // other keys.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    _FileClose_Action();
    return;
  }
  QWidget::keyPressEvent(event);
}
