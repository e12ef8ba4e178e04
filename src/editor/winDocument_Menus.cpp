// The document window's menu bar and its binding to the window's commands, the toolbar, the
// enabling of the window's items, and the View, Window and Undo commands the window handles itself.
#include "winDocument.h"

#include "Multilingual.h"
#include "claCodeTextArea.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claHtmTextEdit.h"
#include "claHtmlPreview.h"
#include "claHost.h"
#include "claMenuBar.h"
#include "claProject.h"
#include "claTextAreaSelectAll.h"
#include "claTextFieldSelectAll.h"
#include "claUndoManager.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include "claToolbar.h"
#include <QUrl>

std::function<void(const QUrl&)> winDocument::OpenAddress;
std::function<void(claMenuBar&)> winDocument::BindApplicationItems;
std::function<void(bool)> winDocument::RememberAlignmentGuidesUse;
std::function<void(bool)> winDocument::RememberShowDistanceMeasurements;
QString winDocument::MakerWebsite = QStringLiteral("https://www.trevalux.com/");

namespace {
QString Text(const char* key, const QString& p1 = {}) { return Multilingual::GetString(QString::fromLatin1(key), p1); }
QString Name(const char* name) { return QString::fromLatin1(name); }

// The items whose enabled state only the enabling pass sets; every other item of the window's
// commands is enabled exactly while the window has a handler for it.
const QStringList& ItemsEnabledByState() {
  static const QStringList names{Name("FileSave"),
                                 Name("FileRevertToSaved"),
                                 Name("EditUndo"),
                                 Name("EditRedo"),
                                 Name("WindowProject"),
                                 Name("WindowTools"),
                                 Name("WindowProperties"),
                                 Name("FormatAlignmentGuides"),
                                 Name("FormatLockAlignmentGuides"),
                                 Name("ViewShowDistanceMeasurements")};
  return names;
}

}  // namespace

const QStringList& winDocument::WindowCommandNames() {
  static const QStringList names{
      Name("FormatPreview"),        Name("FileSave"),          Name("FileSaveAs"),
      Name("WindowProject"),        Name("WindowProperties"),  Name("ExportDesign"),
      Name("FileRevertToSaved"),    Name("FormatLockAlignmentGuides"), Name("FilePublishWebsiteAs"),
      Name("EditUndo"),             Name("EditRedo"),          Name("WindowTools"),
      Name("FilePrint"),            Name("FilePageSetup"),     Name("FilePublishWebsite"),
      Name("ExportWebsite"),        Name("FormatAlignmentGuides"), Name("ViewEnterFullScreen"),
      Name("ViewPreviewInBrowser"), Name("ViewHideToolbar"),   Name("ViewShowDistanceMeasurements"),
      Name("ViewDesign"),           Name("ViewCode"),          Name("FileClose")};
  return names;
}

