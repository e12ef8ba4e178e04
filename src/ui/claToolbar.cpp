#include "claToolbar.h"

#include "Multilingual.h"
#include "claControlPictures.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace {
struct ItemSpec {
  const char* name;  // empty for a space
  const char* key;   // language key of the caption; empty: the name itself in every language
  bool toggle;
  bool flexible;  // for a space: flexible (else fixed)
};
constexpr ItemSpec kItems[] = {
    {"Design", "DocumentToolbarDesign", true, false},
    {"Code", "DocumentToolbarCode", true, false},
    {"Preview", "DocumentToolbarPreview", true, false},
    {"", "", false, false},
    {"Publish", "DocumentToolbarPublish", false, false},
    {"Visit", "DocumentToolbarVisit", false, false},
    {"", "", false, true},
    {"Help", "DocumentToolbarHelp", false, false},
    {"Manual", "DocumentToolbarManual", false, false},
    {"News", "DocumentToolbarNews", false, false},
    {"Trevalux", "", false, false},
};

QIcon ToolbarIcon(const char* name) {
  const QImage picture = claControlPictures::Resource(QStringLiteral("picToolbarIcon") + QString::fromLatin1(name) +
                                                      QStringLiteral(".png"));
  return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
}
}  // namespace

claToolbar::claToolbar(QWidget* parent) : QToolBar(parent) {
  setObjectName(QStringLiteral("tolMain"));
  setMovable(false);
  setFloatable(false);
  setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  setIconSize(QSize(24, 24));
  hide();  // until its items are built
}

void claToolbar::SetToggles(QAction* design, QAction* code, QAction* preview) {
  mToggles[0] = design;
  mToggles[1] = code;
  mToggles[2] = preview;
}

QAction* claToolbar::Item(const QString& name) const {
  for (QAction* action : actions())
    if (!name.isEmpty() && action->objectName() == name) return action;
  return nullptr;
}

void claToolbar::RefreshTools() {
  // Taken down from the last item to the first: the name left remembered is that of the first
  // pushed toggle in toolbar order.
  QString pushed;
  bool codeEnabled = false;
  const QList<QAction*> old = actions();
  for (qsizetype i = old.size() - 1; i >= 0; --i) {
    QAction* action = old[i];
    if (action->isCheckable() && action->isChecked()) pushed = action->objectName();
    if (action->objectName() == QLatin1String("Code")) codeEnabled = action->isEnabled();
    removeAction(action);
    const bool windowsOwn = action == mToggles[0] || action == mToggles[1] || action == mToggles[2];
    if (!windowsOwn) delete action;  // a space's widget goes with its action
  }
  int toggle = 0;
  for (const ItemSpec& spec : kItems) {
    const QString name = QString::fromLatin1(spec.name);
    if (name.isEmpty()) {
      auto* space = new QWidget(this);
      if (spec.flexible) space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      else space->setFixedWidth(16);
      addWidget(space);
      continue;
    }
    QAction* action = spec.toggle ? mToggles[toggle++].data() : nullptr;
    if (!action) {
      action = new QAction(this);
      if (spec.toggle) action->setCheckable(true);
      connect(action, &QAction::triggered, this, [this, name] { Q_EMIT Action(name); });
    }
    action->setObjectName(name);
    action->setText(*spec.key ? Multilingual::GetString(QString::fromLatin1(spec.key)) : name);
    action->setIcon(ToolbarIcon(spec.name));
    action->setEnabled(name == QLatin1String("Code") ? codeEnabled : true);
    addAction(action);
  }
  setVisible(true);
  if (!pushed.isEmpty()) {
    for (QAction* action : actions())
      if (action->isCheckable()) action->setChecked(action->objectName() == pushed);
  }
}

void claToolbar::OpenToolbar() {
  RefreshTools();
  if (QAction* design = Item(QStringLiteral("Design"))) design->setChecked(true);
}
