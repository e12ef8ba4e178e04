/*
 * Builds a page item around one property store and runs the work common to all item types, raising
 * the type's Event_ handlers at fixed points of it. The background, border and padding parts are
 * made over that same store, so the item and its parts read and write one set of settings.
 * Constructor has to come first, because the operations that use the store and the parts do not
 * check for them. After that, project changes, copying, loading and buffer clearing each pass
 * through both the parts and the type's handler.
 */
#include "claPageItem.h"
#include "claPropertyTable.h"

#include <algorithm>

#include "claBackground.h"
#include "claBorder.h"
#include "Multilingual.h"
#include "claCanvasView.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claPadding.h"
#include "claProject.h"
#include "claPropertiesOpen.h"
#include "claPropertySections.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {
// Dividing by 1000.0 keeps the fraction of a second: 1500 ms becomes 1.5.
claDate Now() { return claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0}; }
}  // namespace

claPageItem::claPageItem() = default;
claPageItem::~claPageItem() = default;

void claPageItem::DeclareCommon(claPropertyTable& t) {
  t.Add(u"Id", qint64(0));
  t.Add(u"ModificationDate", claDate{0});
  t.Add(u"Left", qint64(0));
  t.Add(u"Top", qint64(0));
  t.Add(u"Height", qint64(0));
  t.Add(u"Width", qint64(0));
  t.Add(u"KeepAspectRatio", false);
  t.Add(u"Locked", false);
  t.Add(u"Group", qint64(0));
  t.Add(u"Opacity", qint64(100));
  t.Add(u"Rotation", qint64(0));
  t.Add(u"HtmlId", QByteArray());
  // The defaults given to the parts here are repeated where Constructor makes them, so a change to
  // one place has to be made in the other too.
  claPadding::Declare(t, QString());
  claBackground::Declare(t, QString(), false, claColor(255, 255, 255, 0), true);
  claBorder::Declare(t, QString(), 0, 0, 0, 0);
  t.Add(u"HasAnimationMouseOver", false);
  t.Add(u"AnimationMouseOver", QByteArray());
  t.Add(u"HasAnimationMouseOut", false);
  t.Add(u"AnimationMouseOut", QByteArray());
}

// The table is built on the first call and then shared by every item whose type does not override
// this.
const claPropertyTable& claPageItem::Event_Table() const {
  static const claOwnerKind kind(&DeclareCommon);
  return kind.Table();
}

void claPageItem::Constructor(claProject* project, std::unique_ptr<claDynamicVariables> store, qint64 id) {
  mBase = project;
  const claPropertyTable& table = Event_Table();
  // Noted before the next lines move the store away; afterwards the pointer is null in either
  // case.
  mStoreIsNew = !store;
  mDyn = store ? std::move(store) : std::make_unique<claDynamicVariables>(project, table);
  PropertiesOpen = std::make_shared<claPropertiesOpen>(2);
  Event_ConstructBefore();
  // Comes after Event_ConstructBefore, so a value that handler puts into the store is kept and
  // only rows still lacking are filled in.
  mDyn->AddDefaults(table);
  mDyn->Assign(u"Id", id);
  mDyn->Assign(u"ModificationDate", Now());
  // The parts are made once the store has its rows, and before Event_Construct, whose handler may
  // already reach them through Background, Border and Padding.
  mPadding = std::make_unique<claPadding>(mDyn.get(), QString(), project, true);
  mBackground = std::make_unique<claBackground>(mDyn.get(), QString(), project, false, claColor(255, 255, 255, 0),
                                                true, true);
  mBorder = std::make_unique<claBorder>(mDyn.get(), QString(), project, 0, 0, 0, 0, true);
  // Reset before Event_Construct, so that a type can set larger minimums there and keep them.
  MinWidth = 1;
  MinHeight = 1;
  Event_Construct();
  mStoreIsNew = false;
}

// Answers the stored settings, not the Draw fields, so an item drawn larger to hold its content
// still reports its saved size.
claPageItem::FrameBox claPageItem::OuterFrame() const {
  static const claPropertyKey kLeft(u"Left"), kTop(u"Top"), kWidth(u"Width"), kHeight(u"Height");
  return FrameBox{mDyn->GetInt(kLeft), mDyn->GetInt(kTop), mDyn->GetInt(kWidth), mDyn->GetInt(kHeight)};
}

void claPageItem::CallUpdate(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) {
  Event_Update(g, x, y, width, height, printing);
}

void claPageItem::CallUpdateTop(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) {
  Event_UpdateTop(g, x, y, width, height, printing);
}

void claPageItem::UpdateBackground(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height) {
  mBorder->Update(g, x, y, width, height);
  const qint64 l = mDyn->GetInt(u"BorderLeftWidth");
  const qint64 t = mDyn->GetInt(u"BorderTopWidth");
  const qint64 r = mDyn->GetInt(u"BorderRightWidth");
  const qint64 b = mDyn->GetInt(u"BorderBottomWidth");
  // The background is inset by the border widths: at x 10 and width 100, with borders of 2 left
  // and 3 right, it starts at 12 and is 95 wide.
  mBackground->Update(g, x + l, y + t, width - l - r, height - t - b, 0, 0);
}

