#pragma once

#include "claPropertyElement.h"

// A note inside a property section: an information or warning icon, a wrapped text and, with an
// address, a link picture at the bottom right that opens it.
class claPropertyMessage : public claPropertyElement {
 public:
  claPropertyMessage(const QString& message, bool isInfo, const QString& link);

  const QString& Message() const { return mMessage; }
  const QString& Link() const { return mLink; }
  bool Info() const { return mInfo; }
  bool LinkActive() const { return mLinkActive; }

  // Only web addresses are opened from a property row.
  static bool IsSafeLink(const QString& link);

 protected:
  // Opens the address with the system; tests replace it.
  virtual void ShowURL(const QString& link);

  int Event_Update(QPainter& g, int left, int top, int width) override;
  int Event_GetHeight() override;
  bool Event_MouseDown(int x, int y) override;
  void Event_MouseUp(int x, int y) override;

 private:
  QString mMessage;
  int mHeight = 0;
  QString mLink;
  bool mInfo;
  bool mLinkActive = false;
};

// The notice that a setting needs scripts running on the web server.
class claPropertyMessagePHP : public claPropertyMessage {
 public:
  claPropertyMessagePHP();
};
