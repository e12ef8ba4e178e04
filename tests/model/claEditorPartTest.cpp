/*
 * Checks that the Call methods of claEditorPart reach their protected Event_ handlers with the
 * arguments unchanged and hand back the answer. A recording subclass turns each handler call into
 * a line of text, and a table pairs the expected line with a lambda that makes the call. The first
 * two tests run the whole table, once against the recorder and once against a class without
 * handlers. The others follow the Edit flag through accepted, refused and throwing handlers, and
 * through a subclass that declares a flag of the same name. A new dispatcher needs an override in
 * the recorder, a row in the table and a higher expected count.
 */
#include "claEditorPart.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace {
// These addresses point to no object and must never be followed. They are only passed through and
// printed, and their different values would show a mix-up.
QMimeData* const kDrag = reinterpret_cast<QMimeData*>(0x10);
claContextMenu* const kMenu = reinterpret_cast<claContextMenu*>(0x20);
claPropertySections* const kContent = reinterpret_cast<claPropertySections*>(0x30);
claTools* const kTools = reinterpret_cast<claTools*>(0x40);

// Writes an address in hexadecimal without a prefix, so kDrag, 0x10, appears as "10" in the
// table's texts.
QString P(const void* p) { return QString::number(reinterpret_cast<quintptr>(p), 16); }

// Handles every event: records its name and arguments and answers `answer`.
class Recorder : public claEditorPart {
 public:
  // One entry for each handler call, in the order of the calls.
  QStringList log;
  // The same answer goes to every handler that returns a bool. A test sets it before making the
  // call.
  bool answer = true;

