/*
 * Lets control tests run without real dialogs, sound or media. A test creates
 * claScopedFakeServices, sets the answers through its arrow operator, drives a widget with the
 * mouse helpers and then reads back what the controls asked for. Requests for files and colours
 * are recorded before they are answered, so cancelled ones count too. The scope object must be
 * created before the controls that use it and outlive them, because its end also ends the fake
 * services and their sound log.
 */
#pragma once
// Test stand-ins for the services the small controls use: dialogs that answer from a queue,
// sounds that record what they did, a media library that hands out keys; plus mouse and
// rendering helpers.

#include "claControlServices.h"
#include "claException.h"
#include "claMediaImportService.h"
#include "claSound.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>
#include <map>
#include <optional>

struct claSoundLog {
  QStringList events;  // "play <file>" / "stop <file>"
};

class claFakeSound : public claSound {
 public:
  // The log is borrowed and must outlive the sound.
  claFakeSound(QString file, claSoundLog* log) : mFile(std::move(file)), mLog(log) {}
  void Play() override {
    mPlaying = true;
    mLog->events << QStringLiteral("play ") + mFile;
  }
  void Stop() override {
    mPlaying = false;
    mLog->events << QStringLiteral("stop ") + mFile;
  }
  // Stays true until Stop(), as a fake sound never runs out by itself.
  bool IsPlaying() const override { return mPlaying; }

 private:
  QString mFile;
  claSoundLog* mLog;
  bool mPlaying = false;
};

class claFakeMedia : public claMediaImportService {
 public:
  struct Call {
    QString file;
    bool keepUnused, flag2, flag3;
  };
  // Records every call, even a refused one. A key below 1 is returned unchanged and names nothing;
  // otherwise "/a/b.png" is stored as "b.png" and the next file gets the following key.
  qint64 AddMedia(const QString& file, bool keepUnused, bool flag2, bool flag3) override {
    calls.push_back({file, keepUnused, flag2, flag3});
    if (nextKey < 1) return nextKey;
    names[nextKey] = file.section(u'/', -1);
    return nextKey++;
  }
  void AddMediaDone() override { ++doneCalls; }
  QString GetName(qint64 key) const override {
    auto found = names.find(key);
    return found == names.end() ? QString() : found->second;
  }

  qint64 nextKey = 1;  // below 1: the library refuses the file
  std::map<qint64, QString> names;
  std::vector<Call> calls;
  int doneCalls = 0;
};

class claFakeControlServices : public claControlServices {
 public:
  QString GetOpenFile(QWidget*, const QString& fileTypes, const QString& initialFolder) override {
    openFileTypes << fileTypes;
    openFileFolders << initialFolder;
    // Answers are used up in order, and an exhausted list acts like a cancelled dialog.
    return openFileAnswers.isEmpty() ? QString() : openFileAnswers.takeFirst();
  }
  bool ChooseColor(QWidget*, claColor start, claColor& chosen) override {
    pickerStarts.push_back(start);
    // On a cancel, chosen is left untouched.
    if (!colourAnswer) return false;
    chosen = *colourAnswer;
    return true;
  }
  std::unique_ptr<claSound> OpenSound(const QString& path) override {
    // The sound logs under its bare file name and points into this object's log, so it must not
    // outlive the services.
    return std::make_unique<claFakeSound>(path.section(u'/', -1), &sounds);
  }
  QDir DataFolder() override { return dataFolder; }
  QString ProjectFile(claProject*) override { return projectFile; }
  claMediaImportService* ProjectMedia(claProject*) override { return media; }
  void SaveAnimationEdit(claProject*) override { ++animationSaves; }

  QStringList openFileAnswers;  // "" = cancelled
  QStringList openFileTypes;
  QStringList openFileFolders;
  std::optional<claColor> colourAnswer;  // none = cancelled
  std::vector<claColor> pickerStarts;
  claSoundLog sounds;
  QDir dataFolder;
  QString projectFile;
  // Not owned; stays null until a test supplies a library.
  claMediaImportService* media = nullptr;
  int animationSaves = 0;
};

// Installs fake services for one test and restores the previous ones afterwards.
class claScopedFakeServices {
 public:
  claScopedFakeServices() {
    auto fake = std::make_unique<claFakeControlServices>();
    // Kept as a plain pointer because the next line gives ownership away; it is valid while the
    // fake is installed.
    services = fake.get();
    mPrevious = claControlServices::SetCurrent(std::move(fake));
  }
  // Putting the previous services back releases the fake. Nested scopes must therefore end in
  // reverse order.
  ~claScopedFakeServices() { claControlServices::SetCurrent(std::move(mPrevious)); }
  claFakeControlServices* operator->() const { return services; }
  claFakeControlServices* services;

 private:
  std::unique_ptr<claControlServices> mPrevious;
};

// The point is in the widget's own coordinates and may lie outside it, since the event goes to the
// widget without any hit test. A move names no button of its own, only the ones held.
inline void SendMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons held = Qt::LeftButton) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &event);
}
inline void Press(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseButtonPress, p); }
inline void Drag(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseMove, p); }
// No button is held any more once the left one is released.
inline void Release(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseButtonRelease, p, Qt::NoButton); }
inline void Click(QWidget* w, QPoint p) {
  Press(w, p);
  Release(w, p);
}

// The widget as it paints itself over transparent pixels.
inline QImage Render(QWidget* w) {
  QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // Without DrawWindowBackground, pixels the widget does not paint stay transparent.
  w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

inline QColor Pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }
