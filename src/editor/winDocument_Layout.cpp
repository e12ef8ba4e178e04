// The document window's shell: the design page's four blocks (project column, canvas column,
// palette strip, property column) with their controls, the sizing of the blocks and their
// splitters, the canvas viewport, the small side controls, and the window's part in the events of
// its canvas, project list and property panel.
#include "winDocument.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStackedWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "Multilingual.h"
#include "claContextMenu.h"
#include "claControlPictures.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claFinishedNote.h"
#include "claGraphicsLibrary.h"
#include "claPageItem.h"
#include "claMenuBar.h"
#include "claTabbar.h"
#include "claClips.h"
#include "claToolPalette.h"
#include "claToolPicture.h"
#include "claHost.h"
#include "claPerformThread.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claProjectList.h"
#include "claProperties.h"
#include "claPropertiesEdit.h"
#include "claPropertyEdit.h"
#include "claPropertyEditSection.h"
#include "claPropertyField.h"
#include "claRememberedSizes.h"
#include "claUiColor.h"
#include "claCodeTextArea.h"
#include "claException.h"
#include "claHtmTextEdit.h"
#include "claHtmlPreview.h"
#include "claNewEditor.h"
#include "claMiniButton.h"
#include "claWindowButton.h"
#include "claCanvasButtonMenu.h"

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

QScrollBar* NewBar(Qt::Orientation orientation, QWidget* parent) {
  auto* bar = new QScrollBar(orientation, parent);
  bar->hide();
  bar->setRange(0, 0);
  bar->setValue(0);
  bar->setSingleStep(1);
  bar->setPageStep(20);
  bar->setTracking(true);  // value changes arrive while the thumb is dragged
  bar->setFocusPolicy(Qt::NoFocus);
  return bar;
}

QColor ToQColor(const claColor& c) { return QColor(c.Red(), c.Green(), c.Blue()); }  // opaque

// The leading number of a text as a whole number toward zero; 0 when the text begins otherwise.
qint64 LeadingNumber(const QString& text) {
  const QString t = text.trimmed();
  qsizetype end = 0;
  if (end < t.size() && (t[end] == u'-' || t[end] == u'+')) ++end;
  while (end < t.size() && (t[end].isDigit() || t[end] == u'.')) ++end;
  bool ok = false;
  const double value = t.left(end).toDouble(&ok);
  return ok && std::isfinite(value) ? qint64(std::trunc(std::clamp(value, -1e12, 1e12))) : 0;
}
}  // namespace

// Keeps each control at its distances to the anchored edges of its parent, as the controls were
// placed for the layout size; and carries the splitters', the activate button's and the window's
// own events to the window's handlers.
class winDocumentShell : public QObject {
 public:
  struct Anchor {
    QPointer<QWidget> widget;
    bool left, top, right, bottom;
    QRect start;
    QSize parentStart;
  };

  explicit winDocumentShell(winDocument* window) : QObject(window), mWindow(window) {}

  // `windowRect` is in window coordinates; `parentOrigin` is the parent's place in them.
  void Place(QWidget* widget, QRect windowRect, QPoint parentOrigin, const char* anchors) {
    const QRect local = windowRect.translated(-parentOrigin);
    widget->setGeometry(local);
    const QString a = QString::fromLatin1(anchors);
    QWidget* parent = widget->parentWidget();
    mAnchors.push_back(Anchor{widget, a.contains(u'L'), a.contains(u'T'), a.contains(u'R'), a.contains(u'B'), local,
                              parent->size()});
    if (!mWatched.contains(parent)) {
      mWatched.append(parent);
      parent->installEventFilter(this);
    }
  }

  void Watch(QWidget* widget) {
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
  }

