/*
 * Declares the file upload kind, which leaves the caption line to the frame and supplies the
 * button, its sizes, its property rows and its export.
 */
#pragma once

#include "claFormElement.h"

#include <memory>

// The upload of one or more files; the editor shows the form's choose-file button.
class claFormElementFile final : public claFormElement {
 public:
  ~claFormElementFile() override;
  static const claPropertyTable& Table();

 protected:
  void Event_Export(QString& markup, const ExportArgs& args) const override;
  QString ExportKindWord() const override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width) override;
  std::unique_ptr<claFormElement> Event_Duplicate(std::unique_ptr<claDynamicVariables> record) const override;
  qint64 Event_CalculateHeight() const override;
  qint64 Event_CalculateMinWidth() const override;
  // Equals the minimum width, because the button's text doesn't wrap.
  qint64 Event_CalculateControlWidth() const override;
  void Event_KindBuildProperties(claPropertyRows& rows) override;

 private:
  // The constructor is private, so New in the base class needs this friendship to create the
  // element.
  friend class claFormElement;
  claFormElementFile(std::unique_ptr<claDynamicVariables> record, claProject* project);
};
