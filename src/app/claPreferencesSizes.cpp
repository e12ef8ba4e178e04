/*
 * Translates between the settings record's 64-bit fields and the sizes windows use, holding no
 * copy, so a setter's value is seen at once by whatever reads the record.
 */
#include "claPreferencesSizes.h"

#include "claPreferences.h"

#include <QWidget>
#include <algorithm>

namespace {
// The record holds 64-bit values from a file; a widget size is an int up to QWIDGETSIZE_MAX.
int ToSide(qint64 value) { return int(std::clamp<qint64>(value, 0, QWIDGETSIZE_MAX)); }
}  // namespace

// Clamping happens on reading: a stored width of -5 gives 0, and 5000000000 gives QWIDGETSIZE_MAX
// rather than a wrapped int.
QSize claPreferencesSizes::ResizableDialogSize() const {
  return QSize(ToSide(mPreferences.ResizableDialogWidth), ToSide(mPreferences.ResizableDialogHeight));
}

// Stored unclamped, so an invalid QSize(-1, -1) puts -1 in both fields and reads back as 0 x 0.
void claPreferencesSizes::SetResizableDialogSize(const QSize& size) {
  mPreferences.ResizableDialogWidth = size.width();
  mPreferences.ResizableDialogHeight = size.height();
}

QSize claPreferencesSizes::WindowMenuWindowSize() const {
  return QSize(ToSide(mPreferences.WindowMenuWindowWidth), ToSide(mPreferences.WindowMenuWindowHeight));
}

void claPreferencesSizes::SetWindowMenuWindowSize(const QSize& size) {
  mPreferences.WindowMenuWindowWidth = size.width();
  mPreferences.WindowMenuWindowHeight = size.height();
}

// Unlike the two sizes above, these three measures pass through as qint64 without ToSide; a caller
// needing an int must narrow them itself.
qint64 claPreferencesSizes::ProjectWidth() const { return mPreferences.ProjectWidth; }
void claPreferencesSizes::SetProjectWidth(qint64 width) { mPreferences.ProjectWidth = width; }
qint64 claPreferencesSizes::ToolsHeight() const { return mPreferences.ToolsHeight; }
void claPreferencesSizes::SetToolsHeight(qint64 height) { mPreferences.ToolsHeight = height; }
qint64 claPreferencesSizes::PropertiesWidth() const { return mPreferences.PropertiesWidth; }
void claPreferencesSizes::SetPropertiesWidth(qint64 width) { mPreferences.PropertiesWidth = width; }
