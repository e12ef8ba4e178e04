#pragma once

#include <QImage>
#include <QPushButton>

class claMediaImportService;

// A button that stands for one file of the project's media library. Pressing it imports a file
// chosen in the open-file dialog; the button then shows the new entry's name and the chosen-file
// icon. The owner reads the entry's key from FileId.
class claButtonFile : public QPushButton {
  Q_OBJECT
 public:
  explicit claButtonFile(QWidget* parent = nullptr);
  ~claButtonFile() override;

  QImage IconFile;  // right half of the icon picture: a file is chosen
  QImage IconNone;  // left half: no file yet
  qint64 FileId = 0;
  QString FileTypes;  // ";"-separated file type names for the dialog; "" offers every file
  claMediaImportService* Media = nullptr;  // not owned

  void EnsureOpen();

  // Shows an entry of Media as the chosen file; a key below 1 changes nothing.
  virtual void SetId(qint64 key);

 Q_SIGNALS:
  // A chosen file was added to the media library; FileId still holds the previous key.
  void Action(const QString& file);
  void Open();

 protected:
  virtual void Event_Open();
  virtual void Event_Action();

  void showEvent(QShowEvent* event) override;

 private:
  void ShowIcon(const QImage& picture);
  void SetItalic(bool italic);

  bool mOpen = false;
};
