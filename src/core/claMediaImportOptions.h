#pragma once

#include <QtGlobal>

// The picture options of the media import that carry over from one import to the next, under the
// names and defaults of the program's preferences: the start-up fills them from the settings record
// and the quit writes them back into it.
struct claMediaImportOptions {
  bool ImportMediaReduce = true;
  double ImportMediaReduceWidth = 500.0;  // display pixels
  double ImportMediaReduceHeight = 500.0;
  bool ImportMediaRotate = false;
  qint64 ImportMediaRotateValue = 0;  // 0, 1, 2: 90, 180, 270 degrees
  bool ImportMediaFlipHorizontal = false;
  bool ImportMediaFlipVertical = false;

  // The process's options; main thread only, like the import.
  static claMediaImportOptions& Current();
};