namespace {

// A text field with the focus takes the clipboard commands and the undo of its own text; the
// canvas only gets what no field claims.
bool IsTextField(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
         qobject_cast<const QPlainTextEdit*>(widget);
}

// Whether the focus is in `pane`: a web view keeps it in a child widget of its own.
bool HoldsFocus(const QWidget* pane, const QWidget* focus) {
  return pane && focus && pane->isVisible() && (pane == focus || pane->isAncestorOf(focus));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The menu bar and the binding.

void winDocument::CreateMenus() {
  mMainMenu = new claMenuBar(this);
  mMainMenu->Localize(QCoreApplication::applicationName());
  setMenuBar(mMainMenu);
  // The panels' items carry a check mark for the panel being shown.
  for (const char* name : {"WindowProject", "WindowTools", "WindowProperties"}) MenuItem(Name(name))->setCheckable(true);
  // The bar routes its items to this window (HasMenuHandler, RunMenuHandler) and runs this
  // window's enabling in its pass before a menu shows or a shortcut fires.
  CreateToolbar();
  AddMenuHandlers();
  if (BindApplicationItems) BindApplicationItems(*mMainMenu);
  // The canvas copies the Edit items into its contextual menu; it may be made after the menus.
  QTimer::singleShot(0, this, [this] {
    if (canEditor && !canEditor->MenuBar()) canEditor->SetMenuBar(mMainMenu);
  });
}

QAction* winDocument::MenuItem(const QString& name) const {
  if (!mMainMenu || !mMainMenu->HasItem(name)) return nullptr;
  return mMainMenu->Item(name);
}

void winDocument::BindMenuHandler(const QString& name, std::function<bool()> handler) {
  QAction* item = MenuItem(name);
  if (!handler || !item || mMenuHandlers.contains(name)) return;
  mMenuHandlers.insert(name, std::move(handler));
  mMenuHandlerNames.append(name);
}

bool winDocument::HasMenuHandler(const QString& name) const {
  return mMenuHandlers.contains(name) || claEditor::CommandNames().contains(name);
}

bool winDocument::RunMenuHandler(const QString& name) {
  const auto it = mMenuHandlers.constFind(name);
  if (it != mMenuHandlers.cend()) return (*it)();
  if (!claEditor::CommandNames().contains(name)) return false;
  RunEditCommand(name);
  return true;
}

void winDocument::AddMenuHandlers() {
  const std::pair<const char*, bool (winDocument::*)()> handlers[] = {
      {"FormatPreview", &winDocument::_FormatPreview_Action},
      {"FileSave", &winDocument::_FileSave_Action},
      {"FileSaveAs", &winDocument::_FileSaveAs_Action},
      {"WindowProject", &winDocument::_WindowProject_Action},
      {"WindowProperties", &winDocument::_WindowProperties_Action},
      {"ExportDesign", &winDocument::_ExportDesign_Action},
      {"FileRevertToSaved", &winDocument::_FileRevertToSaved_Action},
      {"FormatLockAlignmentGuides", &winDocument::_FormatLockAlignmentGuides_Action},
      {"FilePublishWebsiteAs", &winDocument::_FilePublishWebsiteAs_Action},
      {"EditUndo", &winDocument::_EditUndo_Action},
      {"EditRedo", &winDocument::_EditRedo_Action},
      {"WindowTools", &winDocument::_WindowTools_Action},
      {"FilePrint", &winDocument::_FilePrint_Action},
      {"FilePageSetup", &winDocument::_FilePageSetup_Action},
      {"FilePublishWebsite", &winDocument::_FilePublishWebsite_Action},
      {"ExportWebsite", &winDocument::_ExportWebsite_Action},
      {"FormatAlignmentGuides", &winDocument::_FormatAlignmentGuides_Action},
      {"ViewEnterFullScreen", &winDocument::_ViewEnterFullScreen_Action},
      {"ViewPreviewInBrowser", &winDocument::_ViewPreviewInBrowser_Action},
      {"ViewHideToolbar", &winDocument::_ViewHideToolbar_Action},
      {"ViewShowDistanceMeasurements", &winDocument::_ViewShowDistanceMeasurements_Action},
      {"ViewDesign", &winDocument::_ViewDesign_Action},
      {"ViewCode", &winDocument::_ViewCode_Action},
      {"FileClose", &winDocument::FileClose},
  };
  for (const auto& entry : handlers) {
    bool (winDocument::*handler)() = entry.second;
    BindMenuHandler(Name(entry.first), [this, handler] { return (this->*handler)(); });
  }
}

// ---------------------------------------------------------------------------------------------
// Enabling.

void winDocument::Event_EnableMenuItems() {
  if (!mMainMenu) return;
  if (canEditor && canEditor->MenuBar() != mMainMenu) canEditor->SetMenuBar(mMainMenu);
  const int page = pagMain ? pagMain->currentIndex() : 0;
  const bool design = page == 0;
  auto item = [this](const char* name) { return MenuItem(Name(name)); };
  auto setEnabled = [&](const char* name, bool enabled) {
    if (QAction* a = item(name)) a->setEnabled(enabled);
  };
  auto setText = [&](const char* name, const char* key) {
    if (QAction* a = item(name)) a->setText(Text(key));
  };

  // The window's commands that have no state of their own: offered exactly while bound.
  for (const QString& name : WindowCommandNames()) {
    if (ItemsEnabledByState().contains(name)) continue;
    if (QAction* a = MenuItem(name)) a->setEnabled(mMenuHandlers.contains(name));
  }
  // The state-enabled ones need their handler too: an unbound one stays off whatever the state.
  auto bound = [this](const char* name) { return mMenuHandlers.contains(Name(name)); };
  // The Export submenu opens only when one of its two commands is there.
  setEnabled("FileExport", bound("ExportWebsite") || bound("ExportDesign"));

  setEnabled("FileSave", bound("FileSave") && (File.isEmpty() || ContentsChanged()));
  setEnabled("FileRevertToSaved", bound("FileRevertToSaved") && !File.isEmpty() && ContentsChanged());

  // Undo and Redo: on the code page they take back the typing in the code view; on the design page
  // they replay the project's journal, captioned with the step they would take back or bring back.
  if (page == 1 && txtCode) {
    setText("EditUndo", "MenuEditUndo");
    setText("EditRedo", "MenuEditRedo");
    setEnabled("EditUndo", txtCode->document()->isUndoAvailable() && !txtCode->isReadOnly());
    setEnabled("EditRedo", txtCode->document()->isRedoAvailable() && !txtCode->isReadOnly());
  } else {
    mMainMenu->EnableUndoItems(mProject ? mProject->UndoManager() : nullptr, design);
  }

  const bool guides = canEditor && canEditor->AlignmentGuideUse;
  setEnabled("FormatAlignmentGuides", design && canEditor);
  setText("FormatAlignmentGuides", guides ? "MenuFormatAlignmentGuidesHide" : "MenuFormatAlignmentGuides");
  const bool locked = mProject && mProject->Dyn().Lookup(u"LockAlignmentGuides", claValue(false)).ToBoolean();
  setEnabled("FormatLockAlignmentGuides", guides && design && mProject);
  setText("FormatLockAlignmentGuides", locked ? "MenuFormatUnlockAlignmentGuides" : "MenuFormatLockAlignmentGuides");
  const bool distances = canEditor && canEditor->DistanceMeasurementsShow;
  setEnabled("ViewShowDistanceMeasurements", design && canEditor);
  setText("ViewShowDistanceMeasurements",
          distances ? "MenuViewShowDistanceMeasurementsHide" : "MenuViewShowDistanceMeasurements");

  // The panels: checked while shown, also while the items are off outside the design page.
  struct Panel {
    const char* name;
    bool shown;
  };
  const Panel panels[] = {
      {"WindowProject", ShowProject},
      {"WindowTools", ShowTools},
      {"WindowProperties", ShowProperties},
  };
  for (const Panel& panel : panels) {
    if (QAction* a = item(panel.name)) {
      a->setChecked(panel.shown);
      a->setEnabled(design && bound(panel.name));
    }
  }

  setText("ViewEnterFullScreen", isFullScreen() ? "MenuViewEnterFullScreenExit" : "MenuViewEnterFullScreen");
  setText("ViewHideToolbar", tolMain && !tolMain->isHidden() ? "MenuViewHideToolbar" : "MenuViewHideToolbarShow");

  // The Edit and Arrange commands: a focused text field takes the clipboard ones, else the canvas
  // on the design page enables what its selection allows.
  for (const QString& name : claEditor::CommandNames())
    if (QAction* a = MenuItem(name)) a->setEnabled(false);
  QWidget* focus = focusWidget();
  if (HoldsFocus(htmTextEdit, focus)) {
    for (const QString& name : claHtmTextEdit::EditCommands()) setEnabled(name.toLatin1().constData(), true);
  } else if (htmPreview && HoldsFocus(htmPreview->ViewWidget(), focus)) {
    for (const QString& name : claHtmlPreview::WebEditCommands()) setEnabled(name.toLatin1().constData(), true);
  } else if (auto* area = qobject_cast<claTextAreaSelectAll*>(focus)) {
    const bool readOnly = area->isReadOnly();
    const bool selection = area->textCursor().hasSelection();
    setEnabled("EditCut", selection && !readOnly);
    setEnabled("EditCopy", selection);
    setEnabled("EditPaste", !readOnly);
    setEnabled("EditClear", selection && !readOnly);
    area->Event_EnableMenuItems(MenuItem(Name("EditSelectAll")), MenuItem(Name("EditDeselectAll")));
  } else if (IsTextField(focus)) {
    bool readOnly = false;
    bool selection = false;
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
      readOnly = line->isReadOnly();
      selection = line->hasSelectedText();
    } else if (auto* text = qobject_cast<QTextEdit*>(focus)) {
      readOnly = text->isReadOnly();
      selection = text->textCursor().hasSelection();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
      readOnly = plain->isReadOnly();
      selection = plain->textCursor().hasSelection();
    }
    setEnabled("EditCut", selection && !readOnly);
    setEnabled("EditCopy", selection);
    setEnabled("EditPaste", !readOnly);
    setEnabled("EditClear", selection && !readOnly);
    setEnabled("EditSelectAll", true);
    setEnabled("EditDeselectAll", selection);
    if (auto* field = qobject_cast<claTextFieldSelectAll*>(focus))
      field->Event_EnableMenuItems(MenuItem(Name("EditSelectAll")), MenuItem(Name("EditDeselectAll")));
  } else if (design && canEditor) {
    canEditor->Event_EnableMenuItems();
  }
}

void winDocument::RunEditCommand(const QString& name) {
  QWidget* focus = focusWidget();
  // The in-place text editor and the preview take the Edit commands while the focus is in them.
  if (HoldsFocus(htmTextEdit, focus) && htmTextEdit->RunEditCommand(name)) return;
  if (htmPreview && HoldsFocus(htmPreview->ViewWidget(), focus)) {
    claHtmlPreview::RunWebEditCommand(htmPreview->WebView(), name);
    return;
  }
  if (auto* code = qobject_cast<claCodeTextArea*>(focus); code && name == QLatin1String("EditPaste")) {
    code->_EditPaste_Action();
    return;
  }
  // The select-all text controls answer Select All and Deselect All themselves.
  const auto selection = [&name](auto* control) {
    if (!control) return false;
    if (name == QLatin1String("EditSelectAll")) return control->_EditSelectAll_Action();
    if (name == QLatin1String("EditDeselectAll")) return control->_EditDeselectAll_Action();
    return false;
  };
  if (selection(qobject_cast<claTextAreaSelectAll*>(focus)) || selection(qobject_cast<claTextFieldSelectAll*>(focus)))
    return;
  if (IsTextField(focus)) {
    static const QHash<QString, const char*> slots{{Name("EditCut"), "cut"},
                                                   {Name("EditCopy"), "copy"},
                                                   {Name("EditPaste"), "paste"},
                                                   {Name("EditSelectAll"), "selectAll"}};
    if (const char* slot = slots.value(name)) {
      QMetaObject::invokeMethod(focus, slot);
    } else if (name == QLatin1String("EditClear")) {
      if (auto* line = qobject_cast<QLineEdit*>(focus))
        line->del();
      else if (auto* text = qobject_cast<QTextEdit*>(focus))
        text->textCursor().removeSelectedText();
      else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        plain->textCursor().removeSelectedText();
    } else if (name == QLatin1String("EditDeselectAll")) {
      if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        line->deselect();
      } else if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        QTextCursor cursor = text->textCursor();
        cursor.clearSelection();
        text->setTextCursor(cursor);
      } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        QTextCursor cursor = plain->textCursor();
        cursor.clearSelection();
        plain->setTextCursor(cursor);
      }
    }
    return;
  }
  if (canEditor && (!pagMain || pagMain->currentIndex() == 0)) canEditor->RunCommand(name);
}

