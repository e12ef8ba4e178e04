#pragma once

#include "claItemPart.h"

#include <QString>

class claCreateWebsite;
class claHtmlFile;

// A piece of the user's own code (HTML, style or script) under the key prefix + "Code" of the
// owner's record, written into the page exactly as typed: the code item's part.
class claCode : public claItemPart {
 public:
  // The part's key under `prefix` with its default, for the owner's kind table.
  static void Declare(claPropertyTable& t, const QString& prefix);
  claCode(claDynamicVariables* store, const QString& prefix, claProject* project, const QString& caption);

  const QString& Caption() const { return mCaption; }

  // The code as stored (an active variant set's own value first), for the page: nothing escaped,
  // trimmed or added.
  QString Export(claHtmlFile& file, claCreateWebsite& website) const;
  QString GetCode() const;
  // A plain write of the base key, outside the journal: for callers that make their own step.
  void SetCode(const QString& code);

 protected:
  // One code button row, captioned with Caption, that edits the code in the code dialog.
  void Event_BuildProperties(claPropertyRows* rows, bool flag) override;

 private:
  QString mCaption;
};
