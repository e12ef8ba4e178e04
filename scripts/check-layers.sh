#!/usr/bin/env bash
# Fails when code below the windows reaches up: a widget header, QtWidgets, or a header of the
# window layers (ui, dialogs, editor, app, platform) included under base, core, model, items, site,
# export or publish. The link lines catch what is called; this catches what is only included.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root/src"

upper_headers=$(find ui dialogs editor app platform -name '*.h' -printf '%f\n' | sort -u | tr '\n' ' ')
widget_headers='QAbstractButton QAbstractScrollArea QApplication QBoxLayout QCheckBox QColorDialog QComboBox QDialog
QFileDialog QFormLayout QFrame QGridLayout QGroupBox QHBoxLayout QInputDialog QLabel QLayout QLineEdit QListWidget
QMainWindow QMenu QMenuBar QMessageBox QPlainTextEdit QProgressDialog QPushButton QRadioButton QScrollArea QScrollBar
QSlider QSpinBox QSplitter QStackedWidget QStatusBar QSystemTrayIcon QTabWidget QTableWidget QTextEdit QToolButton
QToolTip QTreeWidget QVBoxLayout QWidget QWidgetAction'

grep -rHE '^[[:space:]]*#[[:space:]]*include' base core model items site export publish |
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
      print "layer check: base, document and publish include nothing of the window layers"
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

# Nor does a fixed pause decide when they act: a step waits for a condition it can see (a poll
# with a deadline, as the session's calls are). A pause stands only inside such a loop or before
# a screenshot, which is only for looking at a run.
pause_bad=0
for file in $(grep -l claXvfbSession -- *.cpp *.h); do
  awk '
    {
      text = $0
      sub(/\/\/.*/, "", text)
      line[NR] = text
      inLoop[NR] = 0
      for (d = 1; d <= depth; ++d) if (loop[d]) inLoop[NR] = 1
      opens = text ~ /while *\(|for *\(|do *\{/
      n = length(text)
      for (c = 1; c <= n; ++c) {
        ch = substr(text, c, 1)
        if (ch == "{") loop[++depth] = opens
        else if (ch == "}" && depth > 0) --depth
      }
    }
    END {
      for (k = 1; k <= NR; ++k) {
        if (line[k] !~ /QThread::(m|u)?sleep\(|QTest::qWait\(|sleep_for\(/) continue
        # In a loop block, or the statement of a loop whose head ends on a line above.
        ok = inLoop[k] || line[k] ~ /while *\(|for *\(/
        for (i = k - 1; !ok && i > 0 && i >= k - 6 && line[i] !~ /;/; --i)
          if (line[i] ~ /while *\(|for *\(/) ok = 1
        # A pause for a picture: asked for by the screenshot folder, or right before a screenshot.
        if (line[k] ~ /SCREENSHOTS/ || line[k + 1] ~ /[Ss]creenshot\(/ || line[k + 2] ~ /[Ss]creenshot\(/) ok = 1
        if (!ok) { printf "pause check: %s:%d:%s\n", FILENAME, k, line[k]; bad = 1 }
      }
      exit bad
    }' "$file" || pause_bad=1
done
if [ "$pause_bad" -ne 0 ]; then
  echo "pause check: the on-display tests above pause where they should wait for a condition"
  exit 1
fi
echo "pause check: the on-display tests pause only while polling or before a screenshot"
