#include "claCaptcha.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"

claCaptcha::claCaptcha(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  Dyn()->SetDefault(kUseCaptcha, false);
  Dyn()->SetDefault(kReCaptchaStyle, qint64(0));
  Dyn()->SetDefault(kCaptchaCaption, Multilingual::GetString(QStringLiteral("CaptchaPropertyCaptchaDefault")));
  Dyn()->SetDesign(kReCaptchaPublicKey, QString(), true);
  Dyn()->SetDesign(kReCaptchaPrivateKey, QString(), true);
}