 protected:
  // Records first and then answers, so a refused event is in the log as well.
  bool R(const QString& e) {
    log << e;
    return answer;
  }
  // Handlers that return nothing drop the result of R, so `answer` has no effect on them. The
  // arguments are written in the order of the parameters, and the table's texts must follow that
  // order.
  void Event_ConstructContexualMenu(claContextMenu* m, int x, int y) override { R(QString("ConstructContexualMenu %1 %2 %3").arg(P(m)).arg(x).arg(y)); }
  void Event_DoubleClick(int x, int y) override { R(QString("DoubleClick %1 %2").arg(x).arg(y)); }
  bool Event_DragEnter(const QMimeData* d, int a) override { return R(QString("DragEnter %1 %2").arg(P(d)).arg(a)); }
  void Event_DragExit(const QMimeData* d, int a) override { R(QString("DragExit %1 %2").arg(P(d)).arg(a)); }
  // Here the position comes before the data, unlike in the other drag handlers, so kDrag is the
  // third value: "DragOver 7 8 10 1".
  bool Event_DragOver(int x, int y, const QMimeData* d, int a) override { return R(QString("DragOver %1 %2 %3 %4").arg(x).arg(y).arg(P(d)).arg(a)); }
  void Event_DropObject(const QMimeData* d, int a) override { R(QString("DropObject %1 %2").arg(P(d)).arg(a)); }
  bool Event_KeyDown(const QString& k) override { return R("KeyDown " + k); }
  bool Event_MouseDown(int x, int y) override { return R(QString("MouseDown %1 %2").arg(x).arg(y)); }
  void Event_MouseDrag(int x, int y) override { R(QString("MouseDrag %1 %2").arg(x).arg(y)); }
  void Event_MouseEnter() override { R("MouseEnter"); }
  void Event_MouseExit() override { R("MouseExit"); }
  void Event_MouseMove(int x, int y) override { R(QString("MouseMove %1 %2").arg(x).arg(y)); }
  void Event_MouseUp(int x, int y) override { R(QString("MouseUp %1 %2").arg(x).arg(y)); }
  void Event_EnableMenuItems() override { R("EnableMenuItems"); }
  bool Event_MenuEditSelectAll() override { return R("MenuEditSelectAll"); }
  bool Event_MenuEditCut() override { return R("MenuEditCut"); }
  bool Event_MenuEditCopy() override { return R("MenuEditCopy"); }
  bool Event_MenuEditClear() override { return R("MenuEditClear"); }
  bool Event_MenuEditPaste() override { return R("MenuEditPaste"); }
  bool Event_MenuEditDuplicate() override { return R("MenuEditDuplicate"); }
  bool Event_MenuEditDeselectAll() override { return R("MenuEditDeselectAll"); }
  bool Event_MenuFormatBringForward() override { return R("MenuFormatBringForward"); }
  bool Event_MenuFormatBringToFront() override { return R("MenuFormatBringToFront"); }
  bool Event_MenuFormatSendBackward() override { return R("MenuFormatSendBackward"); }
  bool Event_MenuFormatSendToBack() override { return R("MenuFormatSendToBack"); }
  bool Event_MenuFormatUnlock() override { return R("MenuFormatUnlock"); }
  bool Event_MenuFormatLock() override { return R("MenuFormatLock"); }
  bool Event_EditActivate(int x, int y) override { return R(QString("EditActivate %1 %2").arg(x).arg(y)); }
  bool Event_EditDeactivate(int x, int y) override { return R(QString("EditDeactivate %1 %2").arg(x).arg(y)); }
  // Four plain ints would be easy to swap unnoticed, so the table passes four different values,
  // one of them negative: 1, 2, -3, 4.
  bool Event_MouseWheel(int x, int y, int dx, int dy) override { return R(QString("MouseWheel %1 %2 %3 %4").arg(x).arg(y).arg(dx).arg(dy)); }
  void Event_BuildProperties(claPropertySections* c) override { R("BuildProperties " + P(c)); }
  void Event_BuildTools(claTools* t) override { R("BuildTools " + P(t)); }
  bool Event_MenuEditPasteAndMatchStyle() override { return R("MenuEditPasteAndMatchStyle"); }
  bool Event_MenuFormatUngroup() override { return R("MenuFormatUngroup"); }
  bool Event_MenuFormatGroup() override { return R("MenuFormatGroup"); }
  bool Event_MenuAlignObjectsBottom() override { return R("MenuAlignObjectsBottom"); }
  bool Event_MenuAlignObjectsCenter() override { return R("MenuAlignObjectsCenter"); }
  bool Event_MenuAlignObjectsLeft() override { return R("MenuAlignObjectsLeft"); }
  bool Event_MenuAlignObjectsMiddle() override { return R("MenuAlignObjectsMiddle"); }
  bool Event_MenuAlignObjectsRight() override { return R("MenuAlignObjectsRight"); }
  bool Event_MenuAlignObjectsTop() override { return R("MenuAlignObjectsTop"); }
  bool Event_MenuDistributeObjectsEvenly() override { return R("MenuDistributeObjectsEvenly"); }
  bool Event_MenuDistributeObjectsHorizontally() override { return R("MenuDistributeObjectsHorizontally"); }
  bool Event_MenuDistributeObjectsVertically() override { return R("MenuDistributeObjectsVertically"); }
  void Event_ClearBuffer() override { R("ClearBuffer"); }
  void Event_KeyUp(const QString& k) override { R("KeyUp " + k); }
};

// Overrides nothing, so what the base class does by itself can be seen.
class Plain : public claEditorPart {};

// One dispatch operation: the text it must leave in the log and the way to call it.
struct Row {
  const char* event;  // the event raised, with its arguments as the recorder writes them
  // Takes the base class, so the same row runs against Recorder and Plain, and the handler is
  // found by virtual dispatch.
  std::function<std::optional<bool>(claEditorPart&)> call;  // nullopt: the operation answers nothing
};

// Lets operations without a result share the row type with those that answer a bool. The tests
// check an answer only where there is one.
std::optional<bool> None(std::function<void()> f) {
  f();
  return std::nullopt;
}

