// Edit mode of the text item: its start and end in either editor, the hand-over from the web text
// editor, and the in-canvas editor's keys, mouse and typing undo.
#include "claItemText.h"

#include "Multilingual.h"
#include "claCanvasView.h"
#include "claCursorBlinkTimer.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claHtmlTextEditCallGetHtml.h"
#include "claLink.h"
#include "claMainThreadExecutor.h"
#include "claProject.h"
#include "claStyledText.h"
#include "claTextEdit.h"
#include "claUndoManager.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDebug>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

namespace {
std::atomic<int> gHandOverWait{3000};

Qt::KeyboardModifiers KeyboardState() { return QGuiApplication::keyboardModifiers(); }
claItemText::ModifierSource gModifiers = &KeyboardState;

constexpr qint64 kTypingGroupSize = 11;

// Runs a piece of work on the main thread and waits for it.
class RunOnMain : public claMainThreadExecutor {
 public:
  explicit RunOnMain(std::function<void()> work) : mWork(std::move(work)) { Run(); }

 protected:
  void Event_RunInMainThread() override { mWork(); }

 private:
  std::function<void()> mWork;
};

enum EditKind { Insert = 0, Backspace = 1, DeleteForward = 2 };
}  // namespace

int claItemText::HandOverWait() { return gHandOverWait.load(); }
void claItemText::SetHandOverWait(int milliseconds) { gHandOverWait.store(std::max(0, milliseconds)); }
void claItemText::SetModifierSource(ModifierSource source) { gModifiers = source ? source : &KeyboardState; }

claUndoManager* claItemText::Journal() const { return Base() ? Base()->UndoManager() : nullptr; }

// --- Start and end ---------------------------------------------------------------------------------

bool claItemText::Event_EditActivate(int x, int y) {
  claCanvasView* canvas = Base() ? Base()->Editor : nullptr;
  claTextEdit* web = canvas ? canvas->WebTextEdit() : nullptr;
  Initialize();
  // The way an edit begins is the way it ends, whatever the preference says in between. A window
  // without a web text editor edits on the canvas.
  if (!Host().UseOldTextEditor() && web) {
    mEditMode = EditMode::Web;
    if (claUndoManager* journal = Journal()) journal->SetUndoLock(true);
    Edit = true;
    canvas->Refresh(true);
    web->Initalize(*mText, *this);
    return true;
  }
  mEditMode = EditMode::Canvas;
  if (canvas) canvas->SetCursorShape(Qt::IBeamCursor);
  mText->BlinkTimer().Activate();
  mText->ActionItemEdited = false;
  TypingUndoCount = 0;
  if (mText->GetText(0, 0) == DefaultPlainText()) {
    // The first typed character replaces the placeholder paragraph.
    mText->SetSelection(0, mText->GetCharCount());
  } else {
    const qint64 p = mText->GetCharAtPos(x, y);
    mText->SetSelection(p, p);
  }
  BufferText = QImage();
  if (canvas) canvas->UpdateSelection(true);
  return true;
}

bool claItemText::Event_EditDeactivate(int, int) {
  const EditMode mode = mEditMode;
  mEditMode = EditMode::None;
  if (mode == EditMode::Web) {
    claCanvasView* canvas = Base() ? Base()->Editor : nullptr;
    claTextEdit* web = canvas ? canvas->WebTextEdit() : nullptr;
    if (!web) {
      if (claUndoManager* journal = Journal()) journal->SetUndoLock(false);
      return false;
    }
    const quint64 request = ++mHandOver->quitAsked;
    web->CallGetHtml(true);
    // An editor that never answers must not keep the journal locked for the rest of the session.
    std::shared_ptr<HandOverState> state = mHandOver;
    if (QCoreApplication* app = QCoreApplication::instance())
      QTimer::singleShot(HandOverWait(), app, [state, request] {
        if (state->item && state->quitAnswered < request) state->item->HandOverTimedOut();
      });
    return false;
  }
  if (claCursorBlinkTimer* timer = mText->BlinkTimerIfAny()) timer->Deactivate();
  mText->SelFrom = 0;
  mText->SelTo = 0;
  TypingUndoCount = 0;
  BufferText = QImage();
  return false;
}

