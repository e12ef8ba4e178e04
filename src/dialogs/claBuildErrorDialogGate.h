#pragma once

// Lets one build-error dialog show at a time. Reports of two builds can reach the main thread
// together: the second one's work then runs inside the first dialog's modal loop. It waits there,
// still serving events, until the first dialog has been answered (hidden), then shows its own.
// Main thread only.
class claBuildErrorDialogGate {
 public:
  claBuildErrorDialogGate() = delete;
  static void WaitForOpenDialog();
  static bool IsDialogShown();
};
