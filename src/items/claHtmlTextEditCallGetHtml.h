#pragma once

#include "claMainThreadExecutor.h"

class claProject;

// A build's request, made on the main thread, that the web text editor of the project's canvas
// hand over its text without ending the editing. The constructor returns once the request has
// been made; the answer comes later (claItemText::HandOverText).
class claHtmlTextEditCallGetHtml : public claMainThreadExecutor {
 public:
  explicit claHtmlTextEditCallGetHtml(claProject* project);
  claProject* Base() const { return mBase; }
  // Whether a web text editor was there to ask.
  bool Asked() const { return mAsked; }

 protected:
  void Event_RunInMainThread() override;

 private:
  claProject* mBase;
  bool mAsked = false;
};