// --- The hand-over from the web text editor -----------------------------------------------------------

void claItemText::HandOverText(const QString& payload, bool quit) {
  if (quit) {
    mHandOver->quitAnswered = mHandOver->quitAsked;
  } else if (!HtmlFieldSendingText.load()) {
    // A build's request that timed out: the build went on with the stored text and the editing
    // ended; a late answer must not change the text under it.
    return;
  }
  QString text = payload;
  text.replace(QLatin1String("#chr13#"), QString(QChar(13))).replace(QLatin1String("#chr9#"), QString(QChar(9)));
  claUndoManager* journal = quit ? Journal() : nullptr;
  const QString before = journal ? mText->GetStyledText(0, 0) : QString();
  if (mText->SetStyledText(text)) {
    // The page's text is a document of another program: a link in it stands only in a form the link
    // dialog could have made.
    for (qint64 i = 1; i <= mText->RunCount(); ++i) {
      claDynamicVariables& run = mText->Run(i).Dyn();
      if (!run.Lookup(u"HasLink", claValue(false)).ToBoolean()) continue;
      const QString link = run.Lookup(u"Link", claValue(QString())).ToString();
      if (claLink::IsAcceptableValue(link)) continue;
      qWarning().noquote() << "The text editor handed over a link that was dropped:" << link.left(200);
      run.Assign(u"HasLink", false);
      run.Assign(u"Link", QString());
    }
    mText->Optimize();
    mText->Initialized = true;
    mBuiltText.clear();
    mBuiltTextLater = false;
    CallClearBuffer();
    // The edit as it ends is one step: the text, and the growth its lines need (the web view's
    // text may wrap onto more lines than the frame holds), which one Undo takes back together.
    const QString after = journal ? mText->GetStyledText(0, 0) : QString();
    if (journal && after != before) {
      journal->StopStep(Multilingual::GetString(QStringLiteral("UndoTyping")));
      journal->ChangeText1(before, 0, 0);
      journal->ChangeText2(Dyn().GetInt(u"Id"), after, 0, 0);
      GrowToContent();
    }
  }
  HtmlFieldSendingText.store(false);
  if (quit) {
    if (claTextEdit* web = Base() && Base()->Editor ? Base()->Editor->WebTextEdit() : nullptr) web->Empty();
    if (journal) journal->SetUndoLock(false);
  }
}

void claItemText::HandOverTimedOut() {
  mHandOver->quitAnswered = mHandOver->quitAsked;
  HtmlFieldSendingText.store(false);
  claCanvasView* canvas = Base() ? Base()->Editor : nullptr;
  if (mEditMode == EditMode::Web) {
    mEditMode = EditMode::None;
    Edit = false;
  }
  if (claTextEdit* web = canvas ? canvas->WebTextEdit() : nullptr) web->Empty();
  if (claUndoManager* journal = Journal()) journal->SetUndoLock(false);
  if (canvas) canvas->UpdateSelection(true);
  QString message = Multilingual::GetString(QStringLiteral("TextEditNoAnswer"));
  if (message.isEmpty())
    message = QStringLiteral("The text editor did not hand over the text in time; the text as last stored is kept.");
  Host().Error(message);
}

void claItemText::FetchEditorText() {
  HtmlFieldSendingText.store(true);
  mCallGetHtml.reset();
  mCallGetHtml = std::make_unique<claHtmlTextEditCallGetHtml>(Base());
  if (!mCallGetHtml->Asked()) {
    HtmlFieldSendingText.store(false);
    return;
  }
  QCoreApplication* app = QCoreApplication::instance();
  const bool onMain = app && QThread::currentThread() == app->thread();
  QDeadlineTimer deadline(HandOverWait());
  while (HtmlFieldSendingText.load() && !deadline.hasExpired()) {
    // On the main thread the answer can only arrive while its events are handled.
    if (onMain)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    else
      QThread::msleep(10);
  }
  if (!HtmlFieldSendingText.load()) return;
  // No answer: the stored text is exported, the editing ends and the journal is freed.
  RunOnMain([this] { HandOverTimedOut(); });
}