  QWidget* designPage = nullptr;
  QWidget* codePage = nullptr;
  QWidget* previewPage = nullptr;
  bool opened = false;  // the blocks follow the remembered sizes from the window's opening on

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(object);
    switch (event->type()) {
      case QEvent::Resize:
        if (widget) FollowParent(widget);
        if (widget && widget == designPage && opened) mWindow->ApplyRememberedPanelSizes();
        break;
      case QEvent::WindowActivate:
        if (object == mWindow) mWindow->Event_Activate();
        break;
      case QEvent::Enter:
        if (object == mWindow->canActivate) mWindow->canActivate_MouseEnter();
        break;
      case QEvent::MouseMove:
        return Move(widget, static_cast<QMouseEvent*>(event));
      case QEvent::MouseButtonPress:
        return Press(widget, static_cast<QMouseEvent*>(event));
      case QEvent::MouseButtonRelease:
        if (mDragging == widget) {
          mDragging = nullptr;
          return true;
        }
        break;
      case QEvent::Paint:
        return Paint(widget);
      default:
        break;
    }
    return false;
  }

 private:
  void FollowParent(QWidget* parent) {
    const QSize size = parent->size();
    for (const Anchor& a : mAnchors) {
      if (!a.widget || a.widget->parentWidget() != parent) continue;
      const int dw = size.width() - a.parentStart.width();
      const int dh = size.height() - a.parentStart.height();
      QRect r = a.start;
      if (a.left && a.right) r.setWidth(a.start.width() + dw);
      else if (a.right) r.moveLeft(a.start.left() + dw);
      if (a.top && a.bottom) r.setHeight(a.start.height() + dh);
      else if (a.bottom) r.moveTop(a.start.top() + dh);
      // The canvas's own bars take the lengths the canvas gives them; only their place follows.
      if (qobject_cast<QScrollBar*>(a.widget.data()) && a.widget->isVisible() && parent == mWindow->canEditorArea) {
        if (a.widget == mWindow->scrEditorHorizontal) r.setWidth(a.widget->width());
        if (a.widget == mWindow->scrEditorVertical) r.setHeight(a.widget->height());
      }
      if (a.widget->geometry() != r) a.widget->setGeometry(r);
    }
  }

  bool Move(QWidget* widget, QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (mDragging == widget && (event->buttons() & Qt::LeftButton)) {
      if (widget == mWindow->canToolsArea) mWindow->canToolsArea_MouseDrag(p.x(), p.y());
      if (widget == mWindow->canProjectArea) mWindow->canProjectArea_MouseDrag(p.x(), p.y());
      return true;
    }
    if (event->buttons() != Qt::NoButton) return false;
    if (widget == mWindow->canToolsArea) mWindow->canToolsArea_MouseMove(p.x(), p.y());
    else if (widget == mWindow->canProjectArea) mWindow->canProjectArea_MouseMove(p.x(), p.y());
    else if (widget == mWindow->canProperties) mWindow->canProperties_MouseMove(p.x(), p.y());
    return false;
  }

  bool Press(QWidget* widget, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return false;
    const QPoint p = event->position().toPoint();
    bool taken = false;
    if (widget == mWindow->canToolsArea) taken = mWindow->canToolsArea_MouseDown(p.x(), p.y());
    else if (widget == mWindow->canProjectArea) taken = mWindow->canProjectArea_MouseDown(p.x(), p.y());
    if (taken) mDragging = widget;
    return taken;
  }

  bool Paint(QWidget* widget) {
    if (!widget) return false;
    // The code and preview pages: a grey line between the tool strip and the view below it.
    if (widget == codePage || widget == previewPage) {
      QWidget* below = widget == codePage ? static_cast<QWidget*>(mWindow->txtCode) : mWindow->htmPreview;
      QPainter g(widget);
      g.fillRect(0, below->y() - 1, widget->width(), 1, QColor(0xB2, 0xB2, 0xB2));
      return true;
    }
    const std::shared_ptr<const claUiColor> current = Host().UiColor();
    const claUiColor colours = current ? *current : claUiColor();
    const QColor border = ToQColor(colours.BorderGrey);
    if (widget == mWindow->canToolsArea) {
      QPainter g(widget);
      const int w = widget->width();
      g.fillRect(0, 0, w, 1, border);
      g.fillRect(0, 9, w, 1, border);
      g.fillRect(0, 1, w, 8, ToQColor(colours.PropertiesBackground));
      g.setRenderHint(QPainter::Antialiasing);
      g.setPen(border);
      g.setBrush(Qt::NoBrush);
      g.drawEllipse(QRectF((w - 4) / 2.0, 3, 4, 4));
      return true;
    }
    if (widget == mWindow->canProjectArea) {
      QPainter g(widget);
      const int w = widget->width();
      const int h = widget->height();
      const int b = mWindow->canAddPage->height();
      g.fillRect(93, h - b, w - 93, 1, border);
      g.fillRect(w - 1, 0, 1, h, border);
      g.fillRect(QRect(QPoint(93, h - b + 1), QPoint(w - 2, h - 1)), ToQColor(colours.WindowButtonBackground));
      return true;
    }
    return false;
  }

  winDocument* mWindow;
  std::vector<Anchor> mAnchors;
  QList<QWidget*> mWatched;
  QPointer<QWidget> mDragging;
};

// A test that drives the running program from outside, with the X server's pointer, must know
// where the project list's project entry and pages, the palette's entries, the shown page's areas
// and the property panel's sections and rows are on the screen. With SOLVANTO_PRINT_LAYOUT set, the
// window prints them to standard output as one JSON line after each paint of the list, the canvas,
// the palette or the panel that moved them; the program behaves the same either way.
class winDocumentLayoutReport : public QObject {
 public:
  explicit winDocumentLayoutReport(winDocument* window) : QObject(window), mWindow(window) {
    window->canEditor->installEventFilter(this);
    window->canToolsPalette->installEventFilter(this);
    window->canProjectList->installEventFilter(this);
    window->canProperties->installEventFilter(this);
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The status line comes with its first note, which says more when its button is pressed.
    // (A child is whole only once polished: when it is added it is still being made.)
    if (event->type() == QEvent::ChildPolished && (watched == mWindow || qobject_cast<QStatusBar*>(watched))) {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (qobject_cast<QStatusBar*>(child) || qobject_cast<claFinishedNote*>(child)) child->installEventFilter(this);
    }
    if (watched == mWindow) return false;
    // The canvas lays the page out while it paints: the report follows the paint.
    if (event->type() == QEvent::Paint && !mPending) {
      mPending = true;
      QTimer::singleShot(0, this, [this] {
        mPending = false;
        Report();
      });
    }
    return false;
  }

 private:
  static QJsonArray Box(const QWidget* widget, QRect local) {
    const QPoint at = widget->mapToGlobal(local.topLeft());
    return QJsonArray{at.x(), at.y(), local.width(), local.height()};
  }

