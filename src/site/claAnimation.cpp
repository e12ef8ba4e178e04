#include "claAnimation.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"

QString claAnimation::GetNewAnimationName() {
  const qint64 n = Dyn()->GetInt(u"AnimationCounter") + 1;
  Dyn()->Assign(u"AnimationCounter", n);
  return Multilingual::GetString(QStringLiteral("AnimationPropertyAnimationNameDefault"), QString::number(n));
}