// The 46 dispatch operations with the event each must raise.
const std::vector<Row>& Table() {
  // Built at the first call and kept until the program ends, so the reference returned stays valid
  // and both tests use the same rows.
  static const std::vector<Row> rows = {
      {"ConstructContexualMenu 20 3 4", [](claEditorPart& p) { return None([&] { p.CallConstructContexualMenu(kMenu, 3, 4); }); }},
      {"DoubleClick 5 6", [](claEditorPart& p) { return None([&] { p.CallDoubleClick(5, 6); }); }},
      {"DragEnter 10 2", [](claEditorPart& p) { return std::optional(p.CallDragEnter(kDrag, 2)); }},
      {"DragExit 10 1", [](claEditorPart& p) { return None([&] { p.CallDragExit(kDrag, 1); }); }},
      {"DragOver 7 8 10 1", [](claEditorPart& p) { return std::optional(p.CallDragOver(7, 8, kDrag, 1)); }},
      {"DropObject 10 1", [](claEditorPart& p) { return None([&] { p.CallDropObject(kDrag, 1); }); }},
      {"KeyDown a", [](claEditorPart& p) { return std::optional(p.CallKeyDown("a")); }},
      {"MouseDown -1 2", [](claEditorPart& p) { return std::optional(p.CallMouseDown(-1, 2)); }},
      {"MouseDrag 9 9", [](claEditorPart& p) { return None([&] { p.CallMouseDrag(9, 9); }); }},
      {"MouseEnter", [](claEditorPart& p) { return None([&] { p.CallMouseEnter(); }); }},
      {"MouseExit", [](claEditorPart& p) { return None([&] { p.CallMouseExit(); }); }},
      {"MouseMove 1 1", [](claEditorPart& p) { return None([&] { p.CallMouseMove(1, 1); }); }},
      {"MouseUp 2 2", [](claEditorPart& p) { return None([&] { p.CallMouseUp(2, 2); }); }},
      {"EnableMenuItems", [](claEditorPart& p) { return None([&] { p.CallEnableMenuItems(); }); }},
      {"MenuEditSelectAll", [](claEditorPart& p) { return std::optional(p.CallMenuEditSelectAll()); }},
      {"MenuEditCut", [](claEditorPart& p) { return std::optional(p.CallMenuEditCut()); }},
      {"MenuEditCopy", [](claEditorPart& p) { return std::optional(p.CallMenuEditCopy()); }},
      {"MenuEditClear", [](claEditorPart& p) { return std::optional(p.CallMenuEditClear()); }},
      {"MenuEditPaste", [](claEditorPart& p) { return std::optional(p.CallMenuEditPaste()); }},
      {"MenuEditDuplicate", [](claEditorPart& p) { return std::optional(p.CallMenuEditDuplicate()); }},
      {"MenuEditDeselectAll", [](claEditorPart& p) { return std::optional(p.CallMenuEditDeselectAll()); }},
      {"MenuFormatBringForward", [](claEditorPart& p) { return std::optional(p.CallMenuFormatBringForward()); }},
      {"MenuFormatBringToFront", [](claEditorPart& p) { return std::optional(p.CallMenuFormatBringToFront()); }},
      {"MenuFormatSendBackward", [](claEditorPart& p) { return std::optional(p.CallMenuFormatSendBackward()); }},
      {"MenuFormatSendToBack", [](claEditorPart& p) { return std::optional(p.CallMenuFormatSendToBack()); }},
      {"MenuFormatUnlock", [](claEditorPart& p) { return std::optional(p.CallMenuFormatUnlock()); }},
      {"MenuFormatLock", [](claEditorPart& p) { return std::optional(p.CallMenuFormatLock()); }},
      {"EditActivate 3 3", [](claEditorPart& p) { return std::optional(p.CallEditActivate(3, 3)); }},
      {"EditDeactivate 4 4", [](claEditorPart& p) { return std::optional(p.CallEditDeactivate(4, 4)); }},
      {"MouseWheel 1 2 -3 4", [](claEditorPart& p) { return std::optional(p.CallMouseWheel(1, 2, -3, 4)); }},
      {"BuildProperties 30", [](claEditorPart& p) { return None([&] { p.CallBuildProperties(kContent); }); }},
      {"BuildTools 40", [](claEditorPart& p) { return None([&] { p.CallBuildTools(kTools); }); }},
      {"MenuEditPasteAndMatchStyle", [](claEditorPart& p) { return std::optional(p.CallMenuEditPasteAndMatchStyle()); }},
      {"MenuFormatUngroup", [](claEditorPart& p) { return std::optional(p.CallMenuFormatUngroup()); }},
      {"MenuFormatGroup", [](claEditorPart& p) { return std::optional(p.CallMenuFormatGroup()); }},
      {"MenuAlignObjectsBottom", [](claEditorPart& p) { return std::optional(p.CallMenuAlignObjectsBottom()); }},
      {"MenuAlignObjectsCenter", [](claEditorPart& p) { return std::optional(p.CallMenuAlignObjectsCenter()); }},
      {"MenuAlignObjectsLeft", [](claEditorPart& p) { return std::optional(p.CallMenuAlignObjectsLeft()); }},
      {"MenuAlignObjectsMiddle", [](claEditorPart& p) { return std::optional(p.CallMenuAlignObjectsMiddle()); }},
      {"MenuAlignObjectsRight", [](claEditorPart& p) { return std::optional(p.CallMenuAlignObjectsRight()); }},
      {"MenuAlignObjectsTop", [](claEditorPart& p) { return std::optional(p.CallMenuAlignObjectsTop()); }},
      {"MenuDistributeObjectsEvenly", [](claEditorPart& p) { return std::optional(p.CallMenuDistributeObjectsEvenly()); }},
      {"MenuDistributeObjectsHorizontally", [](claEditorPart& p) { return std::optional(p.CallMenuDistributeObjectsHorizontally()); }},
      {"MenuDistributeObjectsVertically", [](claEditorPart& p) { return std::optional(p.CallMenuDistributeObjectsVertically()); }},
      {"ClearBuffer", [](claEditorPart& p) { return None([&] { p.CallClearBuffer(); }); }},
      {"KeyUp b", [](claEditorPart& p) { return None([&] { p.CallKeyUp("b"); }); }},
  };
  return rows;
}
}  // namespace