// ---------------------------------------------------------------------------------------------
// The toolbar.

void winDocument::CreateToolbar() {
  tolMain = new claToolbar(this);
  addToolBar(Qt::TopToolBarArea, tolMain);
  // The page toggles are the window's own when the page switching has made them: it pushes them
  // as the page changes, and the toolbar's rebuilds keep them.
  tolMain->SetToggles(tolDesign, tolCode, tolPreview);
  connect(tolMain, &claToolbar::Action, this, &winDocument::tolMain_Action);
  tolMain->OpenToolbar();
  // Code applies to an ordinary page only.
  if (QAction* code = tolMain->Item(Name("Code"))) {
    code->setEnabled(CodeViewApplies);
    connect(this, &winDocument::CodeViewAppliesChanged, code, &QAction::setEnabled);
  }
  if (pagMain) {
    for (int i = 0; i < 3; ++i) {
      static const char* const toggles[] = {"Design", "Code", "Preview"};
      if (QAction* toggle = tolMain->Item(Name(toggles[i]))) toggle->setChecked(pagMain->currentIndex() == i);
    }
  }
}

namespace {
QAction* ToolbarItem(QToolBar* bar, const char* name) {
  if (!bar) return nullptr;
  for (QAction* action : bar->actions())
    if (action->objectName() == QLatin1String(name)) return action;
  return nullptr;
}

void Open(const QUrl& address) {
  if (winDocument::OpenAddress)
    winDocument::OpenAddress(address);
  else
    QDesktopServices::openUrl(address);
}

// The Help menu's item of that name, run as the application binds it.
void TriggerMenuItem(winDocument& window, const char* name) {
  if (QAction* item = window.MenuItem(QString::fromLatin1(name)); item && item->isEnabled()) item->trigger();
}
}  // namespace