void claPageItem::CallSetBase(claProject* project) {
  mBase = project;
  mBackground->CallSetBase(project);
  mBorder->CallSetBase(project);
  mPadding->CallSetBase(project);
  // Raised last, so the type's handler finds the item and its parts already on the new project.
  Event_SetBase(project);
}

std::unique_ptr<claPageItem> claPageItem::CallDuplicate(claProject* project, claMedia* source, claMedia* target,
                                                        qint64 id) {
  if (!source && mBase) source = &mBase->Media();
  std::unique_ptr<claPageItem> copy = Event_Duplicate(project, source, target);
  if (!copy) throw claNilObjectException(QStringLiteral("This item cannot be copied."));
  // Some item types copy their store for their own project; edits of the copy must land in the
  // journal of the project it now belongs to.
  if (project) copy->Dyn().SetOwner(project);
  // Needs the finished copy, since the background carries its media into the copy's own store.
  mBackground->Duplicate(copy->Dyn(), source, target);
  // Taken once and kept, because a group's members are given the same number below, and a second
  // GetId would hand out another.
  const qint64 newId = (id != 0 || !project) ? id : project->GetId();
  copy->Dyn().Assign(u"Id", newId);
  // A group's members name the group they belong to: the copies belong to the copy.
  if (auto* members = copy->GroupItems())
    for (size_t i = 1; i < members->size(); ++i) (*members)[i]->Dyn().Assign(u"Group", newId);
  return copy;
}

void claPageItem::CallUseMedia(claUsedMedia* used) {
  mBackground->CallUseMedia(used);
  Event_UseMedia(used);
}

void claPageItem::CallLoad(bool design) {
  // The type's conversions run first, so an id or a name they write is still covered by the checks
  // below.
  Event_Load(design);
  if (mDyn->GetInt(u"Id") == 0) {
    // Only an item that needs an id must have a project; one read with its own id loads without.
    if (!mBase) throw claNilObjectException(QStringLiteral("An item without a project cannot be given an id."));
    mDyn->Assign(u"Id", mBase->GetId());
  }
  // These texts are written into the exported page as an element id, an anchor name and script
  // names; a record from a shared design or a damaged file may hold anything.
  for (QStringView key : {u"HtmlId", u"AnimationMouseOver", u"AnimationMouseOut"}) {
    const QString text = mDyn->Lookup(key, claValue()).ToString();
    const QString clean = CleanIdentifier(text);
    // Written only when something was removed: "my id#1" is stored as "myid1", while a name that
    // already fits leaves the store untouched.
    if (clean != text) mDyn->Assign(key, clean);
  }
}

void claPageItem::CallSave(bool design) { Event_Save(design); }

void claPageItem::CallLoaded() {
  Event_Loaded();
  mBackground->CallLoaded();
  mBorder->CallLoaded();
  mPadding->CallLoaded();
}

void claPageItem::SetModified() { mDyn->Assign(u"ModificationDate", Now()); }

QString claPageItem::CallGetSearchIndexContent() { return Event_GetSearchIndexContent().trimmed(); }

void claPageItem::Event_BuildProperties(claPropertySections* properties) {
  // A new open state for each build of this panel, so the one kept in PropertiesOpen is not
  // affected.
  properties->SetOpen(std::make_shared<claPropertiesOpen>(1));
  Event_ItemBuildProperties(properties);
}

void claPageItem::Event_ClearBuffer() {
  Event_ItemClearBuffer();
  mBackground->CallClearBuffer();
  mBorder->CallClearBuffer();
  mPadding->CallClearBuffer();
}

QString claPageItem::CleanIdentifier(const QString& text) {
  // Compares ASCII ranges because QChar's own letter test also accepts accented letters: "Größe_1"
  // becomes "Gre_1".
  const auto safe = [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
  };
  // Every item of a site passes here on export, nearly always with an empty or clean name.
  if (std::all_of(text.begin(), text.end(), safe)) return text;
  QString clean;
  clean.reserve(text.size());
  for (QChar c : text)
    if (safe(c)) clean += c;
  return clean;
}

claPropertyRow claPageItem::OwnEditButton() {
  claPropertyRow edit =
      claPropertyRow::Bound(claPropertyRow::Kind::Button, nullptr, QStringLiteral("ContexualMenuEditContent"));
  edit.buttonCaption = Multilingual::GetString(QStringLiteral("ButtonEdit"));
  // The action holds a plain pointer to the item, so the row must not be used after the item is
  // gone. The project and its editor are looked up when the button is pressed, not when the row is
  // made, and the selection is updated only if editing did start.
  edit.action = [this] {
    if (CallEditActivate(-32000, -32000) && Base() && Base()->Editor) Base()->Editor->UpdateSelection(true);
    return false;
  };
  return edit;
}
