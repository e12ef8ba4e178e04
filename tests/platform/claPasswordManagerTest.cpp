/*
 * Tests claPasswordManager against a keychain held in memory and two callbacks, one answering the
 * password prompt and one noting messages to the user. A test sets the stored items, the failure
 * switches and the prepared answer, calls GetPassword or SetPassword, and then reads the
 * keychain's counters, the prompts and the messages. Lookups prompt only when neither the run's
 * memory nor the keychain has a password and the caller allows it. A password the keychain refuses
 * stays usable for the run, and the user is told of it once.
 */
#include "Multilingual.h"
#include "claKeychain.h"
#include "claPasswordManager.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

// The keychain at the machine's edge: items in memory, with switchable failures.
class MemoryKeychain : public claKeychain {
 public:
  using Item = std::pair<QString, QString>;
  // Keyed by service and account together. An item with an empty password is still found with Ok,
  // unlike a missing one, which gives NotFound.
  QHash<Item, QString> items;
  Status addStatus = Status::Ok;  // what AddPassword answers; anything but Ok stores nothing
  bool unreachable = false;
  // As QtKeychain answers on a desktop without a Secret Service or wallet: every call fails, for
  // no reason it can name.
  bool noSecretService = false;
  // Raised before the failure checks, so refused calls count as well and a test can see that the
  // keychain was tried.
  int finds = 0, adds = 0, deletes = 0;

  Result FindPassword(const QString& service, const QString& account) override {
    ++finds;
    if (unreachable) return {Status::Unavailable, {}, QStringLiteral("no Secret Service")};
    if (noSecretService) return {Status::Failed, {}, QStringLiteral("Unknown error")};
    const auto it = items.constFind({service, account});
    if (it == items.constEnd()) return {Status::NotFound, {}, {}};
    return {Status::Ok, *it, {}};
  }
  Result DeletePassword(const QString& service, const QString& account) override {
    ++deletes;
    if (unreachable) return {Status::Unavailable, {}, QStringLiteral("no Secret Service")};
    if (noSecretService) return {Status::Failed, {}, QStringLiteral("Unknown error")};
    return items.remove({service, account}) ? Result{Status::Ok, {}, {}} : Result{Status::NotFound, {}, {}};
  }
  Result AddPassword(const QString& service, const QString& account, const QString& password) override {
    ++adds;
    if (unreachable) return {Status::Unavailable, {}, QStringLiteral("no Secret Service")};
    if (noSecretService) return {Status::Failed, {}, QStringLiteral("Unknown error")};
    // Only adding fails this way; finding and deleting go on working, as the store tests need.
    if (addStatus != Status::Ok) return {addStatus, {}, QStringLiteral("the keyring is locked")};
    // Replaces an existing item without complaint, so the one delete expected by the replacement
    // test is the manager's own doing.
    items.insert({service, account}, password);
    return {Status::Ok, {}, {}};
  }
};

class PasswordManager : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    auto owned = std::make_unique<MemoryKeychain>();
    // Taken before ownership moves to the manager. It stays valid only while the manager keeps
    // that keychain.
    keychain = owned.get();
    manager = std::make_unique<claPasswordManager>(
        std::move(owned),
        [this](const QString& service, const QString& account) {
          prompts << service + QLatin1Char('/') + account;
          // The answer as it stands when the prompt comes, so a test can change it between two
          // lookups.
          return answer;
        },
        [this](const QString& text) { told << text; });
  }

  const QString server = QStringLiteral("ftp.example.com");
  const QString user = QStringLiteral("webmaster");
  MemoryKeychain* keychain = nullptr;
  std::unique_ptr<claPasswordManager> manager;
  // Empty means the prompt was cancelled, which is also the default. The flag in Answer says
  // whether to remember the password.
  std::optional<claPasswordManager::Answer> answer;
  QStringList prompts;
  QStringList told;
};

TEST_F(PasswordManager, LookupFindsTheKeychainsPasswordWithoutAsking) {
  keychain->items.insert({server, user}, QStringLiteral("pw"));
  for (const bool ask : {false, true}) EXPECT_EQ(manager->GetPassword(server, user, ask), QStringLiteral("pw"));
  EXPECT_TRUE(prompts.isEmpty());
  // A password that was merely looked up counts as recorded too.
  EXPECT_TRUE(manager->IsRecorded(server, user, QStringLiteral("pw")));
  // Recorded from the keychain: storing the same password touches nothing.
  manager->SetPassword(server, user, QStringLiteral("pw"));
  EXPECT_EQ(keychain->adds, 0);
}