  void Report() {
    const claToolPalette* palette = mWindow->canToolsPalette;
    QJsonArray entries;
    for (qint64 n = 1; n <= qint64(mWindow->Tools.Tools().size()); ++n)
      entries.append(QJsonObject{{"caption", mWindow->Tools.Tool(n)->HelpTag},
                                 {"square", Box(palette, palette->EntrySquare(n))}});
    QJsonArray clips;
    if (const claClips* library = palette->Clips())
      for (qint64 n = 1; n <= library->TotalClipsPicture(); ++n)
        if (const QRect square = palette->ClipSquare(n); !square.isNull())
          clips.append(QJsonObject{{"name", library->PictureClip(n)->Name},
                                   {"file", QFileInfo(library->PictureClip(n)->File).fileName()},
                                   {"icon", !library->PictureClip(n)->Icon.isNull()},
                                   {"square", Box(palette, square)}});
    QJsonObject report{{"palette", Box(palette, palette->rect())}, {"entries", entries}, {"clips", clips},
                       {"canvas", Box(mWindow->canEditor, mWindow->canEditor->rect())}};
    // Whether the frames of the pages not shown are still being fitted (a measure of the open
    // waits for its end).
    report.insert("fitting", mWindow->FittingOpenedFrames());
    if (const claProject* project = mWindow->Project()) {
      QJsonArray pages;
      for (size_t i = 1; i < project->Page.size(); ++i) {
        const qint64 id = project->Page[i]->Dyn().GetInt(u"Id");
        const QRect row = mWindow->canProjectList->RowRect(claListKey::Entry(id));
        if (!row.isNull()) pages.append(QJsonObject{{"id", id}, {"row", Box(mWindow->canProjectList, row)}});
      }
      report.insert("pages", pages);
      const QRect projectRow = mWindow->canProjectList->RowRect(claListKey::Group(QString()));
      if (!projectRow.isNull()) report.insert("project", Box(mWindow->canProjectList, projectRow));
    }
    if (const claPage* page = mWindow->canEditor->Page()) {
      QJsonArray areas;
      for (size_t i = 1; i < page->Area.size(); ++i) {
        claPageArea& a = *page->Area[i];
        // The selected items' boxes as their settings place them in the content.
        QJsonArray selected;
        for (size_t s = 1; s < a.Selected.size(); ++s)
          if (const claPageItem* item = a.Selected[s]) {
            const claDynamicVariables& d = item->Dyn();
            selected.append(Box(mWindow->canEditor, QRect(int(a.DrawContentX + d.GetInt(u"Left")),
                                                          int(a.DrawContentY + d.GetInt(u"Top")),
                                                          int(d.GetInt(u"Width")), int(d.GetInt(u"Height")))));
          }
        areas.append(QJsonObject{
            {"id", a.Dyn().GetInt(u"Id")},
            {"box", Box(mWindow->canEditor, QRect(int(a.DrawX), int(a.DrawY), int(a.DrawWidth), int(a.DrawHeight)))},
            {"content", Box(mWindow->canEditor, QRect(int(a.DrawContentX), int(a.DrawContentY),
                                                      int(a.DrawContentWidth), int(a.DrawContentHeight)))},
            {"edited", a.Edit},
            // An item open in place (a text taking the keys) is drawn so, and the paint reports it.
            {"itemEdited", ItemEdited(a)},
            {"items", a.Space.empty() ? 0 : std::max<qint64>(0, qint64(a.Item().size()) - 1)},
            {"selected", selected}});
      }
      report.insert("areas", areas);
    }
    if (const auto* note = mWindow->findChild<claFinishedNote*>()) {
      const auto* open = note->findChild<QPushButton*>(QStringLiteral("btnOpenFolder"));
      report.insert("finished", QJsonObject{{"text", note->Text()},
                                            {"folder", note->Folder()},
                                            {"open", open ? Box(open, open->rect()) : QJsonArray()}});
    }
    report.insert("menus", Menus());
    report.insert("panel", Box(mWindow->canProperties, mWindow->canProperties->rect()));
    report.insert("sections", PanelSections());
    const QByteArray line = "solvanto-layout " + QJsonDocument(report).toJson(QJsonDocument::Compact) + '\n';
    if (line == mLast) return;
    mLast = line;
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
  }

  // The menu bar's menus with their title boxes, and each entry's text and shortcut as the menu
  // shows them (in the interface language).
  QJsonArray Menus() const {
    QJsonArray menus;
    QMenuBar* bar = mWindow->menuBar();
    for (QAction* title : bar->actions()) {
      QJsonArray entries;
      if (QMenu* menu = title->menu())
        for (QAction* entry : menu->actions())
          if (!entry->isSeparator())
            entries.append(QJsonObject{{"text", entry->text()},
                                       {"shortcut", entry->shortcut().toString(QKeySequence::NativeText)}});
      menus.append(QJsonObject{{"title", title->text()}, {"box", Box(bar, bar->actionGeometry(title))}, {"entries", entries}});
    }
    return menus;
  }

  static bool ItemEdited(claPageArea& area) {
    if (area.Space.empty()) return false;
    const auto& items = area.Item();
    return std::any_of(items.begin() + std::min<size_t>(1, items.size()), items.end(),
                       [](const auto& item) { return item && item->Edit; });
  }

  // Each section's title, state and header band; an open section's rows with their captions (empty
  // for separators and messages), their whole box and their value column. The rows' places are
  // those of the panel's last paint, which the report follows.
  QJsonArray PanelSections() const {
    const claPropertiesEdit* panel = mWindow->canProperties;
    const claProperties& content = panel->Properties();
    QJsonArray sections;
    for (qsizetype i = 1; i <= content.SectionCount(); ++i) {
      claPropertyEditSection* section = content.Section(i);
      const bool open = content.IsOpen(i);
      const int top = panel->SectionTop(i);
      QJsonObject entry{{"title", section->Title()},
                        {"open", open},
                        {"header", Box(panel, QRect(1, top - 1, panel->width() - 1, 24))}};
      if (open) {
        QJsonArray rows;
        for (qsizetype r = 1; r <= section->RowCount(); ++r) {
          claPropertyElement* row = section->Row(r);
          const auto* edit = dynamic_cast<const claPropertyEdit*>(row);
          // The section draws its rows from x 5 with its width less 2; a row's value column is the
          // right half of that width, from its middle or right of it where a long caption word
          // widened the caption column.
          const int width = int(row->Width()) - 2;
          const int height = row->CallGetHeight();
          const int value = edit ? std::min(edit->ValueLeft(), width) : width / 2;
          rows.append(QJsonObject{{"caption", edit ? edit->Caption() : QString()},
                                  {"cut", edit && edit->CaptionCut()},
                                  {"box", Box(panel, QRect(5, int(row->Top()), width, height))},
                                  {"value", Box(panel, QRect(value, int(row->Top()), width - value, height))}});
        }
        entry.insert("rows", rows);
      }
      sections.append(entry);
    }
    return sections;
  }

  winDocument* mWindow;
  bool mPending = false;
  QByteArray mLast;
};

