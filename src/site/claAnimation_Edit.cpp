// Editing an animation value and counting the media it uses.
#include "claAnimation.h"

#include "Multilingual.h"
#include "claAnimationKinds.h"
#include "claAnimationValue.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claHost.h"
#include "claLink.h"
#include "claProject.h"
#include "claUndoManager.h"
#include "claUsedMedia.h"

claAnimationValue claAnimation::EditValue(const QString& text) const {
  claAnimationValue value = claAnimationValue::Parse(text);
  for (claAnimationStep& step : value.steps) {
    qint64 id = step.objectId;
    const QString htmlId = GetPageObject(id, step.htmlId);
    if (htmlId.isEmpty() && id != 0) {
      step.missing = true;
      continue;
    }
    step.objectId = id;
    step.htmlId = htmlId;
  }
  return value;
}

bool claAnimation::Edit(claPage* page, claPageArea* area) {
  if (!PropertyDyn) throw claNilObjectException(QStringLiteral("The animation to edit has no store."));
  const auto editor = Host().AnimationEditor;
  if (!editor) return false;
  CollectPageObjects(page, area);
  claAnimationValue value = EditValue(PropertyDyn->GetString(AnimationProperty));
  editor(*this, value);
  // An edit that leaves the value as it was opens no step: the document stays unmodified and the
  // redo tail is kept.
  if (!Changes(value)) return false;
  if (claProject* project = Base())
    if (claUndoManager* journal = project->UndoManager())
      journal->StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
  SaveEdit(value);
  return true;
}

QString claAnimation::StoredText(const claAnimationValue& value) const {
  claAnimationValue stored = value;
  for (claAnimationStep& step : stored.steps) {
    if (step.missing || step.objectId == 0) {
      if (step.objectId == 0) step.htmlId.clear();
      continue;
    }
    // The object's HTML id as it is now; an object no longer among the page objects keeps the one
    // it had.
    qint64 id = step.objectId;
    const QString current = GetPageObject(id, QString());
    if (!current.isEmpty()) step.htmlId = current;
  }
  return stored.Text();
}

bool claAnimation::Changes(const claAnimationValue& value) const {
  if (!PropertyDyn) return false;
  const QString held = PropertyDyn->GetString(AnimationProperty);
  const QString text = StoredText(value);
  // A value stored in an older spelling reads the same once read and written again.
  return text != held && text != claAnimationValue::Parse(held).Text();
}

void claAnimation::SaveEdit(const claAnimationValue& value) {
  if (!PropertyDyn) throw claNilObjectException(QStringLiteral("The animation to store has no store."));
  if (!Changes(value)) return;
  PropertyDyn->SetValue(AnimationProperty, StoredText(value));
}

void claAnimation::UseMedia(const QString& value, claUsedMedia& used) {
  const claAnimationValue parsed = claAnimationValue::Parse(value);
  for (const claAnimationStep& step : parsed.steps) {
    if (step.objectId != 0) {
      // A sound of the program's sounds folder or no sound reads 0, which counts nothing.
      used.Count(claLink::IntegerValue(claAnimationKinds::OptionValue(step.options, QStringLiteral("sound"))));
      continue;
    }
    claLink& link = WorkingLink();
    link.Link = step.options;
    link.UseMedia(used);
  }
}
