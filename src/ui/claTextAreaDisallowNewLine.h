#pragma once

#include "claTextAreaSelectAll.h"

// A text area for one paragraph that may wrap: Return only beeps, and line ends that arrive by
// pasting, dropping or setting the text become blanks, one for each, so the text never holds a
// line break. The selection keeps its place.
class claTextAreaDisallowNewLine : public claTextAreaSelectAll {
  Q_OBJECT
 public:
  explicit claTextAreaDisallowNewLine(QWidget* parent = nullptr);

  // `text` with every line end (CR LF, CR, LF, and the paragraph and line separators) a blank.
  static QString WithoutLineEnds(const QString& text);

 Q_SIGNALS:
  // After every change of the text, once its line ends are blanks.
  void TextChange();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void CleanLineEnds();
  bool mCleaning = false;
};
