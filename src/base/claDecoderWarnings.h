#pragma once

#include <QStringList>

// What a picture decoder warns of while it decodes on this thread. Qt's decoders keep going over
// damaged data (a JPEG cut short or with bad bytes inside) and give a picture, partly grey or
// shifted, telling the damage only as a warning through Qt's message handler: such a picture is
// damaged, and the build names it.
//
// While one lives on a thread, the warnings and critical messages that thread sends through Qt are
// kept in it and not passed on; the innermost of nested ones keeps them. Messages of other threads,
// of a thread without one, and Qt's debug and info messages go to the handler that was installed
// before. Decodes side by side on several threads therefore never see each other's warnings. The
// handler is installed once, at the first one made, and stays for the process. It never throws:
// it runs inside the decoder's C frames (libpng's warning callback), which a std::bad_alloc must
// not cross, and a message it has no memory to keep is noted as memory that ran short.
class claDecoderWarnings {
 public:
  claDecoderWarnings();
  ~claDecoderWarnings();
  claDecoderWarnings(const claDecoderWarnings&) = delete;
  claDecoderWarnings& operator=(const claDecoderWarnings&) = delete;

  // The messages kept so far, in their order.
  const QStringList& Messages() const { return mMessages; }
  // They, in one line for a message to the user; empty for none.
  QString Text() const;
  // Whether a decoder said that its memory ran out ("Out of memory", "insufficient memory": libpng
  // and libjpeg tell a failed allocation so), or a message came that could not be kept for want
  // of memory. A decode that failed then failed for memory, not for its bytes.
  bool RanShort() const { return mShort; }

 private:
  friend struct claDecoderWarningsHandler;
  claDecoderWarnings* mOuter = nullptr;
  QStringList mMessages;
  bool mShort = false;
};
