#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// A top-level window on the display as the X tools see it.
struct claX11Window {
  quint64 id = 0;
  QString name;         // _NET_WM_NAME (else WM_NAME)
  qint64 pid = 0;       // _NET_WM_PID; 0 when the window names none
  QStringList types;    // _NET_WM_WINDOW_TYPE without its prefix: "NORMAL", "DIALOG" ...
  QString wmClass;      // the class part of WM_CLASS
  quint64 transientFor = 0;

  bool IsDialog() const { return types.contains(QLatin1String("DIALOG")); }
  // An open menu (of a menu bar, or a context menu).
  bool IsMenu() const {
    return types.contains(QLatin1String("DROPDOWN_MENU")) || types.contains(QLatin1String("POPUP_MENU"));
  }
};
