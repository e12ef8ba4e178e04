/*
 * Declares the multi-line text input as a claFormElement whose protected overrides draw, measure,
 * copy, import, index and export it and fill its property rows.
 */
#pragma once

#include "claFormElement.h"

#include <memory>

// A multi-line input of the height "Height".
class claFormElementTextarea final : public claFormElement {
 public:
  ~claFormElementTextarea() override;
  static const claPropertyTable& Table();

 protected:
  void Event_Export(QString& markup, const ExportArgs& args) const override;
  QString ExportKindWord() const override;
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width) override;
  std::unique_ptr<claFormElement> Event_Duplicate(std::unique_ptr<claDynamicVariables> record) const override;
  void Event_OldImport(const QString& kindData) override;
  qint64 Event_CalculateHeight() const override;
  QString Event_GetSearchIndexContent() const override;
  void Event_KindBuildProperties(claPropertyRows& rows) override;

 private:
  // The constructor is private, so Event_Duplicate makes copies through New, and this friendship
  // lets the base class reach the constructor.
  friend class claFormElement;
  claFormElementTextarea(std::unique_ptr<claDynamicVariables> record, claProject* project);
};