void winDocument::CreateControls() {
  mShell = new winDocumentShell(this);
  setAttribute(Qt::WA_DeleteOnClose, false);  // who makes the window decides; tests keep it on the stack
  resize(kLayoutWidth, kLayoutHeight);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  setMaximumSize(32000, 32000);
  // Full-screen capability, set before the window is first shown: a flag change hides a window.
  setWindowFlag(Qt::WindowFullscreenButtonHint, true);
  pagMain->resize(kLayoutWidth, kLayoutHeight);
  QWidget* design = pagMain->widget(0);
  design->resize(kLayoutWidth, kLayoutHeight);
  mShell->designPage = design;
  design->installEventFilter(mShell);
  installEventFilter(mShell);

  // The palette strip: its top 10 rows are the splitter.
  canToolsArea = new QWidget(design);
  canToolsArea->setObjectName(QStringLiteral("canToolsArea"));
  canToolsArea->setGeometry(196, 296, 368, 122);
  canToolsPalette = new claToolPalette(canToolsArea);
  canToolsPalette->setObjectName(QStringLiteral("canToolsPalette"));
  mShell->Place(canToolsPalette, {196, 306, 368, 112}, {196, 296}, "LTRB");
  scrTools = NewBar(Qt::Vertical, canToolsArea);
  mShell->Place(scrTools, {553, 306, 11, 112}, {196, 296}, "TRB");
  canToolsPalette->SetBar(scrTools);
  canToolsPalette->SetTools(&Tools);
  mShell->Watch(canToolsArea);

  // The canvas column.
  canEditorArea = new QWidget(design);
  canEditorArea->setObjectName(QStringLiteral("canEditorArea"));
  canEditorArea->setGeometry(196, 0, 368, 296);
  canEditor = new claEditor(canEditorArea);
  canEditor->setObjectName(QStringLiteral("canEditor"));
  canEditor->setFocusPolicy(Qt::StrongFocus);
  mShell->Place(canEditor, {196, 23, 368, 273}, {196, 0}, "LTRB");
  htmTextEdit = new claHtmTextEdit(canEditor);
  htmTextEdit->setGeometry(35, 36, 84, 61);
  htmTextEdit->hide();
  scrEditorVertical = NewBar(Qt::Vertical, canEditorArea);
  mShell->Place(scrEditorVertical, {548, 23, 16, 258}, {196, 0}, "TRB");
  scrEditorHorizontal = NewBar(Qt::Horizontal, canEditorArea);
  mShell->Place(scrEditorHorizontal, {196, 280, 354, 16}, {196, 0}, "LRB");
  canResponsive = new claTabbar(canEditorArea);
  canResponsive->setObjectName(QStringLiteral("canResponsive"));
  mShell->Place(canResponsive, {196, 0, 368, 23}, {196, 0}, "LTR");

  // The project column with its page buttons.
  canProjectArea = new QWidget(design);
  canProjectArea->setObjectName(QStringLiteral("canProjectArea"));
  canProjectArea->setGeometry(0, 0, 196, 418);
  auto button = [this](const char* name, int left) {
    auto* b = new claWindowButton(canProjectArea);
    b->setObjectName(QString::fromLatin1(name));
    mShell->Place(b, {left, 395, 31, 23}, {0, 0}, "LB");
    return b;
  };
  canDuplicate = button("canDuplicate", 31);
  canAddPage = button("canAddPage", 0);
  canRemove = button("canRemove", 62);
  canActivate = button("canActivate", 93);
  canDuplicate->setEnabled(false);
  canRemove->setEnabled(false);
  canActivate->setEnabled(false);
  canActivate->hide();
  scrProject = NewBar(Qt::Vertical, canProjectArea);
  mShell->Place(scrProject, {184, 0, 11, 395}, {0, 0}, "TRB");
  canProjectList = new claProjectList(canProjectArea);
  mShell->Place(canProjectList, {0, 0, 196, 395}, {0, 0}, "LTRB");
  ProjectListField = new claProjectListField(canProjectList);
  ProjectListField->setGeometry(63, 257, 80, 18);
  canProjectList->SetField(ProjectListField);
  canProjectList->SetBar(scrProject);
  canProjectList->ProjectFile = [this] { return File; };
  scrProject->setRange(0, 0);
  scrProject->setSingleStep(1);
  scrProject->setPageStep(20);
  scrProject->hide();
  scrProject->raise();
  canActivate->raise();
  mShell->Watch(canProjectArea);
  mShell->Watch(canActivate);

  // The property column; its scroll bar sits on the page along the right edge.
  canProperties = new claPropertiesEdit(design);
  canProperties->setObjectName(QStringLiteral("canProperties"));
  canProperties->setGeometry(564, 0, 231, 342);
  txtProperties = new claPropertyField(canProperties);
  txtProperties->setObjectName(QStringLiteral("txtProperties"));
  txtProperties->setGeometry(44, 148, 80, 18);
  txtProperties->hide();
  scrProperties = NewBar(Qt::Vertical, design);
  scrProperties->setGeometry(795, 0, 11, 342);
  popVarSets = new QComboBox(design);
  popVarSets->setObjectName(QStringLiteral("popVarSets"));
  popVarSets->setGeometry(659, 368, 127, 22);
  mShell->Watch(canProperties);

  // The code page and the preview page come with their tool strips (CreateBuildViews); the shell
  // paints the line under each strip and keeps a receiver for what the preview opens elsewhere.
  mShell->codePage = pagMain->widget(1);
  mShell->previewPage = pagMain->widget(2);
  for (QWidget* page : {mShell->codePage, mShell->previewPage}) page->installEventFilter(mShell);
  htmlNewWindow = new QWidget(canPreviewTools);
  htmlNewWindow->setObjectName(QStringLiteral("htmlNewWindow"));
  htmlNewWindow->setGeometry(466, -1000, 128, 30);  // out of sight, as it only receives

  // The web-based editor page: the view leaves a strip at the right for the zoom box.
  QWidget* webEditorPage = pagMain->widget(3);
  webEditorPage->resize(kLayoutWidth, kLayoutHeight);
  newEditor = new claNewEditor(webEditorPage);
  newEditor->setObjectName(QStringLiteral("newEditor"));
  mShell->Place(newEditor, {0, 0, 609, 398}, {0, 0}, "LTRB");
  comZoom = new QComboBox(webEditorPage);
  comZoom->setObjectName(QStringLiteral("comZoom"));
  comZoom->setEditable(true);
  comZoom->setCompleter(nullptr);
  comZoom->addItems({QStringLiteral("50"), QStringLiteral("80"), QStringLiteral("100"), QStringLiteral("150"),
                     QStringLiteral("300"), QStringLiteral("200"), QStringLiteral("500")});
  comZoom->setCurrentIndex(2);
  mShell->Place(comZoom, {654, 20, 80, 20}, {0, 0}, "TR");

  timDesigns.setSingleShot(true);
  timDesigns.setInterval(1);
  connect(&timDesigns, &QTimer::timeout, this, &winDocument::timDesigns_Action);

  // --- Events.
  connect(scrProperties, &QScrollBar::valueChanged, canProperties, [this] { canProperties->Invalidate(false); });
  connect(canEditor, &claEditor::ToolsRebuilt, canToolsPalette, &claToolPalette::Invalidate);
  connect(canResponsive, &claTabbar::Open, canResponsive, &claTabbar::RefreshTabs);
  connect(canResponsive, &claTabbar::ResetTabs, this, &winDocument::canResponsive_ResetTabs);
  connect(scrProject, &QScrollBar::valueChanged, canProjectList, [this] { canProjectList->update(); });
  mTextEditBackground.setSingleShot(true);
  mTextEditBackground.setInterval(100);
  connect(&mTextEditBackground, &QTimer::timeout, this, [this] {
    // The in-place editor shows a picture of the canvas behind it: take it anew at the new place.
    htmTextEdit->hide();
    htmTextEdit->UpdateBackground();
    htmTextEdit->show();
    htmTextEdit->SetFocus();
  });
  for (QScrollBar* bar : {scrEditorVertical, scrEditorHorizontal}) {
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      canEditor->update();
      if (htmTextEdit->isVisible()) mTextEditBackground.start();
    });
  }
  // The editor's page scrolled to bring the caret into view: the canvas scrolls as far, within its
  // bars' range, and repaints the item there when the events are next handled.
  htmTextEdit->ScrollCanvasBy = [this](int dx, int dy) {
    const auto scroll = [](QScrollBar* bar, int by) {
      if (by == 0) return 0;
      const int from = bar->value();
      bar->setValue(from + by);
      return bar->value() - from;
    };
    return QPoint(scroll(scrEditorHorizontal, dx), scroll(scrEditorVertical, dy));
  };
  canEditor->MouseWheelHandler = [this](int x, int y, int dx, int dy) { return canEditor_MouseWheel(x, y, dx, dy); };
  connect(comZoom, &QComboBox::currentTextChanged, this, [this] { comZoom_Change(); });
  ZoomEditor = [this](qint64 zoom) { newEditor->Zoom(zoom); };
  connect(canEditor, &claEditor::Open, this, [this] {
    canEditor->SetBars(scrEditorHorizontal, scrEditorVertical);
    canEditor->SetTextEdit(htmTextEdit);
#ifdef SOLVANTO_WEBENGINE
    // Without the web engine the text items edit on the canvas.
    canEditor->SetWebTextEdit(htmTextEdit);
#endif
  });
  connect(canEditor, &claEditor::ItemChanged, this, &winDocument::canEditor_ItemChanged);
  connect(canEditor, &claEditor::Shown, this, [this](qint64 id) {
    if (canProjectList && mProject && canProjectList->Project() == mProject.get()) canProjectList->Follow(id);
  });
  connect(canEditor, &claEditor::SetSaveChanges, this, &winDocument::SetSaveChanged);
  connect(canEditor, &claEditor::TitleChanged, this, &winDocument::SetTitle);
  connect(canEditor, &claEditor::VarSetsChange, this, &winDocument::canEditor_VarSetsChange);
  connect(canProperties, &claPropertiesEdit::PropertyChanged, this, &winDocument::canProperties_PropertyChanged);
  connect(canProperties, &claPropertiesEdit::MouseDragged, this,
          [this](int x, int y) { canProperties_MouseDrag(x, y); });
  canProperties->SetMouseDownHandler([this](int x, int y) { return canProperties_MouseDown(x, y); });
  // Whether one open section closes the others is the user's preference as it stands at each opening.
  canProperties->SetPropertiesCloseSource([] { return Host().PropertiesClose(); });
  connect(popVarSets, &QComboBox::currentIndexChanged, this, [this] { popVarSets_Change(); });
  connect(this, &winDocument::ProjectListSelected, this, [this] { canProjectList_Change(); });
  connect(canProjectList, &claProjectList::Change, this, [this] { Q_EMIT ProjectListSelected(canProjectList->ListId); });
  connect(canProjectList, &claProjectList::EditItem, this, [this] { canProjectList_EditItem(); });
  connect(canAddPage, &claWindowButton::ConstructingMenu, this, [this] {
    claContextMenu menu;
    canAddPage_ConstructingMenu(menu);
    mAddMenuActions.clear();
    for (const claContextMenu::Entry& entry : menu.Entries()) {
      if (entry.separator) {
        canAddPage->AddSeperator();
      } else {
        canAddPage->AddMenuItem(entry.caption);
        mAddMenuActions.push_back(entry.action);
      }
    }
  });
  connect(canAddPage, &claWindowButton::MenuAction, this, [this](const QVariant& chosen) {
    // The entries are numbered in the order they were added, from 1.
    const qint64 tag = chosen.toLongLong();
    if (tag >= 1 && tag <= qint64(mAddMenuActions.size()) && mAddMenuActions[size_t(tag - 1)])
      mAddMenuActions[size_t(tag - 1)]();
  });
  connect(canDuplicate, &claWindowButton::Action, this, [this] { canDuplicate_Action(); });
  connect(canRemove, &claWindowButton::Action, this, [this] { canRemove_Action(); });
  connect(canActivate, &claWindowButton::Action, this, [this] { canActivate_Action(); });
  connect(&timOpen, &QTimer::timeout, this, &winDocument::timOpen_Action);
  canProjectList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(canProjectList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu;
    canProjectList_ConstructContextualMenu(&menu, at.x(), at.y());
    menu.exec(canProjectList->mapToGlobal(at));
  });

  // --- What the controls are given when they open (they open with the window, here at once).
  struct Side {
    claWindowButton* button;
    const char* icon;
    const char* tip;
  };
  for (const Side& s : {Side{canDuplicate, "picIconCopy.png", "DocumentHelpTagDuplicate"},
                        Side{canAddPage, "picIconAdd.png", "DocumentHelpTagAdd"},
                        Side{canRemove, "picIconDelete.png", "DocumentHelpTagRemove"},
                        Side{canActivate, "picIconActivate.png", "DocumentHelpTagDeactivate"}}) {
    s.button->Icon = claControlPictures::Resource(QString::fromLatin1(s.icon));
    s.button->SetHelpTag(Text(s.tip));
  }
  struct Mini {
    claMiniButton* button;
    const char* icon;
    const char* tip;
  };
  for (const Mini& m : {Mini{canDeleteCustomCode, "picIconDelete.png", "DocumentDeleteCustomCodeHelpTag"},
                        Mini{canNotAllocatedCustomCode, "picIconCode.png", "DocumentNotAllocatedCustomCode"},
                        Mini{canBrowserExternalPreview, "picMiniButtonIconExternalPreview.png", "MenuViewPreviewInBrowser"},
                        Mini{canBrowserBack, "picMiniButtonIconBack.png", "ButtonBack"}}) {
    m.button->Icon = claControlPictures::Resource(QString::fromLatin1(m.icon));
    m.button->SetHelpTag(Text(m.tip));
  }
  canBrowserExternalPreview->setEnabled(true);
  canAddPage->Type = claWindowButton::MenuButton;
  canActivate->setVisible(true);
  canProperties->SetField(txtProperties);
  canProperties->SetBar(scrProperties);
  canProperties->SetEditor(canEditor);
  canProperties->resize(canProperties->width(), design->height());
  scrProperties->resize(scrProperties->width(), design->height());
  mShell->Place(canProperties, canProperties->geometry(), {0, 0}, "TB");  // the column's height follows
  mShell->Place(scrProperties, scrProperties->geometry(), {0, 0}, "TRB");
  mShell->Place(popVarSets, popVarSets->geometry(), {0, 0}, "RB");
  popVarSets->hide();  // the window shows no variant-set choice
  // The canvas takes the tab bar's row; nothing shows the tab bar again.
  canResponsive->OpenStrip();
  canResponsive->hide();
  canEditor->setGeometry(0, 0, canEditorArea->width(), canEditorArea->height());
  scrEditorVertical->setGeometry(scrEditorVertical->x(), 0, scrEditorVertical->width(),
                                 scrEditorVertical->height() + 23);
  mShell->Place(canEditor, canEditor->geometry(), {0, 0}, "LTRB");
  mShell->Place(scrEditorVertical, scrEditorVertical->geometry(), {0, 0}, "TRB");
  if (qEnvironmentVariableIsSet("SOLVANTO_PRINT_LAYOUT")) new winDocumentLayoutReport(this);
}

