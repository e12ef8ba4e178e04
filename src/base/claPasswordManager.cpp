#include "claPasswordManager.h"

#include "Multilingual.h"
#include "claKeychain.h"

#include <QtDebug>

const QString claPasswordManager::kCloudService = QStringLiteral("Trevalux Cloud");

claPasswordManager::claPasswordManager(std::unique_ptr<claKeychain> keychain, PromptFunction prompt,
                                       TellFunction tell)
    : mKeychain(std::move(keychain)), mPrompt(std::move(prompt)), mTell(std::move(tell)) {}

claPasswordManager::~claPasswordManager() {
  for (QString& passphrase : mKeyPassphrases) passphrase.fill(QChar(0));
}

void claPasswordManager::SetKeyPassphrase(const QString& keyFile, const QString& passphrase) {
  ForgetKeyPassphrase(keyFile);
  mKeyPassphrases.insert(keyFile, passphrase);
}

void claPasswordManager::ForgetKeyPassphrase(const QString& keyFile) {
  const auto kept = mKeyPassphrases.find(keyFile);
  if (kept == mKeyPassphrases.end()) return;
  kept->fill(QChar(0));
  mKeyPassphrases.erase(kept);
}

// Keys follow the rule of the program's text-keyed tables: letter case does not count.
QString claPasswordManager::Key(const QString& service, const QString& account) {
  return QString(service + QLatin1Char(' ') + account).toCaseFolded();
}

QString claPasswordManager::GetPassword(const QString& service, const QString& account, bool ask) {
  const QString key = Key(service, account);
  QString password;
  // A password kept for this run is newer than anything the keychain may still hold for the pair.
  if (const auto kept = mRunOnly.constFind(key); kept != mRunOnly.constEnd()) {
    password = *kept;
  } else if (mKeychain) {
    const claKeychain::Result found = mKeychain->FindPassword(service, account);
    if (found.IsOk()) {
      password = found.password;
      mPasswords.insert(key, password);
    }
  }
  if (!ask || !password.isEmpty() || !mPrompt) return password;

  const std::optional<Answer> answer = mPrompt(service, account);
  if (!answer) return {};
  if (answer->remember) SetPassword(service, account, answer->password);
  return answer->password;
}

void claPasswordManager::SetPassword(const QString& service, const QString& account, const QString& password) {
  const QString key = Key(service, account);
  if (const auto recorded = mPasswords.constFind(key); recorded != mPasswords.constEnd() && *recorded == password) {
    mRunOnly.remove(key);
    return;
  }
  if (!mKeychain) {
    KeepForThisRun(service, account, password, true, {});
    return;
  }

  const claKeychain::Result found = mKeychain->FindPassword(service, account);
  if (found.IsOk() && found.password == password) {
    mPasswords.insert(key, password);
    mRunOnly.remove(key);
    return;
  }
  // Deleting first makes the add a plain add on stores that refuse to overwrite; a failed delete
  // is not final, the add tells.
  if (found.IsOk()) mKeychain->DeletePassword(service, account);

  const claKeychain::Result added = mKeychain->AddPassword(service, account, password);
  if (added.IsOk()) {
    mPasswords.insert(key, password);
    mRunOnly.remove(key);
    return;
  }
  // QtKeychain without a Secret Service or wallet answers every call with a plain failure
  // ("Unknown error"): a store that could neither look the item up nor take it is not there, and
  // the user hears that in those words rather than the store's.
  const bool lookupFailed = found.status == claKeychain::Status::Failed || found.status == claKeychain::Status::Unavailable;
  const bool unreachable = added.status == claKeychain::Status::Unavailable ||
                           (lookupFailed && added.status == claKeychain::Status::Failed);
  KeepForThisRun(service, account, password, unreachable, added.reason);
}

void claPasswordManager::KeepForThisRun(const QString& service, const QString& account, const QString& password,
                                        bool unreachable, const QString& reason) {
  const QString key = Key(service, account);
  // The delete may have gone through before the add failed: what the keychain holds is unknown.
  mPasswords.remove(key);
  mRunOnly.insert(key, password);
  // Told once a run: a keychain that failed once fails again for the next account, and the
  // message says what becomes of them.
  if (mToldStoreFailed) return;
  mToldStoreFailed = true;
  if (unreachable)
    Tell(Multilingual::GetString(QStringLiteral("PasswordKeychainUnavailable"), service, account));
  else
    Tell(Multilingual::GetString(QStringLiteral("PasswordKeychainStoreFailed"), service, account, reason));
}

void claPasswordManager::Tell(const QString& text) const {
  if (mTell) {
    mTell(text);
    return;
  }
  qWarning().noquote() << text;
}

QString claPasswordManager::GetPassword(const QString& account, bool ask) {
  return GetPassword(kCloudService, account, ask);
}

void claPasswordManager::SetPassword(const QString& account, const QString& password) {
  SetPassword(kCloudService, account, password);
}

void claPasswordManager::SetLoad(const QString&) {}

QString claPasswordManager::GetSave() const { return {}; }

bool claPasswordManager::IsRecorded(const QString& service, const QString& account, const QString& password) const {
  const auto recorded = mPasswords.constFind(Key(service, account));
  return recorded != mPasswords.constEnd() && *recorded == password;
}