TEST_F(PasswordManager, MissingPasswordIsAskedForOnlyWhenAsked) {
  // With asking off, a missing password is simply an empty string, and the caller has to cope with
  // that.
  EXPECT_EQ(manager->GetPassword(server, user, false), QString());
  EXPECT_TRUE(prompts.isEmpty());

  // An empty password in the keychain counts as none.
  keychain->items.insert({server, user}, QString());
  answer = claPasswordManager::Answer{QStringLiteral("typed"), false};
  EXPECT_EQ(manager->GetPassword(server, user, true), QStringLiteral("typed"));
  EXPECT_EQ(prompts, QStringList{server + QStringLiteral("/webmaster")});
  // Not remembered: stored nowhere, asked again next time.
  EXPECT_EQ(keychain->items.value({server, user}), QString());
  // The second prompt shows that an answer not to be remembered isn't kept in memory for the run
  // either.
  manager->GetPassword(server, user, true);
  EXPECT_EQ(prompts.size(), 2);

  answer.reset();  // cancelled
  EXPECT_EQ(manager->GetPassword(server, user, true), QString());
  EXPECT_EQ(keychain->adds, 0);
}

TEST_F(PasswordManager, RememberedAnswerIsStoredAndFoundNextTime) {
  answer = claPasswordManager::Answer{QStringLiteral("typed"), true};
  EXPECT_EQ(manager->GetPassword(server, user, true), QStringLiteral("typed"));
  EXPECT_EQ(keychain->items.value({server, user}), QStringLiteral("typed"));
  EXPECT_TRUE(manager->IsRecorded(server, user, QStringLiteral("typed")));
  EXPECT_EQ(manager->GetPassword(server, user, true), QStringLiteral("typed"));
  // Still the one prompt of the first lookup; the second was answered from what had been stored.
  EXPECT_EQ(prompts.size(), 1);
  EXPECT_TRUE(told.isEmpty());
}

TEST_F(PasswordManager, StoreReplacesAnOtherPasswordAndSkipsARecordedOne) {
  keychain->items.insert({server, user}, QStringLiteral("old"));
  manager->SetPassword(server, user, QStringLiteral("new"));
  EXPECT_EQ(keychain->items.value({server, user}), QStringLiteral("new"));
  // The differing item is deleted once and the new one added once.
  EXPECT_EQ(keychain->deletes, 1);
  EXPECT_EQ(keychain->adds, 1);

  // Recorded passwords are recognised before the keychain is even read, so the number of finds
  // must not move.
  const int finds = keychain->finds;
  manager->SetPassword(server, user, QStringLiteral("new"));
  EXPECT_EQ(keychain->finds, finds);
  EXPECT_EQ(keychain->adds, 1);

  // Passwords differing only in letter case are different passwords.
  manager->SetPassword(server, user, QStringLiteral("NEW"));
  EXPECT_EQ(keychain->items.value({server, user}), QStringLiteral("NEW"));
}

TEST_F(PasswordManager, PasswordTheKeychainHoldsAlreadyIsRecordedWithoutWriting) {
  keychain->items.insert({server, user}, QStringLiteral("same"));
  manager->SetPassword(server, user, QStringLiteral("same"));
  // The manager reads the keychain before writing, finds the same password and leaves the item
  // alone.
  EXPECT_EQ(keychain->adds, 0);
  EXPECT_EQ(keychain->deletes, 0);
  EXPECT_TRUE(manager->IsRecorded(server, user, QStringLiteral("same")));
}

TEST_F(PasswordManager, FailedStoreIsNotRecordedIsToldOnceAndLastsForTheRun) {
  // Only writing is refused, so the lookup before it still answers NotFound.
  keychain->addStatus = claKeychain::Status::Failed;
  manager->SetPassword(server, user, QStringLiteral("s3cret"));
  manager->SetPassword(server, user, QStringLiteral("s3cret"));
  EXPECT_FALSE(manager->IsRecorded(server, user, QStringLiteral("s3cret")));
  // Not recorded, so the second call tried the keychain again; the user heard of it once.
  EXPECT_EQ(keychain->adds, 2);
  // Stops here if nothing was told, because told[0] is read next.
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains(server));
  EXPECT_TRUE(told[0].contains(user));
  EXPECT_TRUE(told[0].contains(QStringLiteral("the keyring is locked")));
  // The message names server, user and reason, but must not show the password.
  EXPECT_FALSE(told[0].contains(QStringLiteral("s3cret")));

  // Kept in memory for this run: no prompt for it.
  EXPECT_EQ(manager->GetPassword(server, user, true), QStringLiteral("s3cret"));
  EXPECT_TRUE(prompts.isEmpty());

  // The keychain failing for another account is no news.
  manager->SetPassword(server, QStringLiteral("other"), QStringLiteral("x"));
  // The limit of one message holds for the run, not for each account.
  EXPECT_EQ(told.size(), 1);

  // Once the keychain takes it, it is recorded.
  keychain->addStatus = claKeychain::Status::Ok;
  // The same password is already held in memory, but that doesn't count as recorded, so this call
  // has to try the keychain again.
  manager->SetPassword(server, user, QStringLiteral("s3cret"));
  EXPECT_TRUE(manager->IsRecorded(server, user, QStringLiteral("s3cret")));
  EXPECT_EQ(keychain->items.value({server, user}), QStringLiteral("s3cret"));
}

