/*
 * Each query prefers its installed source and otherwise falls back to Qt or defaults.
 */
#include "claPointerInput.h"

#include <QGuiApplication>

Qt::KeyboardModifiers claPointerInput::KeyboardModifiers() {
  if (KeyboardModifierSource) return KeyboardModifierSource();
  // Under a plain QCoreApplication, or none, no keys count as held.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::queryKeyboardModifiers()
                                                                      : Qt::KeyboardModifiers();
}

claPointerInput::Snapping claPointerInput::SnappingPreferences() {
  return SnappingSource ? SnappingSource() : Snapping();
}
