/*
 * Fills the popup with three fixed rows whose captions are looked up when the row is built.
 */
#include "claPropertyEditPopupAlignment.h"

#include "Multilingual.h"

claPropertyEditPopupAlignment::claPropertyEditPopupAlignment(claDynamicVariables* record, const QString& caption,
                                                             const QString& key, claProject* project,
                                                             const QString& checkBoxKey, bool variantAware)
    : claPropertyEditPopup(record, caption, key, project, checkBoxKey, variantAware) {
  // The numbers are what gets stored, so renumbering the rows would change the meaning of existing
  // settings, while a new caption would not.
  AddRow(qint64(0), Multilingual::GetString(QStringLiteral("PropertyPopupAlignmentLeft")));
  AddRow(qint64(1), Multilingual::GetString(QStringLiteral("PropertyPopupAlignmentCenter")));
  AddRow(qint64(2), Multilingual::GetString(QStringLiteral("PropertyPopupAlignmentRight")));
}
