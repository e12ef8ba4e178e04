#pragma once

#include "claServiceRequest.h"

#include <QString>
#include <QStringList>
#include <QUrl>

// One check of the maker's update service for a newer version. A new version found opens the
// update dialog, whoever asked; that there is none, and failures, are told only when the user
// asked (the Help menu), never for the quiet check of a start. Constructing it sends the request;
// it deletes itself once the reply or the failure was handled.
class claSearchForUpdates : public claServiceRequest {
  Q_OBJECT
 public:
  explicit claSearchForUpdates(bool showDialog, QObject* parent = nullptr);

  bool ShowDialog() const { return mShowDialog; }

  // "<services>/update/?name=…&version=…&language=…&system=linux", each value percent-encoded.
  static QUrl RequestAddress(const QString& servicesAddress, const QString& name, const QString& version,
                             const QString& language);

  // What a reply says. Lines: 1 title, 2 "Update" or "Upgrade", 3 download address, 4 file name,
  // 5 download page, 6 size in bytes and 7 SHA-256 (hex) of the file; a missing line is empty.
  struct Reply {
    enum class Kind { NoNewVersion, NewVersion, ServerError } kind = Kind::ServerError;
    QStringList lines;  // seven entries for a new version
  };
  static Reply ReadReply(int status, const QByteArray& body);

  // Fills the update dialog (made or brought to the front) with a new version's reply.
  static void Offer(const QStringList& lines);

 private:
  void Event_ContentReceived(int status, const QByteArray& body) override;
  void Event_Error(const QString& reason) override;

  bool mShowDialog = false;
};