// --- Typing undo -----------------------------------------------------------------------------------

void claItemText::SaveUndoTyping1() {
  claUndoManager* journal = Journal();
  if (TypingUndoCount >= kTypingGroupSize) TypingUndoCount = 0;
  // Anything the journal did since the group's record (an undo, a redo, another step) closes it.
  if (TypingUndoCount > 0 && (!journal || journal->ChangeCount() != mTypingChange)) TypingUndoCount = 0;
  if (TypingUndoCount == 0) mTypingGrew = false;
  if (!journal) return;
  if (TypingUndoCount == 0) {
    journal->StopStep(Multilingual::GetString(QStringLiteral("UndoTyping")));
    journal->ChangeText1(mText->GetStyledText(0, 0), mText->SelFrom, mText->SelTo);
  } else if (mTypingGrew) {
    // The group's text record lies behind the growth now: the edits from here on go into a text
    // record of their own, in the same step.
    journal->ChangeText1(mText->GetStyledText(0, 0), mText->SelFrom, mText->SelTo);
  }
}

void claItemText::SaveUndoTyping2() {
  if (claUndoManager* journal = Journal()) {
    const qint64 id = Dyn().GetInt(u"Id");
    const QString text = mText->GetStyledText(0, 0);
    if (TypingUndoCount == 0 || mTypingGrew) {
      journal->ChangeText2(id, text, mText->SelFrom, mText->SelTo);
      mTypingGrew = false;
    } else if (!journal->UpdateText2(id, text, mText->SelFrom, mText->SelTo)) {
      // The group's record is gone: the next edit opens a group of its own.
      TypingUndoCount = -1;
    }
    mTypingChange = journal->ChangeCount();
  }
  ++TypingUndoCount;
}

void claItemText::Edited() {
  if (Base() && Base()->Editor) Base()->Editor->CallSetSaveChanges();
  SetModified();
  mText->ActionItemEdited = true;
}

void claItemText::TypeEdit(int kind, const QString& key) {
  if (kind != Insert && mText->SelLength() >= 1) TypingUndoCount = 0;
  SaveUndoTyping1();
  switch (kind) {
    case Insert: mText->InsertText(key); break;
    case Backspace: mText->DeleteSelection(false); break;
    default:
      // Delete with a caret removes the character after it, at the very start of the text too.
      if (mText->SelLength() == 0) {
        const qint64 caret = mText->SelTo;
        if (caret < mText->GetCharCount()) {
          mText->SetSelection(caret, caret + 1);
          mText->DeleteSelection(false);
        }
      } else {
        mText->DeleteSelection(true);
      }
      break;
  }
  SaveUndoTyping2();
  // A line that wraps below the frame grows it, and the growth (with what it pushes down) joins
  // the open group's step: a page of typing is as many steps as its groups, and one Undo takes a
  // group back with the room it took.
  if (GrowToContent() && TypingUndoCount > 0) {
    mTypingGrew = true;
    if (claUndoManager* journal = Journal()) mTypingChange = journal->ChangeCount();
  }
  Edited();
}

// --- Keys ------------------------------------------------------------------------------------------

