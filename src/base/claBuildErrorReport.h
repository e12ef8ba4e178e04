#pragma once

#include <QString>
#include <functional>

// How the user left a build's error report. `Given`: a value was confirmed. `Declined`: the
// report's own cancel button, whatever its caption ("Ignore" goes on without the value), or nobody
// there to answer. `Dismissed`: the window was shut (Escape, the close box), which stops the whole
// run even where the cancel button would go on.
enum class claBuildErrorAnswer { Given, Declined, Dismissed };

// What a build reports to the user while it waits: the message and why, and for a missing or
// wrong setting the field the user types the value into. The host shows it on the main thread.
struct claBuildErrorReport {
  QString message;
  QString explanation;  // empty: the general explanation of the kind of report
  bool showInfoLink = false;
  // The window's title; empty: the title of a build that failed. A question that belongs to a
  // publish (the site's address) names that instead, as nothing failed.
  QString title;

  // A report that asks for a value.
  bool asksValue = false;
  QString caption;        // the field's label
  QString defaultValue;   // what the field holds at first
  QString cueText;        // the field's placeholder
  QString cancelCaption;  // empty: the usual caption
  bool secret = false;    // typed masked
  // Whether a typed value can be taken; none accepts every value.
  std::function<bool(const QString&)> valueCheck;
};
