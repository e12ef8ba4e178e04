#include "claRedirect.h"

#include "claDynamicVariables.h"

claRedirect::claRedirect(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  for (int n = 1; n <= kRuleCount; ++n) {
    const QString number = QString::number(n);
    store->SetDefault(KeyOf(QString(QStringLiteral("HasRedirect") + number)), false);
    store->SetDefault(KeyOf(QString(QStringLiteral("RedirectType") + number)), QByteArray("deviceDesktop"));
    store->SetDefault(KeyOf(QString(QStringLiteral("RedirectLink") + number)), QByteArray());
  }
}

bool claRedirect::HasRedirect() const {
  for (int n = 1; n <= kRuleCount; ++n)
    if (Dyn()->GetBool(KeyOf(QString(QStringLiteral("HasRedirect") + QString::number(n))))) return true;
  return false;
}