bool claItemText::Event_KeyDown(const QString& key) {
  if (mEditMode == EditMode::Web || key.isEmpty()) return false;
  const int code = key.at(0).unicode();
  const Qt::KeyboardModifiers mods = gModifiers();
  const bool command = mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::MetaModifier);
  const bool option = mods.testFlag(Qt::AltModifier);
  const bool shift = mods.testFlag(Qt::ShiftModifier);
  const qint64 anchor = mText->SelFrom;
  const qint64 caret = mText->SelTo;
  const auto move = [&](qint64 to) {
    if (shift)
      mText->SetSelection(anchor, to);
    else
      mText->SetSelection(to, to);
  };
  const auto refused = [&] {
    Host().Beep();
    if (Host().DebugMode()) Host().Error(QStringLiteral("\"%1\" %2").arg(key).arg(code));
  };

  switch (code) {
    case 27: return false;
    case 8: TypeEdit(Backspace, key); break;
    case 127: TypeEdit(DeleteForward, key); break;
    case 28:
      if (command)
        move(GetLastLineStart(caret));
      else if (option)
        move(GetLastWord(caret));
      else if (mText->SelLength() == 0 || shift)
        move(caret - 1);
      else
        move(caret);
      break;
    case 29:
      if (command)
        move(GetNextLineStart(caret) - 1);
      else if (option)
        move(GetNextWord(caret));
      else if (mText->SelLength() == 0 || shift)
        move(caret + 1);
      else
        move(caret);
      break;
    // Home and End: the start and end of the line, with Ctrl of the whole text.
    case 1:
    case 4: {
      // The drawn line that holds the caret: its first character, and the place before the next
      // line's first one (the end of the text on the last line).
      const auto& starts = mText->DrawLineStart;
      qint64 lineStart = 0, nextStart = -1;
      for (size_t i = 1; i < starts.size(); ++i) {
        if (starts[i] <= caret) lineStart = std::max(lineStart, starts[i]);
        else if (nextStart < 0 || starts[i] < nextStart) nextStart = starts[i];
      }
      if (code == 1) move(command ? 0 : lineStart);
      else move(command || nextStart < 0 ? mText->GetCharCount() : nextStart - 1);
      break;
    }
    case 30: move(command ? 0 : GetLastLine(caret)); break;
    case 31: move(command ? mText->GetCharCount() : GetNextLine(caret)); break;
    default:
      if (code > 31 || code == 13 || code == 9 || code == 3 || code == 10) {
        if (command) {
          refused();
        } else {
          // Enter and a line feed end the paragraph as a carriage return does.
          TypeEdit(Insert, (code == 3 || code == 10) ? QString(QChar(13)) : key);
          if (Host().DebugMode()) Host().Error(QStringLiteral("\"%1\" %2").arg(key).arg(code));
        }
      } else {
        refused();
      }
      break;
  }
  if (Base() && Base()->Editor) Base()->Editor->UpdateSelection(true);
  return true;
}

// --- Caret movement ----------------------------------------------------------------------------------

qint64 claItemText::GetLastLineStart(qint64 p) {
  const auto& starts = mText->DrawLineStart;
  for (size_t i = starts.size(); i-- > 1;)
    if (starts[i] < p) return starts[i];
  return starts.empty() ? 0 : starts[0];
}

qint64 claItemText::GetNextLineStart(qint64 p) {
  const auto& starts = mText->DrawLineStart;
  for (size_t i = 1; i < starts.size(); ++i)
    if (starts[i] > p) return starts[i];
  return mText->GetCharCount();
}

qint64 claItemText::GetLastLine(qint64 p) {
  const qint64 b = GetLastLineStart(p);
  if (b == 0) return 0;
  return GetLastLineStart(b) + (p - b);
}

qint64 claItemText::GetNextLine(qint64 p) {
  const qint64 b = GetLastLineStart(p);
  return GetNextLineStart(b) + (p - b);
}

namespace {
// The word pieces of a run's text: each ends after a blank, carriage return or tab.
std::vector<qint64> PieceLengths(const QString& text) {
  std::vector<qint64> pieces;
  qint64 length = 0;
  for (QChar c : text) {
    if (c.isLowSurrogate()) continue;  // positions count code points
    ++length;
    if (c == QLatin1Char(' ') || c == QChar(13) || c == QChar(9)) {
      pieces.push_back(length);
      length = 0;
    }
  }
  if (length > 0) pieces.push_back(length);
  return pieces;
}
}  // namespace

qint64 claItemText::GetLastWord(qint64 p) {
  const qint64 k = mText->GetStyleIdOfCharPos(p);
  if (k < 1) return p;
  const qint64 before = mText->GetStartOfStyle(k);
  const qint64 r = p - before;
  qint64 sum = 0;
  for (qint64 piece : PieceLengths(mText->Run(k).TempText)) {
    if (sum + piece >= r) break;
    sum += piece;
  }
  return before + sum;
}

