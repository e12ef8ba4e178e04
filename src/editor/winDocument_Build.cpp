// The views of the document window that the preview, code and export builds show their results in,
// and the starts of those builds and of a publish.
#include "winDocument.h"

#include "Multilingual.h"
#include "claCodeTextArea.h"
#include "claEditor.h"
#include "claHost.h"
#include "claHtmlExportThread.h"
#include "claHtmlPreview.h"
#include "claHtmlPreviewThread.h"
#include "claHtmlPublishThread.h"
#include "claMiniButton.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claThreadBudget.h"
#include "claWebEngineRoom.h"
#include "winHostingDone.h"
#include "winPublishDone.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString Text(const char* key, const QString& p1 = {}) { return Multilingual::GetString(QString::fromLatin1(key), p1); }

// The bar's small icons, drawn rather than loaded: a glyph in the control's text colour.
QImage Glyph(const QString& glyph, const QColor& colour) {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter g(&image);
  g.setRenderHint(QPainter::TextAntialiasing);
  QFont font = g.font();
  font.setPixelSize(20);
  font.setBold(true);
  g.setFont(font);
  g.setPen(colour);
  g.drawText(image.rect(), Qt::AlignCenter, glyph);
  return image;
}

QWidget* ToolBar(QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setFixedHeight(42);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(13, 10, 13, 10);
  row->setSpacing(12);
  return bar;
}

claMiniButton* BarButton(QWidget* bar, const char* name, const QImage& icon, const QString& helpTag) {
  auto* button = new claMiniButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setFixedSize(22, 22);
  button->Icon = icon;
  button->SetHelpTag(helpTag);
  button->setFocusPolicy(Qt::NoFocus);
  bar->layout()->addWidget(button);
  return button;
}

// The result of a publish in a box of the window. It does not hold up the job's finish, nor the
// window: the build is done with, and the user reads it at leisure; a box that only informs
// blocks nothing, so no quit or close waits on one the desktop left unshown. One result at a
// time: an earlier one still there goes. An address that is no plain https host name shows the
// result without it.
void ShowPublishResult(winDocument& window, const QString& hostingAddress) {
  for (QDialog* earlier : window.findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
    if (qobject_cast<winPublishDone*>(earlier) || qobject_cast<winHostingDone*>(earlier)) earlier->deleteLater();
  const QString address = winHostingDone::SiteAddress(hostingAddress);
  claDialogWindow* result = nullptr;
  if (address.isEmpty()) {
    result = new winPublishDone(&window);
  } else {
    auto* hosting = new winHostingDone(&window);
    hosting->SetAddress(address);
    result = hosting;
  }
  result->setAttribute(Qt::WA_DeleteOnClose);
  result->setWindowModality(Qt::NonModal);
  result->show();
}

}  // namespace

