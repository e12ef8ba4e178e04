#include "claRecaptchaUpdateWarning.h"

#include "Multilingual.h"
#include "claCaptcha.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claProject.h"
#include "claUserInterface.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <atomic>

namespace {
std::atomic<bool> gShown{false};

QList<qint64> VersionNumbers(const QString& version) {
  static const QRegularExpression number(QStringLiteral("\\d+"));
  QList<qint64> numbers;
  for (auto it = number.globalMatch(version); it.hasNext();) numbers << it.next().captured(0).left(15).toLongLong();
  return numbers;
}
}  // namespace

int claRecaptchaUpdateWarning::CompareVersions(const QString& a, const QString& b) {
  const QList<qint64> x = VersionNumbers(a);
  const QList<qint64> y = VersionNumbers(b);
  for (qsizetype i = 0; i < std::max(x.size(), y.size()); ++i) {
    const qint64 p = i < x.size() ? x[i] : 0;
    const qint64 q = i < y.size() ? y[i] : 0;
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

bool claRecaptchaUpdateWarning::Shown() { return gShown.load(); }
void claRecaptchaUpdateWarning::SetShown(bool shown) { gShown.store(shown); }

std::unique_ptr<claRecaptchaUpdateWarning> claRecaptchaUpdateWarning::CheckLoaded(claProject* project,
                                                                                   const claDynamicVariables& form) {
  if (!project) return nullptr;
  const QString version = project->Dyn().Lookup(u"SolvantoVersion", QString()).ToString();
  if (CompareVersions(version, QStringLiteral("4.2")) > 0) return nullptr;
  if (gShown.load()) return nullptr;
  if (!form.Lookup(claCaptcha::kUseCaptcha, false).ToBoolean()) return nullptr;
  // Claimed before the message is shown, so that the next form of the project stays silent
  // without waiting for the user's answer.
  if (gShown.exchange(true)) return nullptr;
  // Shown once the main thread's loop runs again: after the loading (on whatever thread) has
  // ended and its window opened, never in the middle of reading the file.
  QCoreApplication* app = QCoreApplication::instance();
  if (!app)
    ShowMessage();
  else
    QMetaObject::invokeMethod(app, [] { ShowMessage(); }, Qt::QueuedConnection);
  return std::unique_ptr<claRecaptchaUpdateWarning>(new claRecaptchaUpdateWarning());
}

void claRecaptchaUpdateWarning::ShowMessage() {
  gShown.store(true);
  // The question box's action button opens the page; its default button only closes the box.
  if (Host().UserInterface().ShowQuestion(Multilingual::GetString(QStringLiteral("FormReCaptchaUpdateWaring")),
                                          Multilingual::GetString(QStringLiteral("FormReCaptchaUpdateWaringExplanation")),
                                          QStringLiteral("Google reCaptcha"),
                                          Multilingual::GetString(QStringLiteral("ButtonOk"))))
    Host().OpenUrl(QUrl(claCaptcha::KeysPageAddress()));
}