qint64 claItemText::GetNextWord(qint64 p) {
  const qint64 k = mText->GetStyleIdOfCharPos(p);
  if (k < 1) return p;
  const qint64 before = mText->GetStartOfStyle(k);
  const qint64 r = p - before;
  qint64 sum = 0;
  for (qint64 piece : PieceLengths(mText->Run(k).TempText)) {
    sum += piece;
    if (sum > r) break;
  }
  return before + sum;
}

// --- Mouse -----------------------------------------------------------------------------------------

bool claItemText::Event_MouseDown(int x, int y) {
  const qint64 p = mText->GetCharAtPos(x, y);
  mText->SetSelection(p, p);
  TypingUndoCount = 0;
  if (Base() && Base()->Editor) Base()->Editor->UpdateSelection(true);
  return true;
}

void claItemText::Event_MouseDrag(int x, int y) {
  const qint64 p = mText->GetCharAtPos(x, y);
  mText->SetSelection(mText->SelFrom, p);
  TypingUndoCount = 0;
  if (Base() && Base()->Editor) {
    Base()->Editor->UpdateSelection(true);
    Base()->Editor->Refresh(true);
  }
}

void claItemText::Event_MouseMove(int x, int y) {
  if (!Base() || !Base()->Editor) return;
  const bool inside = DrawContentX < x && x <= DrawContentX + DrawContentWidth && DrawContentY < y &&
                      y <= DrawContentY + DrawContentHeight;
  Base()->Editor->SetCursorShape(inside ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void claItemText::Event_MouseExit() {
  if (Base() && Base()->Editor) Base()->Editor->SetCursorShape(Qt::ArrowCursor);
}

void claItemText::Event_DoubleClick(int x, int y) {
  const qint64 c = mText->GetCharAtPos(x, y);
  const QString t = mText->GetText(0, 0);
  const qint64 from = c - 1;
  qint64 s = 0;
  if (from >= 0) {
    const qint64 blank = t.lastIndexOf(QLatin1Char(' '), from);
    const qint64 cr = t.lastIndexOf(QChar(13), from);
    const qint64 last = std::max(blank, cr);
    if (last >= 0) s = last + 1;
  }
  qint64 e = t.size();
  const qint64 start = std::max<qint64>(0, c - 1);
  for (QChar sep : {QChar(QLatin1Char(' ')), QChar(13)}) {
    const qint64 i = t.indexOf(sep, start);
    if (i > 0 && i < e) e = i;
  }
  // A click right after a separator selects the word to its right, not the separator alone.
  if (e < s) e = s;
  if (e == s && s < t.size()) {
    qint64 next = t.size();
    for (QChar sep : {QChar(QLatin1Char(' ')), QChar(13)}) {
      const qint64 i = t.indexOf(sep, s);
      if (i >= 0 && i < next) next = i;
    }
    e = next;
  }
  mText->SetSelection(s, e);
  if (Base() && Base()->Editor) Base()->Editor->UpdateSelection(true);
}

bool claItemText::Event_MenuEditSelectAll() {
  if (mEditMode == EditMode::Web) {
    if (claTextEdit* web = Base() && Base()->Editor ? Base()->Editor->WebTextEdit() : nullptr) {
      web->SetFocus();
      web->ExecuteJavaScript(QStringLiteral("$('#textEditor').selectText();"));
    }
    return true;
  }
  mText->SetSelection(0, mText->GetCharCount());
  TypingUndoCount = 0;
  if (Base() && Base()->Editor) Base()->Editor->UpdateSelection(true);
  return true;
}

bool claItemText::Event_MenuEditDeselectAll() {
  const qint64 start = mText->SelStart();
  mText->SetSelection(start, start);
  TypingUndoCount = 0;
  if (Base() && Base()->Editor) Base()->Editor->UpdateSelection(true);
  return false;
}
