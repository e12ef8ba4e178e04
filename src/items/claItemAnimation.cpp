/*
 * Stores, edits and exports a marker that starts an animation. The settings live in the item's
 * store, and the project's animation service does the editing, the media count and the script,
 * borrowing the item's link where it needs one. The name decides the element id: Event_SetBase
 * settles it, and Event_Export gives the div and the start function the same id. The AutoStart
 * number ties the export to the property rows, so TriggerEvent, RunsOnce and the popup must agree
 * on its codes.
 */
#include "claItemAnimation.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claAnimation.h"
#include "claBuiltInPicture.h"
#include "claCanvasView.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claItemIcon.h"
#include "claLink.h"
#include "claProject.h"
#include "claPropertySections.h"
#include "claStylesheets.h"

#include <QRegularExpression>

claItemAnimation::claItemAnimation() = default;
claItemAnimation::~claItemAnimation() = default;

namespace {
void DeclareAnimationItem(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  t.Add(u"Animation", QString());
  t.Add(u"AutoStart", qint64(1));
  t.Add(u"AutoStartOnce", true);
  t.Add(u"AnimationName", QString());
}
}  // namespace

namespace {
// The item's link (and, for editing, its store) lent to the project's service for one edit or count
// of media; the service must not keep them, as the item may go before the project.
struct LentLink {
  // The service belongs to the project and outlives this loan; the reference is kept so the
  // destructor can take the pointers back.
  claAnimation& service;
  LentLink(claAnimation& s, claLink& link, claDynamicVariables* store) : service(s) {
    service.Link = &link;
    service.PropertyDyn = store;
  }
  // Runs on each way out of the borrowing scope, an exception included. It sets null instead of
  // restoring earlier values, so two loans on one service must not be nested: the inner one would
  // end the outer one too.
  ~LentLink() {
    service.Link = nullptr;
    service.PropertyDyn = nullptr;
  }
};
}  // namespace

const claPropertyTable& claItemAnimation::Event_Table() const {
  // Static, so items of this type share one object, built on the first call.
  static const claOwnerKind kind(&DeclareAnimationItem);
  return kind.Table();
}

void claItemAnimation::Event_Construct() {
  SetType(QStringLiteral("Animation"));
  // The other methods use mLink without a null check, so this has to run before an edit, a media
  // count or a change of project.
  mLink = std::make_unique<claLink>(Base());
}

QString claItemAnimation::GetAnimationName() const {
  // A run of other characters is dropped, not replaced: "fade in!" becomes "fadein", and "***"
  // becomes empty, which callers must expect. Letters outside ASCII go as well.
  static const QRegularExpression kNotIdentifier(QStringLiteral("[^a-zA-Z0-9_-]+"));
  return Dyn().GetString(u"AnimationName").remove(kNotIdentifier);
}

QString claItemAnimation::ElementId() const {
  const QString name = GetAnimationName();
  // With Id 12 and a name that reduces to nothing, the id is "animation12".
  return name.isEmpty() ? QStringLiteral("animation%1").arg(Dyn().GetInt(u"Id")) : name;
}

// The numbers are the stored values of AutoStart and the values of the popup's choices.
// Renumbering them here alone would change what stored items do; 0 and unknown numbers give no
// event.
QString claItemAnimation::TriggerEvent(qint64 autoStart) {
  switch (autoStart) {
    case 1: return QStringLiteral("load");
    case 2: return QStringLiteral("inview");
    case 3: return QStringLiteral("scrollUp");
    case 4: return QStringLiteral("scrollDown");
    case 5: return QStringLiteral("outview");
    default: return QString();
  }
}

// Immediate start ignores the switch: RunsOnce(1, true) is false, RunsOnce(2, true) is true. The
// range matches the events that can occur repeatedly while the visitor scrolls.
bool claItemAnimation::RunsOnce(qint64 autoStart, bool once) { return autoStart >= 2 && autoStart <= 5 && once; }

std::unique_ptr<claPageItem> claItemAnimation::Event_Duplicate(claProject* project, claMedia*, claMedia*) {
  // The constructor is private, so std::make_unique could not call it. The name is copied
  // unchanged; a clash with the original is settled when Event_SetBase runs for the copy on its
  // page.
  std::unique_ptr<claItemAnimation> copy(new claItemAnimation());
  copy->Constructor(project, Dyn().Duplicate(project), 0);
  return copy;
}

// The element id, not the typed name, is what must be unique: "fade in" and "fadein" are one id.
void claItemAnimation::Event_SetBase(claProject* project) {
  if (project) {
    const claCanvasView* canvas = project->Editor;
    claPage* page = canvas ? canvas->Page() : nullptr;
    claPageArea* area = canvas ? canvas->Area() : nullptr;
    claAnimation& service = project->Animation();
    // An empty id counts as taken, so an item without a usable name enters the loop and gets one.
    // Page and area are null when no canvas is open, and the service is asked with them all the
    // same.
    const auto taken = [&](const QString& id) { return id.isEmpty() || service.IsAnimationOnPage(page, area, id); };
    // A name of the counter may have been given by hand already: the next one is asked for.
    for (int tries = 1; taken(GetAnimationName()) && tries <= 10000; ++tries) {
      QString next = service.GetNewAnimationName();
      // Without the language's default text the name is made here.
      if (next.trimmed().isEmpty()) next = QStringLiteral("Animation%1").arg(tries);
      // Stored before the next test, because the loop reads the name back through
      // GetAnimationName, in its reduced form. The limit on tries makes the loop end even if no
      // free name turns up.
      Dyn().Assign(u"AnimationName", next);
    }
  }
  // Outside the condition, so the link also learns that the item has lost its project.
  mLink->SetBase(project);
}

