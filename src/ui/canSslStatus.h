#pragma once

#include <QWidget>

// The lock that tells whether the publishing connection is encrypted: 0 not connected, 1 not
// (or not yet) encrypted, 2 encryption asked for but not given, 3 encrypted. Its picture is
// stretched over the whole control; its tooltip explains the state. A value outside 0-3 is no
// state of a connection: it shows the neutral picture and no tooltip, never the lock.
class canSslStatus : public QWidget {
  Q_OBJECT
 public:
  explicit canSslStatus(QWidget* parent = nullptr);

  void SetStatus(qint64 status);
  qint64 Status() const { return mStatus; }
  // The picture's name for a status.
  static const char* PictureName(qint64 status);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qint64 mStatus = 0;
};
