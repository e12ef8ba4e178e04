/*
 * Runs a chain of three single-shot timers, where each of the first two does its work and then
 * puts the next into the target's one slot. The slot owns the step, and the last one stays there
 * after it has fired, until another chain replaces it.
 */
#include "claShowPageTimer.h"

#include "claPropertiesEdit.h"

namespace {
void StartOnce(QTimer* timer, std::function<void()> action) {
  timer->setSingleShot(true);
  timer->setInterval(200);
  // The timer is also the connection's context object, so the action, which captures the step,
  // goes with it.
  QObject::connect(timer, &QTimer::timeout, timer, std::move(action));
  timer->start();
}
}  // namespace

void claShowTarget::SetShowTimer(std::unique_ptr<QTimer> step) {
  // The running step replaces itself: it goes when control is back in the event loop.
  if (mShowTimer) mShowTimer.release()->deleteLater();
  // The slot is empty by now; assigning over a running step would delete it inside its own
  // timeout.
  mShowTimer = std::move(step);
}

claShowPageTimer::claShowPageTimer(claShowTarget* document, qint64 id, const QString& propertyName)
    : PropertyName(propertyName), Document(document), Id(id) {
  StartOnce(this, [this] { Event_Action(); });
}

void claShowPageTimer::Event_Action() {
  Document->ShowInProjectList(Id);
  Document->SetShowTimer(std::make_unique<claShowPropertySectionTimer>(Document, PropertyName));
}

claShowPropertySectionTimer::claShowPropertySectionTimer(claShowTarget* document, const QString& propertyName)
    : PropertyName(propertyName), Document(document) {
  StartOnce(this, [this] { Event_Action(); });
}

void claShowPropertySectionTimer::Event_Action() {
  // Without a panel the chain still goes on, and the last step asks for the panel again.
  if (claPropertiesEdit* panel = Document->PropertiesPanel()) panel->ShowSection(PropertyName);
  Document->SetShowTimer(std::make_unique<claShowPropertyElementTimer>(Document, PropertyName));
}

claShowPropertyElementTimer::claShowPropertyElementTimer(claShowTarget* document, const QString& propertyName)
    : PropertyName(propertyName), Document(document) {
  StartOnce(this, [this] { Event_Action(); });
}

void claShowPropertyElementTimer::Event_Action() {
  if (claPropertiesEdit* panel = Document->PropertiesPanel()) panel->ShowElement(PropertyName);
}

void claShow(claShowTarget* document, qint64 id, const QString& propertyName) {
  document->SetShowTimer(std::make_unique<claShowPageTimer>(document, id, propertyName));
}
