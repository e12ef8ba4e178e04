#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class claKeychain;

// The passwords of publishing accounts (FTP servers, the hosting account), kept in the system
// keychain as one item per service and account. One manager per program run, owned by the
// application object.
//
// `Passwords` records, per service and account, the password the keychain is known to hold: an
// entry is made only once the keychain has answered with it or accepted it, so a recorded
// password is never one that silently failed to be saved. A password the user asked to remember
// that the keychain could not take is kept in memory for this run only (never in clear text on
// disk), and the user is told so once.
class claPasswordManager {
 public:
  // The keychain service of the hosting account.
  static const QString kCloudService;
  // An anonymous FTP login (RFC 1635: "anonymous" or "ftp") has no password to keep or ask.
  static bool AnonymousLogin(const QString& user) {
    return user.compare(QLatin1String("anonymous"), Qt::CaseInsensitive) == 0 ||
           user.compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0;
  }

  // What the user gave in the password prompt.
  struct Answer {
    QString password;
    bool remember = false;
  };
  // Asks the user for the password of `account` on `service`; no value when the prompt was
  // cancelled or closed.
  using PromptFunction = std::function<std::optional<Answer>(const QString& service, const QString& account)>;
  // Shows a message to the user.
  using TellFunction = std::function<void(const QString& text)>;

  explicit claPasswordManager(std::unique_ptr<claKeychain> keychain, PromptFunction prompt = {},
                              TellFunction tell = {});
  ~claPasswordManager();
  claPasswordManager(const claPasswordManager&) = delete;
  claPasswordManager& operator=(const claPasswordManager&) = delete;

  // The password of the pair: kept for this run after a failed save, else the keychain's; when
  // there is none (or it is empty) and `ask` is true, the one the user types. "" when none.
  // Never fails because of the keychain.
  QString GetPassword(const QString& service, const QString& account, bool ask);
  // Saves the password in the keychain unless it is recorded as held there already.
  // Never fails because of the keychain; the first failure of the run is told to the user.
  void SetPassword(const QString& service, const QString& account, const QString& password);
  // The same for the hosting account.
  QString GetPassword(const QString& account, bool ask);
  void SetPassword(const QString& account, const QString& password);

  // The settings file's "PwmContent" slot: nothing is read from it and nothing written into it.
  void SetLoad(const QString& text);
  QString GetSave() const;

  // The passphrases of SSH keys, by key file, that the user typed in this run: kept in memory
  // until the program ends, never in the keychain or the settings. "" when none is kept.
  QString KeyPassphrase(const QString& keyFile) const { return mKeyPassphrases.value(keyFile); }
  void SetKeyPassphrase(const QString& keyFile, const QString& passphrase);
  void ForgetKeyPassphrase(const QString& keyFile);

  // Whether the keychain is recorded as holding `password` for the pair.
  bool IsRecorded(const QString& service, const QString& account, const QString& password) const;

 private:
  static QString Key(const QString& service, const QString& account);
  void KeepForThisRun(const QString& service, const QString& account, const QString& password,
                      bool unreachable, const QString& reason);
  void Tell(const QString& text) const;

  std::unique_ptr<claKeychain> mKeychain;
  PromptFunction mPrompt;
  TellFunction mTell;
  QHash<QString, QString> mPasswords;
  QHash<QString, QString> mRunOnly;
  QHash<QString, QString> mKeyPassphrases;
  bool mToldStoreFailed = false;
};