TEST(EditorPart, EachDispatcherRaisesExactlyItsEventWithItsArgumentsAndPassesTheAnswer) {
  // Guards against a row lost or added unnoticed. It counts rows only, so a dispatcher that has no
  // row is not found by it.
  ASSERT_EQ(Table().size(), 46u);
  // Both answers are needed: with one alone, a dispatcher that returned a constant could pass.
  for (bool answer : {true, false}) {
    for (const Row& row : Table()) {
      // A new recorder for each row keeps the log to this one call and the Edit flag at its
      // starting value.
      Recorder r;
      r.answer = answer;
      const std::optional<bool> got = row.call(r);
      // The whole list is compared, so a second event, a missing one or a changed argument fails
      // as well as a wrong name.
      EXPECT_EQ(r.log, QStringList{QString::fromLatin1(row.event)}) << row.event;
      if (got) EXPECT_EQ(*got, answer) << row.event;
    }
  }
}

TEST(EditorPart, WithoutHandlersEveryBooleanDispatcherAnswersFalseAndNothingChanges) {
  for (const Row& row : Table()) {
    Plain p;
    // Deactivating is the one operation here that starts with the flag set. The text also holds
    // the arguments, as in "EditDeactivate 4 4", hence the match on its beginning.
    p.Edit = QByteArray(row.event).startsWith("EditDeactivate") ? true : false;
    const std::optional<bool> got = row.call(p);
    if (got) EXPECT_FALSE(*got) << row.event;
    // The other rows start with a clear flag and must leave it so. That includes EditActivate,
    // because an activation nobody accepts must not begin editing. What deactivating does to the
    // flag is checked in the next test.
    if (!QByteArray(row.event).startsWith("EditDeactivate")) EXPECT_FALSE(p.Edit) << row.event;
  }
}

