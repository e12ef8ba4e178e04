/*
 * Holds one options object, built on the first call and shared by later ones.
 */
#include "claMediaImportOptions.h"

claMediaImportOptions& claMediaImportOptions::Current() {
  static claMediaImportOptions options;
  return options;
}