void winDocument::CreateBuildViews() {
  pagMain = new QStackedWidget(this);
  pagMain->addWidget(new QWidget(pagMain));  // 0: the design page, where the canvas goes

  // 1: the code view under its bar.
  auto* codePage = new QWidget(pagMain);
  auto* codeColumn = new QVBoxLayout(codePage);
  codeColumn->setContentsMargins(0, 0, 0, 0);
  codeColumn->setSpacing(0);
  canCodeTools = ToolBar(codePage);
  canCodeTools->setObjectName(QStringLiteral("canCodeTools"));
  canDeleteCustomCode = BarButton(canCodeTools, "canDeleteCustomCode", Glyph(QStringLiteral("\u2715"), Qt::black),
                                  Text("DocumentDeleteCustomCodeHelpTag"));
  canNotAllocatedCustomCode = BarButton(canCodeTools, "canNotAllocatedCustomCode", CodeIcon(false),
                                        Text("DocumentNotAllocatedCustomCode"));
  canDeleteCustomCode->setEnabled(false);
  canNotAllocatedCustomCode->setEnabled(false);
  staCodeExplanation = new QLabel(canCodeTools);
  staCodeExplanation->setObjectName(QStringLiteral("staCodeExplanation"));
  canCodeTools->layout()->addWidget(staCodeExplanation);
  static_cast<QHBoxLayout*>(canCodeTools->layout())->addStretch(1);
  codeColumn->addWidget(canCodeTools);
  txtCode = new claCodeTextArea(codePage);
  txtCode->LockModified = true;  // empty and locked on every page but the filled code view
  codeColumn->addWidget(txtCode, 1);
  pagMain->addWidget(codePage);

  // 2: the preview pane under its bar.
  auto* previewPage = new QWidget(pagMain);
  auto* previewColumn = new QVBoxLayout(previewPage);
  previewColumn->setContentsMargins(0, 0, 0, 0);
  previewColumn->setSpacing(0);
  canPreviewTools = ToolBar(previewPage);
  canPreviewTools->setObjectName(QStringLiteral("canPreviewTools"));
  canBrowserBack = BarButton(canPreviewTools, "canBrowserBack", Glyph(QStringLiteral("\u2190"), Qt::black),
                             Text("ButtonBack"));
  canBrowserBack->setEnabled(false);
  staBrowserPath = new QLabel(canPreviewTools);
  staBrowserPath->setObjectName(QStringLiteral("staBrowserPath"));
  staBrowserPath->setTextFormat(Qt::PlainText);  // a file name is no markup
  canPreviewTools->layout()->addWidget(staBrowserPath);
  static_cast<QHBoxLayout*>(canPreviewTools->layout())->addStretch(1);
  canBrowserExternalPreview = BarButton(canPreviewTools, "canBrowserExternalPreview",
                                        Glyph(QStringLiteral("\u2197"), Qt::black), Text("MenuViewPreviewInBrowser"));
  previewColumn->addWidget(canPreviewTools);
  htmPreview = new claHtmlPreview(previewPage);
  previewColumn->addWidget(htmPreview, 1);
  pagMain->addWidget(previewPage);

  pagMain->addWidget(new QWidget(pagMain));  // 3: the web-based editor
  if (!centralWidget()) setCentralWidget(pagMain);

  // The toolbar's page toggles: the command that switches to a page leaves its own pushed alone.
  tolDesign = new QAction(Text("MenuViewDesign"), this);
  tolCode = new QAction(Text("MenuViewCode"), this);
  tolPreview = new QAction(Text("MenuViewPreview"), this);
  for (QAction* toggle : {tolDesign, tolCode, tolPreview}) toggle->setCheckable(true);
  tolDesign->setChecked(true);
  connect(tolDesign, &QAction::triggered, this, [this] { ShowDesign(); });
  connect(tolCode, &QAction::triggered, this, [this] { ShowCode(); });
  connect(tolPreview, &QAction::triggered, this, [this] { PreviewWebsite(false); });

  timScrollCode.setSingleShot(true);
  timScrollCode.setInterval(10);
  connect(&timScrollCode, &QTimer::timeout, this, [this] {
    txtCode->verticalScrollBar()->setValue(int(txtCode->StoredScrollposition));
    txtCode->horizontalScrollBar()->setValue(int(txtCode->StoredScrollpositionX));
  });

  connect(pagMain, &QStackedWidget::currentChanged, this, &winDocument::pagMain_Change);
  connect(txtCode, &claCodeTextArea::TextChange, this, &winDocument::txtCode_TextChange);
  connect(canDeleteCustomCode, &claMiniButton::Action, this, &winDocument::canDeleteCustomCode_Action);
  connect(canNotAllocatedCustomCode, &claMiniButton::Action, this, &winDocument::canNotAllocatedCustomCode_Action);
  connect(htmPreview, &claHtmlPreview::TitleChanged, this, &winDocument::htmPreview_TitleChanged);
  connect(htmPreview, &claHtmlPreview::SetPath, this, &winDocument::htmPreview_SetPath);
  connect(canBrowserBack, &claMiniButton::Action, this, [this] { htmPreview->GoBack(); });
  connect(canBrowserExternalPreview, &claMiniButton::Action, this, [this] { PreviewWebsite(true); });
}

QImage winDocument::CodeIcon(bool red) {
  return Glyph(QStringLiteral("</>"), red ? claCodeTextArea::SnippetColor() : QColor(Qt::black));
}

QString winDocument::EmptyPreviewPage() { return claHtmlPreview::EmptyPage(); }