TEST(EditorPart, EditActivateAndDeactivateKeepTheEditingFlag) {
  // The two operations treat the flag differently. Activating sets it when the handler accepts and
  // otherwise leaves it, so a refusal while editing keeps true. Deactivating stores the answer
  // itself: true goes on editing, false ends it. In both, the caller gets the handler's answer.
  struct Case {
    const char* name;
    bool editBefore;
    bool answer;
    bool activate;
    bool expectAnswer;
    bool expectEdit;
  } cases[] = {
      {"activate accepted", false, true, true, true, true},
      {"activate accepted while editing", true, true, true, true, true},
      {"activate refused leaves the flag", false, false, true, false, false},
      {"activate refused while editing leaves it set", true, false, true, false, true},
      {"deactivate answered true goes on editing", true, true, false, true, true},
      {"deactivate answered false ends editing", true, false, false, false, false},
      {"deactivate clears even a clear flag", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    Recorder r;
    // Set directly, so that a case can start in the middle of editing without an activation before
    // it.
    r.Edit = c.editBefore;
    r.answer = c.answer;
    EXPECT_EQ(c.activate ? r.CallEditActivate(1, 1) : r.CallEditDeactivate(1, 1), c.expectAnswer) << c.name;
    EXPECT_EQ(r.Edit, c.expectEdit) << c.name;
  }
  Plain page;  // a class without the editing handlers, as a page
  // With no handler the answer is false, which for deactivating means that editing ends. The
  // activation that follows is refused too and leaves the flag clear.
  page.Edit = true;
  EXPECT_FALSE(page.CallEditDeactivate(0, 0));
  EXPECT_FALSE(page.Edit);
  EXPECT_FALSE(page.CallEditActivate(0, 0));
  EXPECT_FALSE(page.Edit);
}

TEST(EditorPart, AThrowingEditHandlerLeavesTheFlagAndTheErrorReachesTheCaller) {
  // Both handlers throw before giving an answer, so the dispatcher has nothing to base a new flag
  // on.
  class Thrower : public claEditorPart {
   protected:
    bool Event_EditActivate(int, int) override { throw std::runtime_error("a"); }
    bool Event_EditDeactivate(int, int) override { throw std::runtime_error("d"); }
  };
  Thrower t;
  EXPECT_THROW(t.CallEditActivate(0, 0), std::runtime_error);
  // Activating may set the flag only after the handler has returned; set beforehand, it would be
  // true here.
  EXPECT_FALSE(t.Edit);
  // Starts the second half from the opposite value, since a flag that was already clear could not
  // show that deactivating left it alone.
  t.Edit = true;
  EXPECT_THROW(t.CallEditDeactivate(0, 0), std::runtime_error);
  EXPECT_TRUE(t.Edit);
}

// A member declared again in a subclass hides the base's one but does not replace it, so the
// object carries two flags. The dispatchers are base class code and write to the base's.
TEST(EditorPart, ASubclassFlagOfTheSameNameIsNotTheOneTheDispatchersKeep) {
  class OwnFlag : public claEditorPart {
   public:
    bool Edit = false;  // as claPageArea and claItemPicture declare

   protected:
    bool Event_EditActivate(int, int) override { return true; }
  };
  OwnFlag o;
  EXPECT_TRUE(o.CallEditActivate(0, 0));
  // The cast is needed to reach the hidden base flag, which the accepted activation has set.
  EXPECT_TRUE(static_cast<claEditorPart&>(o).Edit);
  // By its plain name the subclass's own flag is read, and no dispatcher has touched it. Code that
  // wants to know whether the dispatchers consider the part in editing must read the base's flag.
  EXPECT_FALSE(o.Edit);
}
