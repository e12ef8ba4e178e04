#include "winMediaDialogs.h"

#include "winEditMedia.h"
#include "winEditMediaComment.h"
#include "winMediaImport.h"

#include <QApplication>

claMediaImportDialog::Button winMediaDialogs::RunImport(claMediaImportDialog& dialog) {
  winMediaImport window(dialog, QApplication::activeWindow());
  return window.Run();
}

bool winMediaDialogs::RunMediaList(claMediaListEditor& list) {
  winEditMedia window(list, QApplication::activeWindow());
  return window.Run();
}

bool winMediaDialogs::RunComment(QString& text) {
  winEditMediaComment window(text, QApplication::activeWindow());
  if (!window.Run()) return false;
  text = window.Text();
  return true;
}
