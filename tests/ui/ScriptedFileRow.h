// A file row of any kind with its open-file dialog answered by the test.
#pragma once

#include <QString>

template <class Row>
class ScriptedFileRow : public Row {
 public:
  using Row::Row;
  QString answer;
  // A press and release on the file name: the dialog, then the import.
  void Choose() {
    this->MouseDown(10, 5);
    this->MouseUp(10, 5);
  }
  // A press on the remove glyph at the right end.
  void Remove() { this->MouseDown(int(this->Width()) - 2, 5); }

 protected:
  QString ChooseFile(const QString&) override { return answer; }
};