// ---------------------------------------------------------------------------------------------
// Opening and activation

std::function<std::unique_ptr<claProject>(winDocument&)> winDocument::NewProject;

void winDocument::setVisible(bool visible) {
  if (visible && !mShellOpened && !BuildFailed) {
    // Everything that can fail while the window opens runs before it is shown: a window that
    // cannot be built is reported and stays hidden, never shown half-made.
    try {
      Event_OpenBeforeResize();
      for (claWindowButton* b : {canDuplicate, canAddPage, canRemove, canActivate}) b->EnsureOpen();
      for (claMiniButton* b : {canDeleteCustomCode, canNotAllocatedCustomCode, canBrowserExternalPreview, canBrowserBack})
        b->EnsureOpen();
    } catch (const std::exception& e) {
      BuildFailed = true;
      Host().Error(Multilingual::GetString(QStringLiteral("DocumentWindowBuildError")) + QLatin1Char('\n') +
                   QString::fromUtf8(e.what()));
    }
  }
  if (visible && BuildFailed) return;
  claWindowMenuWindow::setVisible(visible);
}

void winDocument::Event_OpenBeforeResize() {
  if (mShellOpened) return;
  ShowProject = ShowTools = ShowProperties = BlankWindow = true;
  // A window that gets its project before it opens (a file read into it) keeps that one.
  if (!mProject) {
    std::unique_ptr<claProject> project =
        NewProject ? NewProject(*this) : std::make_unique<claProject>(canEditor, this, std::make_unique<claDynamicVariables>());
    if (!project) throw claNilObjectException(QStringLiteral("winDocument: no project"));
    SetProject(std::move(project));
  }
  JoinDocumentWindows();
  canEditor->SetPagesList(canProjectList);
  canEditor->SetTools(&Tools);
  Tools.Editor = canEditor;
  canEditor->SetProperties(canProperties);
  canEditor->SetProject(mProject.get());
  mShellOpened = true;
}

