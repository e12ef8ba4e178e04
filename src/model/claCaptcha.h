#pragma once

#include "claItemPart.h"
#include "claPropertyRows.h"

#include <QImage>
#include <QString>
#include <functional>

class claCreateWebsite;
class claFont;
class claGraphics;
class claHtmlFile;

// The reCAPTCHA check box of a form, blog or guestbook: whether it is shown, its caption, its theme
// and the two keys the service issues for a site. Its keys stand bare in the owner's store: the
// prefix is kept for the part's identity but never put in front of a key.
//
// The two keys are settings the user types; they are design values marked critical, so a project
// saved as a design carries them empty. The private key is a secret: it is typed masked, never
// written into a page or any file but the server-side PHP scripts, and never put into a message.
class claCaptcha : public claItemPart, public claPropertyRowSource {
 public:
  static constexpr const char16_t* kUseCaptcha = u"UseCaptcha";
  static constexpr const char16_t* kReCaptchaStyle = u"ReCaptchaStyle";
  static constexpr const char16_t* kCaptchaCaption = u"CaptchaCaption";
  static constexpr const char16_t* kReCaptchaPublicKey = u"ReCaptchaPublicKey";
  static constexpr const char16_t* kReCaptchaPrivateKey = u"ReCaptchaPrivateKey";

  // The captcha's keys with their defaults, for the owner's kind table; they take no prefix.
  static void Declare(claPropertyTable& t);
  claCaptcha(claDynamicVariables* store, const QString& prefix, claProject* project);

  void BuildPropertyRows(claPropertyRows& rows, bool flag) override;

  // The captcha block at (left, top) in the label style `font`; answers its height (0 when the
  // owner does not use the captcha). Its caption breaks as the site's label does
  // (claLabelLines) within `width`, measured by `measure` (the site's page measure of `font`, which
  // the caller owns); with no width it stands on one line.
  virtual qint64 DrawPreview(claGraphics& g, qint64 left, qint64 top, qint64 bottomMargin, const claFont& font,
                             qint64 width = 0, const std::function<double(const QString&)>& measure = {});
  virtual qint64 GetHeight(qint64 bottomMargin, const claFont& font) const;
  virtual qint64 GetWidth() const;
  // "light" or "dark".
  virtual QString GetStyle() const;

  // The captcha's markup for the page body, and its head lines and files. A site build asks for
  // a missing or malformed key; answers "" when the owner does not use the captcha or the user
  // cancelled the build.
  virtual QString Export(claHtmlFile& html, claCreateWebsite& build, qint64 bottomMargin, const QString& labelClass,
                         bool showErrors);

  // A key as the service issues it, surrounding blanks trimmed: letters, digits, "_" and "-".
  // Anything else could break out of the page's attribute or the scripts' PHP strings.
  static bool IsValidKey(const QString& key);
  // The keys as the scripts and pages use them: trimmed; "" when not valid.
  QString PublicKey() const;
  QString PrivateKey() const;

  // The addresses of the reCAPTCHA service: its API script and its page for managing site keys.
  // Settings of the program run, so that tests point them at a local stand-in.
  static QString ApiScriptAddress();
  static void SetApiScriptAddress(const QString& address);
  // The service's address that a mail script asks whether a visitor's answer holds.
  static QString VerifyAddress();
  static void SetVerifyAddress(const QString& address);
  static QString KeysPageAddress();
  static void SetKeysPageAddress(const QString& address);

  // The widget at twice its shown size, in the light and the dark theme.
  static QImage picCaptchaLight();
  static QImage picCaptchaDark();

 protected:
  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;

 private:
  // Asks for `key` until the record holds a valid one or the build is cancelled; answers it.
  QString RequireKey(claHtmlFile& html, claCreateWebsite& build, const char16_t* key, const char* messageKey,
                     const char* captionKey);
};
