#pragma once

#include <QString>

// The system's store of password items, one item per (service, account). The program talks to it
// only through this interface: the program's backend is claQtKeychain, tests use one in memory.
//
// Calls are synchronous and made on the main thread. Every failure comes back as a Result, never
// as an exception, so callers decide what the user hears of it.
class claKeychain {
 public:
  enum class Status {
    Ok,
    NotFound,     // the store answered: it holds no such item
    Unavailable,  // no store could be reached (no Secret Service, no wallet, no D-Bus)
    Failed,       // the store refused or broke (locked, access denied, any other error)
  };

  struct Result {
    Status status = Status::Failed;
    QString password;  // the password found; only FindPassword fills it
    QString reason;    // the store's own words on a failure, for the user; never holds a password
    bool IsOk() const { return status == Status::Ok; }
  };

  virtual ~claKeychain() = default;

  virtual Result FindPassword(const QString& service, const QString& account) = 0;
  virtual Result DeletePassword(const QString& service, const QString& account) = 0;
  // Adds the item, or replaces the password of an item that exists.
  virtual Result AddPassword(const QString& service, const QString& account, const QString& password) = 0;
};