void winDocument::tolMain_Action(const QString& itemName) {
  auto is = [&itemName](const char* name) { return itemName == QLatin1String(name); };
  if (is("Design")) {
    RunMenuHandler(Name("ViewDesign"));
  } else if (is("Code")) {
    RunMenuHandler(Name("ViewCode"));
  } else if (is("Preview")) {
    RunMenuHandler(Name("FormatPreview"));
  } else if (is("Publish")) {
    RunMenuHandler(Name("FilePublishWebsite"));
  } else if (is("Visit")) {
    const QString address = mProject ? mProject->Dyn().Lookup(u"PageUrl", claValue(QString())).ToString() : QString();
    if (!address.isEmpty()) {
      Open(QUrl(address));
      return;
    }
    // No address yet: the user is taken to the field where it is entered.
    Host().Beep();
    if (QAction* code = ToolbarItem(tolMain, "Code")) code->setChecked(false);
    if (QAction* preview = ToolbarItem(tolMain, "Preview")) preview->setChecked(false);
    if (QAction* design = ToolbarItem(tolMain, "Design")) design->setChecked(true);
    if (pagMain) pagMain->setCurrentIndex(0);
    Show(0, QStringLiteral("PageUrl"));
  } else if (is("Help")) {
    TriggerMenuItem(*this, "HelpHelp");
  } else if (is("Manual")) {
    const QString address = Text("HelpManualUrl");
    if (!address.isEmpty()) Open(QUrl(address));
  } else if (is("News")) {
    TriggerMenuItem(*this, "HelpTrevaluxNews");
  } else if (is("Trevalux")) {
    if (!MakerWebsite.isEmpty()) Open(QUrl(MakerWebsite));
  }
}

