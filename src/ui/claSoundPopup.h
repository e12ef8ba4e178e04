#pragma once

#include <QComboBox>
#include <memory>

class claProject;
class claSound;

// Chooses the sound effect of an animation step: no sound, one of the built-in sounds of the data
// folder's "sounds" (previewed when chosen), or an audio file imported into the project's media
// library. The value exchanged with the owner is one text: "" for no sound, a built-in sound's
// file name, or the decimal media key of an imported file.
class claSoundPopup : public QComboBox {
  Q_OBJECT
 public:
  explicit claSoundPopup(QWidget* parent = nullptr);
  ~claSoundPopup() override;

  claProject* Base = nullptr;  // not owned; receives imported files

  // Builds the rows once: at the first show, or earlier when the owner or SetFile asks.
  void EnsureOpen();

  // Selects the row of a sound value without playing it.
  virtual void SetFile(const QString& value);
  virtual QString GetFile();

  // "AnimationEditSoundEffect" and the title-cased part of the file name before its first ".".
  static QString SoundKey(const QString& fileName);

 Q_SIGNALS:
  // After each change of the selected row, made by the user or in code.
  void Change();

 protected:
  virtual void Event_Open();
  virtual void Event_Change();

  void showEvent(QShowEvent* event) override;

 private:
  void ChooseFile();
  void Preview(const QString& fileName);

  bool mOpen = false;
  bool mPlayLock = false;  // SetFile is changing the selection: no preview
  QString mLastValue;      // the value before the latest change, for a cancelled import
  std::unique_ptr<claSound> mLastSound;
};
