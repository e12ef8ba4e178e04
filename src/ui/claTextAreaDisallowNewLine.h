#pragma once

#include "claTextAreaSelectAll.h"

// A text area for one paragraph that may wrap: Return only beeps, and line ends that arrive by
// pasting or dropping become blanks, so the text never holds a line break.
class claTextAreaDisallowNewLine : public claTextAreaSelectAll {
  Q_OBJECT
 public:
  explicit claTextAreaDisallowNewLine(QWidget* parent = nullptr);

  // `text` with every line end (CR LF, CR, LF, and the paragraph and line separators) a blank.
  static QString WithoutLineEnds(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
};
