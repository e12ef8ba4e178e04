#!/usr/bin/env bash
# Fails when code below the windows reaches up: a widget header, QtWidgets, or a header of the
# window layers (ui, dialogs, editor, app, platform) included under base, core, model, items, site
# or export. The link lines catch what is called; this catches what is only included.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/src"

upper_headers=$(find ui dialogs editor app platform -name '*.h' -printf '%f\n' | sort -u | tr '\n' ' ')
widget_headers='QAbstractButton QAbstractScrollArea QApplication QBoxLayout QCheckBox QColorDialog QComboBox QDialog
QFileDialog QFormLayout QFrame QGridLayout QGroupBox QHBoxLayout QInputDialog QLabel QLayout QLineEdit QListWidget
QMainWindow QMenu QMenuBar QMessageBox QPlainTextEdit QProgressDialog QPushButton QRadioButton QScrollArea QScrollBar
QSlider QSpinBox QSplitter QStackedWidget QStatusBar QSystemTrayIcon QTabWidget QTableWidget QTextEdit QToolButton
QToolTip QTreeWidget QVBoxLayout QWidget QWidgetAction'

grep -rHE '^[[:space:]]*#[[:space:]]*include' base core model items site export |
  awk -v upper="$upper_headers" -v widgets="$widget_headers" '
    BEGIN {
      n = split(upper, u, " "); for (i = 1; i <= n; i++) up[u[i]] = 1
      n = split(widgets, w, /[ \n]+/); for (i = 1; i <= n; i++) wid[w[i]] = 1
    }
    {
      file = $0; sub(/:.*/, "", file)
      header = $0; sub(/^[^:]*:[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]/, "", header); sub(/[>"].*/, "", header)
      name = header; sub(/.*\//, "", name)
      if (header ~ /^QtWidgets\// || (name in wid)) { printf "layer check: %s includes the widget header <%s>\n", file, header; bad = 1 }
      else if (name in up) { printf "layer check: %s includes \"%s\" of a window layer\n", file, header; bad = 1 }
    }
    END {
      if (bad) exit 1
      print "layer check: base and document include nothing of the window layers"
    }'

# The tests that drive the real program on a display send every key and click through
# claXvfbSession, which waits for the target window to be mapped and focused first: a test
# running xdotool (or another input tool) itself sends on a guess.
cd "$root/tests/app"
if grep -nHE '"(xdotool|xte|xvkbd)"|XTestFake|XSendEvent' -- *.cpp *.h; then
  echo "input check: the tests above send keys or clicks past claXvfbSession's input calls"
  exit 1
fi
echo "input check: tests/app sends input only through claXvfbSession"