void claItemAnimation::Event_Export(claHtmlFile& html, claCreateWebsite& website, qint64 width, qint64 height) {
  const claDynamicVariables& d = Dyn();
  const QString css = QLatin1String("width:") + QString::number(width) + QLatin1String("px;\nheight:") +
                      QString::number(height) + QLatin1String("px;\nmargin:0;\npadding:0;\n");
  const QString cls = website.Style->AddStyle(d.GetInt(u"Id"), QStringLiteral("linkShape"), css);
  // The service decides the id when there is a project; the item's own id serves without one. Both
  // the div and the function below must use this one value, or the script would not find its
  // element.
  const QString id = Base() ? Base()->Animation().TriggerId(html.Page, nullptr, *this) : ElementId();
  html.WriteLine(QLatin1String("<div class=\"animationDiv ") + cls + QLatin1String("\" id=\"") + id +
                 QLatin1String("\"></div>"));
  // The div is already written, so an item without a project still takes its place in the page,
  // without a script.
  if (!Base()) return;
  const qint64 autoStart = d.GetInt(u"AutoStart");
  const claAnimation& service = Base()->Animation();
  // Called for AutoStart 0 too, with an empty event: the function is still added, so something
  // else on the page can call it.
  service.AddFunction(html, website, d.GetString(u"Animation"), TriggerEvent(autoStart),
                      RunsOnce(autoStart, d.GetBool(u"AutoStartOnce")), id);
}

bool claItemAnimation::EditAnimation() {
  const claCanvasView* canvas = Base() ? Base()->Editor : nullptr;
  return EditAnimation(Dyn(), QStringLiteral("Animation"), canvas ? canvas->Page() : nullptr,
                       canvas ? canvas->Area() : nullptr);
}

bool claItemAnimation::EditAnimation(claDynamicVariables& record, const QString& key, claPage* page, claPageArea* area) {
  claProject* project = Base();
  if (!project) return false;
  claAnimation& service = project->Animation();
  // Lent before Edit and returned after its result is known, as the local is destroyed last.
  const LentLink lent(service, *mLink, &record);
  // The loan's end does not reset this key, so it has to be set before each edit.
  service.AnimationProperty = key;
  return service.Edit(page, area);
}

void claItemAnimation::Event_UseMedia(claUsedMedia* used) {
  if (!used || !Base()) return;
  claAnimation& service = Base()->Animation();
  // No store is lent, since counting changes nothing; the animation value is passed to the service
  // directly.
  const LentLink lent(service, *mLink, nullptr);
  service.UseMedia(Dyn().GetString(u"Animation"), *used);
}

void claItemAnimation::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool printing) {
  // The trigger is invisible on the page: its box and icon show the editing user where it lies.
  if (printing) return;
  static const QImage icon = claBuiltInPicture(u"picToolIconAnimation.png");
  claDrawItemIcon(g, icon, x, y, width, height);
}

void claItemAnimation::Event_BuildPropertiesSelected(claPropertySections* properties) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = &Dyn();
  claPropertyRows* section = properties->AddSection(Multilingual::GetString(QStringLiteral("AnimationPropertyAnimation")));
  section->Append(claPropertyRow::Bound(Kind::Text, d, QStringLiteral("AnimationPropertyAnimationName"),
                                        QStringLiteral("AnimationName")));
  claPropertyRow steps = claPropertyRow::Bound(Kind::AnimationButton, d, QStringLiteral("AnimationPropertyAnimation"),
                                               QStringLiteral("Animation"));
  // The button's editor needs the project, the item and the page or area shown, which a bound key
  // alone does not carry. The row points at this item and must not be used after it is gone.
  steps.project = Base();
  steps.item = this;
  const claCanvasView* canvas = Base() ? Base()->Editor : nullptr;
  steps.page = canvas ? canvas->Page() : nullptr;
  steps.area = canvas ? canvas->Area() : nullptr;
  section->Append(std::move(steps));
  claPropertyRow start =
      claPropertyRow::Bound(Kind::PopupRebuild, d, QStringLiteral("AnimationPropertyAutoStart"), QStringLiteral("AutoStart"));
  start.project = Base();
  claPropertyPopupEntry separator;
  separator.separator = true;
  // The menu order is not the numeric order: 5 stands next to 2 so that the two view events are
  // neighbours. The stored value is the number, not the position.
  start.entries = {claPropertyPopupEntry::Choice(qint64(0), QStringLiteral("AnimationPropertyAutoStartNo")), separator,
                   claPropertyPopupEntry::Choice(qint64(1), QStringLiteral("AnimationPropertyAutoStartImmediately")),
                   claPropertyPopupEntry::Choice(qint64(2), QStringLiteral("AnimationPropertyAutoStartInView")),
                   claPropertyPopupEntry::Choice(qint64(5), QStringLiteral("AnimationPropertyAutoStartOutView")),
                   claPropertyPopupEntry::Choice(qint64(3), QStringLiteral("AnimationPropertyAutoStartScrollUp")),
                   claPropertyPopupEntry::Choice(qint64(4), QStringLiteral("AnimationPropertyAutoStartScrollDown"))};
  section->Append(std::move(start));
  // The switch has no effect at 0 or 1, so its row is left out there. This is why the popup above
  // is of the rebuilding kind: its value decides which rows exist.
  if (d->GetInt(u"AutoStart") >= 2)
    section->Append(claPropertyRow::Bound(Kind::Checkbox, d, QStringLiteral("AnimationPropertyRunOnlyOnce"),
                                          QStringLiteral("AutoStartOnce")));
}
