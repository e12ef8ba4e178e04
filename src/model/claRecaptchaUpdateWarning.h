#pragma once

#include <QString>
#include <memory>

class claDynamicVariables;
class claProject;

// Tells the user once per program run that a form which uses the captcha, in a project last saved
// by version 4.2 or older, needs new reCAPTCHA keys, and offers the service's page for them.
//
// The check runs on the thread that loads the project. The message is handed to the main thread
// and the loader goes on without waiting for it: a loader waiting for the main thread while the
// main thread waits for the loader would hang both.
class claRecaptchaUpdateWarning {
 public:
  // The form loaded handler's check: a form of `project` whose record `form` uses the captcha,
  // in a project last saved by version 4.2 or older, and no warning yet in this run. Answers the
  // warning that was started, else null.
  static std::unique_ptr<claRecaptchaUpdateWarning> CheckLoaded(claProject* project, const claDynamicVariables& form);

  // Versions compared number by number ("4.10" is newer than "4.2", "10.0" newer than "9.9");
  // missing numbers count as 0, so "4.2" and "4.2.0" are equal. Negative, 0 or positive.
  static int CompareVersions(const QString& a, const QString& b);

  // Whether the warning has been shown (or is on its way) in this program run.
  static bool Shown();
  static void SetShown(bool shown);

  // The message itself: the caution box with "ButtonOk" and "Google reCaptcha"; the second opens
  // the service's page for site keys. Main thread.
  static void ShowMessage();

 private:
  claRecaptchaUpdateWarning() = default;
};