void winDocument::OpenShell() {
  Event_OpenBeforeResize();
  canEditor->setFocus(Qt::OtherFocusReason);
  const claRememberedSizes& sizes = claRememberedSizes::Current();
  SetWidthProject(sizes.ProjectWidth(), false, false);
  SetHeightTools(sizes.ToolsHeight(), false, false);
  SetWidthProperties(sizes.PropertiesWidth(), false, false);
  mShell->opened = true;
}

void winDocument::AttachProject() {
  if (!canEditor) return;
  claProject* project = mProject.get();
  if (project) {
    project->Editor = canEditor;
    project->ItemView = canEditor;
  }
  if (canProjectList) canProjectList->SetProject(project);
  if (mShellOpened) canEditor->SetProject(project);
}

void winDocument::DetachProject() {
  if (!canEditor || !canEditor->Project()) return;
  // The canvas and the panel forget the old project's objects before they go.
  canEditor->SetProject(nullptr);
  canEditor->SetItem(nullptr, nullptr, false);
  if (canProjectList) canProjectList->SetProject(nullptr);
}

void winDocument::Event_Activate() {
  if (htmTextEdit && htmTextEdit->isVisible()) return;
  if (canEditor) canEditor->setFocus(Qt::ActiveWindowFocusReason);
}

