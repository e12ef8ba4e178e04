#!/usr/bin/env bash
# Fails when code below the windows reaches up: a widget header, QtWidgets, or a header of the
# window layers (ui, dialogs, editor, app) included under base, core, model, items, site or export.
# The link lines catch what is called; this catches what is only included.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/src"

upper_headers=$(cd "$root/src" && find ui dialogs editor app platform -name '*.h' -printf '%f\n' | sort -u)
widget_headers='QAbstractButton|QAbstractScrollArea|QApplication|QBoxLayout|QCheckBox|QColorDialog|QComboBox|QDialog|QFileDialog|QFormLayout|QFrame|QGridLayout|QGroupBox|QHBoxLayout|QInputDialog|QLabel|QLayout|QLineEdit|QListWidget|QMainWindow|QMenu|QMenuBar|QMessageBox|QPlainTextEdit|QProgressDialog|QPushButton|QRadioButton|QScrollArea|QScrollBar|QSlider|QSpinBox|QSplitter|QStackedWidget|QStatusBar|QSystemTrayIcon|QTabWidget|QTableWidget|QTextEdit|QToolButton|QToolTip|QTreeWidget|QVBoxLayout|QWidget|QWidgetAction'

status=0
while IFS= read -r line; do
  file=${line%%:*}
  header=$(sed -E 's/.*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"${line#*:}")
  name=${header##*/}
  if [[ $header == QtWidgets/* ]] || [[ $name =~ ^($widget_headers)$ ]]; then
    echo "layer check: $file includes the widget header <$header>"
    status=1
  elif grep -qxF "$name" <<<"$upper_headers"; then
    echo "layer check: $file includes \"$header\" of a window layer"
    status=1
  fi
done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include' base core model items site export)
[ $status -eq 0 ] && echo "layer check: base and document include nothing of the window layers"
exit $status
