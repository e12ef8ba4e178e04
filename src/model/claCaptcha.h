#pragma once

#include "claItemPart.h"

// The reCAPTCHA check box of a form, blog or guestbook: whether it is shown, its caption, its theme
// and the two keys the service issues for a site. Its keys stand bare in the owner's store: the
// prefix is kept for the part's identity but never put in front of a key.
//
// The two keys are settings the user types; they are design values marked critical, so a project
// saved as a design carries them empty.
class claCaptcha : public claItemPart {
 public:
  static constexpr const char16_t* kUseCaptcha = u"UseCaptcha";
  static constexpr const char16_t* kReCaptchaStyle = u"ReCaptchaStyle";
  static constexpr const char16_t* kCaptchaCaption = u"CaptchaCaption";
  static constexpr const char16_t* kReCaptchaPublicKey = u"ReCaptchaPublicKey";
  static constexpr const char16_t* kReCaptchaPrivateKey = u"ReCaptchaPrivateKey";

  claCaptcha(claDynamicVariables* store, const QString& prefix, claProject* project);
};