// ---------------------------------------------------------------------------------------------
// View, window and undo commands.

bool winDocument::_WindowProject_Action() {
  // With the toggle on, the sizing takes the width remembered in the preferences.
  SetWidthProject(0, true, false);
  return true;
}

bool winDocument::_WindowTools_Action() {
  SetHeightTools(0, true, false);
  return true;
}

bool winDocument::_WindowProperties_Action() {
  SetWidthProperties(0, true, false);
  return true;
}

bool winDocument::_FormatAlignmentGuides_Action() {
  if (!canEditor) return true;
  canEditor->AlignmentGuideUse = !canEditor->AlignmentGuideUse;
  // The next window that opens starts with this choice.
  if (RememberAlignmentGuidesUse) RememberAlignmentGuidesUse(canEditor->AlignmentGuideUse);
  canEditor->Refresh(false);
  return true;
}

bool winDocument::_ViewShowDistanceMeasurements_Action() {
  if (!canEditor) return true;
  canEditor->DistanceMeasurementsShow = !canEditor->DistanceMeasurementsShow;
  if (RememberShowDistanceMeasurements) RememberShowDistanceMeasurements(canEditor->DistanceMeasurementsShow);
  canEditor->Refresh(false);
  return true;
}

bool winDocument::_FormatLockAlignmentGuides_Action() {
  if (!mProject) return false;
  // A setting of the view rather than of the site: it is saved with the project, but an undo
  // does not take it back.
  claDynamicVariables& d = mProject->Dyn();
  d.Assign(u"LockAlignmentGuides", !d.Lookup(u"LockAlignmentGuides", claValue(false)).ToBoolean());
  SetSaveChanged();
  return false;
}

bool winDocument::_ViewEnterFullScreen_Action() {
  if (isFullScreen())
    showNormal();
  else
    showFullScreen();
  return true;
}

bool winDocument::_ViewHideToolbar_Action() {
  if (tolMain) tolMain->setVisible(tolMain->isHidden());
  return true;
}

bool winDocument::_EditUndo_Action() { return UndoOrRedo(true); }
bool winDocument::_EditRedo_Action() { return UndoOrRedo(false); }

bool winDocument::UndoOrRedo(bool undo) {
  if (pagMain && pagMain->currentIndex() == 1) {
    // The code view's own typing is what the user takes back there; the project's journal keeps
    // its place. The text's change handler marks the document changed when the code changes.
    if (txtCode && !txtCode->isReadOnly()) undo ? txtCode->undo() : txtCode->redo();
    return false;
  }
  claUndoManager* journal = mProject ? mProject->UndoManager() : nullptr;
  if (!journal) return false;
  const qint64 before = journal->Pos();
  undo ? journal->Undo() : journal->Redo();
  // Only a replayed step changes the document; with nothing to replay it stays as it was.
  if (journal->Pos() == before) return false;
  // Drawings kept of the objects the step changed would show them as they were.
  if (canEditor) canEditor->ClearBuffer();
  SetSaveChanged();
  return false;
}