void winDocument::timOpen_Action() {
  if (canEditor) canEditor->Refresh(true);
  if (PerformThread) PerformThread->Run();
}

// ---------------------------------------------------------------------------------------------
// Column and palette sizing

void winDocument::ApplyRememberedPanelSizes() {
  const claRememberedSizes& sizes = claRememberedSizes::Current();
  SetWidthProject(sizes.ProjectWidth(), false, true);
  SetHeightTools(sizes.ToolsHeight(), false, true);
  SetWidthProperties(sizes.PropertiesWidth(), false, true);
}

void winDocument::SetWidthProject(qint64 size, bool toggle, bool force) {
  claRememberedSizes& sizes = claRememberedSizes::Current();
  if (toggle) {
    ShowProject = !ShowProject;
    size = sizes.ProjectWidth();
  } else if (!force) {
    if (size < kProjectWidthMin) {
      ShowProject = false;
      sizes.SetProjectWidth(kProjectWidthMin);
    } else {
      ShowProject = true;
    }
  }
  const int pageHeight = pagMain->widget(0)->height();
  int left = 0;
  if (ShowProject) {
    sizes.SetProjectWidth(size);
    canProjectArea->setGeometry(0, 0, int(std::clamp<qint64>(size, 0, 32000)), pageHeight);
    canProjectArea->setVisible(true);
    left = canProjectArea->x() + canProjectArea->width();
  } else {
    canProjectArea->setVisible(false);
  }
  // A project column wider than the room leaves the canvas column empty, never of negative width.
  const int width = std::max(0, canProperties->x() - left);
  canEditorArea->setGeometry(left, canEditorArea->y(), width, canEditorArea->height());
  canToolsArea->setGeometry(left, canToolsArea->y(), width, canToolsArea->height());
}

void winDocument::SetHeightTools(qint64 size, bool toggle, bool force) {
  claRememberedSizes& sizes = claRememberedSizes::Current();
  const int pageHeight = pagMain->widget(0)->height();
  // The canvas column keeps at least 150 pixels, also when the palette is toggled back on.
  const qint64 limit = std::max<qint64>(0, pageHeight - 150);
  if (toggle) {
    ShowTools = !ShowTools;
    size = sizes.ToolsHeight();
  } else if (!force) {
    if (std::min(size, limit) < kToolsHeightMin) {
      ShowTools = false;
      sizes.SetToolsHeight(kToolsHeightMin);
    } else {
      ShowTools = true;
    }
  }
  size = std::min(size, limit);
  if (ShowTools) {
    sizes.SetToolsHeight(size);
    canToolsArea->setGeometry(canToolsArea->x(), pageHeight - int(size), canToolsArea->width(), int(size));
    canToolsArea->setVisible(true);
    canEditorArea->setGeometry(canEditorArea->x(), 0, canEditorArea->width(), canToolsArea->y());
  } else {
    canToolsArea->setVisible(false);
    canEditorArea->setGeometry(canEditorArea->x(), 0, canEditorArea->width(), pageHeight);
  }
}

void winDocument::SetWidthProperties(qint64 size, bool toggle, bool force) {
  claRememberedSizes& sizes = claRememberedSizes::Current();
  if (toggle) {
    ShowProperties = !ShowProperties;
    size = sizes.PropertiesWidth();
  } else if (!force) {
    if (size < kPropertiesWidthMin) {
      ShowProperties = false;
      sizes.SetPropertiesWidth(kPropertiesWidthMin);
    } else {
      ShowProperties = true;
    }
  }
  QWidget* page = pagMain->widget(0);
  const int pageWidth = page->width();
  size = std::clamp<qint64>(size, 0, 32000);
  if (ShowProperties) {
    sizes.SetPropertiesWidth(size);
    const int width = int(size) - (scrProperties->isVisibleTo(page) ? scrProperties->width() : 0);
    canProperties->setGeometry(pageWidth - int(size), 0, std::max(0, width), page->height());
    canProperties->setVisible(true);
  } else {
    canProperties->setVisible(false);
    canProperties->setGeometry(pageWidth, 0, canProperties->width(), page->height());
  }
  const int width = std::max(0, std::min(canProperties->x(), pageWidth) - canEditorArea->x());
  canEditorArea->resize(width, canEditorArea->height());
  canToolsArea->resize(width, canToolsArea->height());
}

// ---------------------------------------------------------------------------------------------
// Splitters

void winDocument::canToolsArea_MouseMove(int, int y) {
  canToolsArea->setCursor(y <= 10 ? Qt::SplitVCursor : Qt::ArrowCursor);
}

bool winDocument::canToolsArea_MouseDown(int, int y) {
  if (canToolsArea->cursor().shape() != Qt::SplitVCursor) return false;
  StartY = y;
  return true;
}

void winDocument::canToolsArea_MouseDrag(int, int y) {
  SetHeightTools(pagMain->widget(0)->height() + StartY - (canToolsArea->y() + y), false, false);
}

void winDocument::canProjectArea_MouseMove(int x, int y) {
  const int w = canProjectArea->width();
  const int h = canProjectArea->height();
  const bool zone = x >= w - 3 || (x >= w - 10 && y >= h - canAddPage->height());
  canProjectArea->setCursor(zone ? Qt::SplitHCursor : Qt::ArrowCursor);
}

bool winDocument::canProjectArea_MouseDown(int x, int) {
  if (canProjectArea->cursor().shape() != Qt::SplitHCursor) return false;
  StartX = canProjectArea->width() - x;
  return true;
}