TEST_F(PasswordManager, UnreachableKeychainIsToldOnceForTheWholeRun) {
  keychain->unreachable = true;
  answer = claPasswordManager::Answer{QStringLiteral("typed"), true};
  EXPECT_EQ(manager->GetPassword(server, user, true), QStringLiteral("typed"));
  // With the remembered answer above, three different entries have now failed to be stored, and
  // together they may cause one message only.
  manager->SetPassword(QStringLiteral("ftp.other.org"), user, QStringLiteral("x"));
  manager->SetPassword(user, QStringLiteral("cloud"));
  EXPECT_EQ(told.size(), 1);
  EXPECT_FALSE(told[0].isEmpty());
  // Each lives for the run only.
  EXPECT_EQ(manager->GetPassword(server, user, false), QStringLiteral("typed"));
  EXPECT_EQ(manager->GetPassword(user, false), QStringLiteral("cloud"));
  // Only the first lookup prompted; the later ones were answered from memory.
  EXPECT_EQ(prompts.size(), 1);
}

// Every connect of the publish window saves the password it logged in with: without a Secret
// Service that is one message for the run, in the words of a missing keychain.
TEST_F(PasswordManager, KeychainWithoutSecretServiceIsToldOnceInPlainWords) {
  keychain->noSecretService = true;
  // Each round tries the same store as one connect would. The lookup allows a prompt, so the empty
  // prompt list below shows that memory answered.
  for (int connect = 0; connect < 3; ++connect) {
    manager->SetPassword(server, user, QStringLiteral("s3cret"));
    EXPECT_EQ(manager->GetPassword(server, user, true), QStringLiteral("s3cret"));
  }
  manager->SetPassword(user, QStringLiteral("cloud"));
  ASSERT_EQ(told.size(), 1);
  // The keychain answers Failed here, not Unavailable, yet the text expected is the one for a
  // missing keychain. It is filled with the server and user of the first failure, not with the
  // later entry.
  EXPECT_EQ(told[0], Multilingual::GetString(QStringLiteral("PasswordKeychainUnavailable"), server, user));
  EXPECT_FALSE(told[0].contains(QStringLiteral("Unknown error")));
  EXPECT_FALSE(told[0].contains(QStringLiteral("s3cret")));
  EXPECT_EQ(manager->GetPassword(user, false), QStringLiteral("cloud"));
  EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(PasswordManager, HostingFormsUseTheCloudService) {
  // Without a server the user name is the account, under one fixed service name.
  manager->SetPassword(user, QStringLiteral("cloudpw"));
  EXPECT_EQ(keychain->items.value({QStringLiteral("Trevalux Cloud"), user}), QStringLiteral("cloudpw"));
  // The other direction: an item put straight into the keychain under that service is found by the
  // short form of GetPassword.
  keychain->items.insert({QStringLiteral("Trevalux Cloud"), QStringLiteral("second")}, QStringLiteral("pw2"));
  EXPECT_EQ(manager->GetPassword(QStringLiteral("second"), false), QStringLiteral("pw2"));
}

TEST_F(PasswordManager, SettingsSlotStaysEmpty) {
  manager->SetPassword(server, user, QStringLiteral("pw"));
  // Text handed to SetLoad neither comes back from GetSave nor disturbs the password stored
  // before, and GetSave gives out no password.
  manager->SetLoad(QStringLiteral("anything at all"));
  EXPECT_EQ(manager->GetSave(), QString());
  EXPECT_EQ(manager->GetPassword(server, user, false), QStringLiteral("pw"));
}

}  // namespace