void winDocument::EndInPlaceEdit() {
  if (!canEditor) return;
  claPageArea* area = canEditor->Area();
  if (!area) {
    claPage* page = canEditor->Page();
    if (!page || page->SelectedArea < 1 || page->SelectedArea >= qint64(page->Area.size())) return;
    area = page->Area[size_t(page->SelectedArea)].get();
  }
  if (!area || area->Selected.size() < 2 || !area->Selected[1] || !area->Selected[1]->Edit) return;
  // An item that keeps its edit (its handler answers true) keeps it: the build then reads what the
  // item holds so far.
  if (!area->Selected[1]->CallEditDeactivate(0, 0)) area->StopEdit(-32000, -32000);
}

void winDocument::PreviewWebsite(bool external) {
  // What the user gives from now on waits for the job, also before its sheet shows.
  HoldScope hold(*this);
  // The browser preview leaves the code view up; its edits belong in the site all the same.
  if (!PrepareForJob()) return;
  if (!external) {
    // The web engine ends the process when a thread is refused: it starts only with room for its
    // threads beside the build's, which run while the page loads.
    QString reason;
    if (!claWebEngineRoom::Enough(claThreadBudget::Process().Threads() + 1, &reason)) {
      Host().Error(reason);
      return;
    }
  }
  auto job = std::make_shared<claHtmlPreviewThread>(this, Text("DocumentBuildWebsite"), true);
  job->External = external;
  htmPreview->LoadPage(EmptyPreviewPage());
  if (!external) {
    tolDesign->setChecked(false);
    tolCode->setChecked(false);
    tolPreview->setChecked(true);
    PreviewTitle.clear();
    htmPreview->ResetHistory();
    pagMain->setCurrentIndex(2);
  }
  job->Run();  // the job keeps itself while it runs; its finish shows the page
}

void winDocument::PublishWebsite(bool update) {
  HoldScope hold(*this);
  if (!PrepareForJob()) return;
  std::make_shared<claHtmlPublishThread>(this, Text("DocumentBuildWebsite"), update)->Run();
}

bool winDocument::_ExportWebsite_Action() {
  HoldScope hold(*this);
  if (!PrepareForJob()) return true;
  // The job asks for the folder when it starts and refuses a target that would take the project
  // or files it did not make with it.
  std::make_shared<claHtmlExportThread>(this, Text("DocumentBuildWebsite"))->Run();
  return true;
}

bool winDocument::_FormatPreview_Action() {
  PreviewWebsite(false);
  return true;
}

bool winDocument::_ViewPreviewInBrowser_Action() {
  PreviewWebsite(true);
  return true;
}

bool winDocument::_FilePublishWebsite_Action() {
  PublishWebsite(true);
  return true;
}

bool winDocument::_FilePublishWebsiteAs_Action() {
  PublishWebsite(false);
  return true;
}

void winDocument::htmPreview_TitleChanged(const QString& title) {
  PreviewTitle = title;
  SetTitle();
}

void winDocument::htmPreview_SetPath(const QString& path) {
  if (path.isEmpty()) {
    staBrowserPath->clear();
  } else {
    QString base = PreviewFolder.isEmpty() ? QString() : QUrl::fromLocalFile(PreviewFolder).toString();
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    // A page of the latest build by its path in the site; anything else by its whole address.
    if (!base.isEmpty() && path.startsWith(base, Qt::CaseInsensitive))
      staBrowserPath->setText(path.right(path.size() - base.size() + 1));
    else
      staBrowserPath->setText(path);
  }
  canBrowserBack->setEnabled(htmPreview->CanGoBack());
  canBrowserBack->update();
}

void winDocument::ShowWebsitePublishedMessage(bool update, const QString& hostingDomain) {
  bool told = false;
  const std::shared_ptr<claUserNotifications> notifications = Host().UserNotifications();
  if (notifications && notifications->Available()) {
    claUserNotification message;
    message.Title = Text(update ? "PublishFinishNotificationTitleUpdate" : "PublishFinishNotificationTitle");
    message.Text = Text(update ? "PublishFinishNotificationMessageUpdate" : "PublishFinishNotificationMessage");
    message.ActionCaption = Text("PublishFinishNotificationAction");
    message.ActionAddress = Text("DocumentBuildShowcaseLink");
    notifications->SendNotification(message);
    told = true;
  }
  // A quick re-publish ends with the notification; where the desktop has none, the result window
  // tells it instead, so that no publish ends without a word.
  if (update && told) return;
  ShowPublishResult(*this, hostingDomain);
}
