// The project list's inline rename field.
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claProjectList.h"
#include "claUndoManager.h"

#include <QFocusEvent>
#include <QKeyEvent>

// Runs one inline rename at a time. StartEdit loads the name of whichever entry pointer was set
// beforehand, and StopEdit or CancelEdit ends the edit through Finish, which hides the field and
// drops the pointers again. TextChanged tells typed changes from the loaded text, and mEnding
// keeps the focus loss caused by hiding from ending the edit a second time.
claProjectListField::claProjectListField(QWidget* parent) : claTextFieldSelectAll(parent) {
  setObjectName(QStringLiteral("ProjectListField"));
  setFixedHeight(18);
  hide();
  connect(this, &QLineEdit::textChanged, this, [this] { TextChanged = true; });
}

QString claProjectListField::EditText(const claPage& page) {
  const claDynamicVariables& d = page.Dyn();
  const QString name = d.GetString(u"Name");
  if (d.GetBool(u"HasSubPages") || d.GetBool(u"Directory") || !d.GetString(u"Alias").isEmpty() ||
      d.GetBool(u"IsExternalMenuLink"))
    return name;
  return name + QLatin1Char('.') + page.GetSuffix();
}

void claProjectListField::StartEdit() {
  QString text;
  if (Page) text = EditText(*Page);
  else if (TemplatePage) text = TemplatePage->Dyn().GetString(u"Name");
  else if (TemplateArea) text = TemplateArea->Dyn().GetString(u"Name");
  else return;
  setText(text);
  show();
  raise();
  setFocus(Qt::OtherFocusReason);
  // Only the part before the first dot is preselected, so typing replaces "about" in "about.html"
  // and leaves the suffix; a text without a dot is selected whole.
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  setSelection(0, int(dot < 0 ? text.size() : dot));
  // Must come after setText, which fires textChanged and so sets the flag; otherwise an untouched
  // field would count as edited.
  TextChanged = false;
}

bool claProjectListField::StopEdit() {
  if (mEnding) return false;
  mEnding = true;
  bool written = false;
  claProject* project = ParentProjectList ? ParentProjectList->Project() : nullptr;
  if (TextChanged && project) {
    const QString entered = text();
    claDynamicVariables* store = nullptr;
    QString name;
    bool valid = false;
    if (Page) {
      const claDynamicVariables& d = Page->Dyn();
      const qint64 id = d.GetInt(u"Id");
      const qint64 parent = d.GetInt(u"Parent");
      if (!d.GetString(u"Alias").isEmpty()) {
        valid = project->IsNameValidAlias(entered, id, parent);
        name = entered;
      } else {
        valid = project->IsNameValidPage(entered, id, parent);
        // The naming rules saw the whole entry, but only the part before the first dot is stored:
        // "about.html" gives "about". An alias name above keeps its dots.
        const qsizetype dot = entered.indexOf(QLatin1Char('.'));
        name = dot < 0 ? entered : entered.left(dot);
      }
      store = &Page->Dyn();
    } else if (TemplatePage) {
      valid = project->IsNameValidTemplatePage(entered, TemplatePage->Dyn().GetInt(u"Id"));
      name = entered;
      store = &TemplatePage->Dyn();
    } else if (TemplateArea) {
      valid = project->IsNameValidTemplateArea(entered, TemplateArea->Dyn().GetInt(u"Id"));
      name = entered;
      store = &TemplateArea->Dyn();
    }
    if (store) {
      if (!valid) {
        Host().Beep();
      } else if (store->GetString(u"Name") != name) {
        // The step opens only for a real change, so a refused or unchanged name leaves the journal
        // and the document's changed mark alone.
        if (claUndoManager* journal = project->UndoManager())
          journal->StopStep(Multilingual::GetString(QStringLiteral("UndoRename")));
        store->SetValue(u"Name", name);
        ParentProjectList->CallEditItem();
        written = true;
      }
    }
  }
  Finish();
  mEnding = false;
  return written;
}

void claProjectListField::CancelEdit() {
  mEnding = true;
  Finish();
  mEnding = false;
}

// The order matters: clear() fires textChanged, so the flag is reset after it. The final update
// brings back the label that the list leaves out under a visible field.
void claProjectListField::Finish() {
  hide();
  clear();
  TextChanged = false;
  Page = nullptr;
  TemplatePage = nullptr;
  TemplateArea = nullptr;
  if (ParentProjectList) ParentProjectList->update();
}

void claProjectListField::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    StopEdit();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    CancelEdit();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void claProjectListField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // When the field loses focus by being hidden in Finish, mEnding is still set and nothing more
  // happens.
  if (isVisible() && !mEnding) StopEdit();
}
