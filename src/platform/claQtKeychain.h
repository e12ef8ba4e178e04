#pragma once

#include "claKeychain.h"

// The desktop's keychain (Secret Service or KWallet) through QtKeychain.
//
// QtKeychain's jobs are asynchronous; the callers (publish dialog handlers) expect an answer at
// once, so each call waits for its job in a local event loop that leaves out user input: the user
// cannot re-enter the caller's window meanwhile, but timers, sockets and the keychain's own unlock
// prompt (another process) go on. QtKeychain's clear-text fallback is switched off: when no
// keychain is reachable the call answers Unavailable and nothing is written anywhere.
class claQtKeychain : public claKeychain {
 public:
  Result FindPassword(const QString& service, const QString& account) override;
  Result DeletePassword(const QString& service, const QString& account) override;
  Result AddPassword(const QString& service, const QString& account, const QString& password) override;
};