void winDocument::canProjectArea_MouseDrag(int x, int) { SetWidthProject(x + StartX, false, false); }

void winDocument::canProperties_MouseMove(int x, int) {
  canProperties->setCursor(x >= 0 && x <= 2 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

bool winDocument::canProperties_MouseDown(int x, int) {
  if (canProperties->cursor().shape() == Qt::SplitHCursor) {
    StartX = x;
    return true;
  }
  // A press on the panel ends typing elsewhere, except in the in-place text editor.
  if (!(htmTextEdit && htmTextEdit->hasFocus())) canEditor->setFocus(Qt::MouseFocusReason);
  return false;
}

void winDocument::canProperties_MouseDrag(int x, int) {
  SetWidthProperties(StartX + pagMain->widget(0)->width() - (canProperties->x() + x), false, false);
}

// ---------------------------------------------------------------------------------------------
// Canvas viewport

bool winDocument::canEditor_MouseWheel(int, int, int deltaX, int deltaY) {
  scrEditorHorizontal->setValue(int(std::clamp<qint64>(scrEditorHorizontal->value() + 3LL * deltaX, INT_MIN, INT_MAX)));
  scrEditorVertical->setValue(int(std::clamp<qint64>(scrEditorVertical->value() + 3LL * deltaY, INT_MIN, INT_MAX)));
  return false;
}

void winDocument::comZoom_Change() {
  const qint64 zoom = LeadingNumber(comZoom->currentText());
  // A zoom of nothing or less would leave the web-based editor blank; a huge one would stall it.
  if (zoom <= 0) return;
  EditorZoom = std::clamp<qint64>(zoom, kZoomMin, kZoomMax);
  if (ZoomEditor) ZoomEditor(EditorZoom);
}

// ---------------------------------------------------------------------------------------------
// Side controls and the panels' events

void winDocument::canActivate_MouseEnter() {
  claPage* page = mProject ? mProject->GetPage(ListId()) : nullptr;
  const bool active = page && page->Dyn().GetBool(u"Active");
  canActivate->SetHelpTag(Text(active ? "DocumentHelpTagDeactivate" : "DocumentHelpTagActivate"));
}

void winDocument::canEditor_ItemChanged(claPage* page, claPageArea*) {
  SetTitle();
  bool applies = false;
  if (page && mProject) {
    // The keys are read from the project's own page: a template page has none there.
    if (claPage* own = mProject->GetPage(page->Dyn().GetInt(u"Id")))
      applies = own->Dyn().GetString(u"Alias").isEmpty() && !own->Dyn().GetBool(u"IsExternalMenuLink");
  }
  if (applies != CodeViewApplies) {
    CodeViewApplies = applies;
    Q_EMIT CodeViewAppliesChanged(applies);
  }
}

void winDocument::canProjectList_Change() {
  const qint64 id = ListId();
  canRemove->setEnabled(id != 0 && id != 1);
  canDuplicate->setEnabled(id != 0);
  canActivate->setEnabled(id != 0 && id != 1 && mProject && mProject->GetPage(id));
}

void winDocument::canProjectList_EditItem() { SetSaveChanged(); }

bool winDocument::canProjectList_ConstructContextualMenu(QMenu* base, int, int) {
  canAddPage->GetMenu()->AppendTo(base);
  canDuplicate->GetMenu()->AppendTo(base);
  canRemove->GetMenu()->AppendTo(base);
  canActivate_MouseEnter();
  canActivate->GetMenu()->AppendTo(base);
  base->addSeparator();
  if (ContextMenuHelp)
    ContextMenuHelp(base);
  else if (mMainMenu)
    mMainMenu->AddContextualMenuHelp(base);
  return false;
}

void winDocument::canProperties_PropertyChanged() {
  SetSaveChanged();
  canEditor->update();
}

void winDocument::Show(qint64 id, const QString& propertyName) { claShow(this, id, propertyName); }

// ---------------------------------------------------------------------------------------------
// Responsive variants

void winDocument::canResponsive_ResetTabs() {
  const std::shared_ptr<const claUiColor> current = Host().UiColor();
  const claUiColor colours = current ? *current : claUiColor();
  const double scale = devicePixelRatioF();
  claGraphicsLibrary pictures;
  auto icon = [&](const char* name, const claColor& c) {
    const QImage source = claToolPicture(QString::fromLatin1(name));
    if (source.isNull()) return QImage();  // a missing picture leaves the tab without it
    QImage picture = pictures.ColorizeIcon(source, ToQColor(c), scale);
    picture.setDevicePixelRatio(scale);
    return picture;
  };
  // One button of three pictures (normal, under the pointer, pressed), shared by the variant tabs.
  auto button = std::make_shared<const std::vector<QImage>>(std::vector<QImage>{
      icon("picTabbarInvisible", colours.TabbarFont), icon("picTabbarInvisible", colours.TabbarButtonHover),
      icon("picTabbarInvisible", colours.TabbarButtonActive)});
  canResponsive->AddTab(QStringLiteral("Responsive"), 1, QVariant(), icon("picTabbarResponsive", colours.TabbarFont),
                        nullptr);
  for (const char* caption : {"Standard", "Mobil", "Dark Mode"})
    canResponsive->AddTab(QString::fromLatin1(caption), 0, QVariant(), QImage(), button);
}

void winDocument::canEditor_VarSetsChange(const QStringList& names) {
  {
    const QSignalBlocker quiet(popVarSets);
    popVarSets->clear();
    popVarSets->addItems(names);
  }
  // The first row is selected when there is one, and that switches to its set as a choice would.
  if (popVarSets->count() > 0) {
    if (popVarSets->currentIndex() != 0) popVarSets->setCurrentIndex(0);
    else popVarSets_Change();
  }
}

void winDocument::popVarSets_Change() {
  claDynamicVariables::SetVarSet(std::max(0, popVarSets->currentIndex()));
  canEditor->ClearBuffer();
  canEditor->UpdateSelection(true);
}
