/*
 * Declares the check box kind, which overrides the frame's drawing, sizing, import and export
 * steps and is built through the base class.
 */
#pragma once

#include "claFormElement.h"

#include <memory>

// A box the visitor ticks; its caption stands beside the box, not above it.
class claFormElementCheckbox final : public claFormElement {
 public:
  ~claFormElementCheckbox() override;
  // Static because New needs the table to fill the record before an element exists.
  static const claPropertyTable& Table();

 protected:
  void Event_Export(QString& markup, const ExportArgs& args) const override;
  QString ExportKindWord() const override;
  // Also makes CallUpdate start DrawHeight at 0, GetHeight leave out the caption line and
  // HasOwnLabel answer true.
  bool HasCaptionLine() const override { return false; }
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width) override;
  std::unique_ptr<claFormElement> Event_Duplicate(std::unique_ptr<claDynamicVariables> record) const override;
  void Event_OldImport(const QString& kindData) override;
  qint64 Event_CalculateHeight() const override;
  qint64 Event_CalculateMinWidth() const override;
  qint64 Event_CalculateControlWidth() const override;
  void Event_KindBuildProperties(claPropertyRows& rows) override;

 private:
  friend class claFormElement;
  claFormElementCheckbox(std::unique_ptr<claDynamicVariables> record, claProject* project);
};
