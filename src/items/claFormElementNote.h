#pragma once

#include "claFormElement.h"

#include <memory>

class claFont;

// Text shown between the fields, in a style of its own that follows the form's text style; no caption line.
class claFormElementNote final : public claFormElement {
 public:
  ~claFormElementNote() override;
  static const claPropertyTable& Table();
  // The note's text style: keys under "Text" in the element's record; its parent is the form's
  // text style, set anew before every drawing, measuring and panel.
  claFont& TextFont() const { return *mTextFont; }

 protected:
  void Event_Export(QString& markup, const ExportArgs& args) const override;
  QString ExportKindWord() const override;
  bool HasCaptionLine() const override { return false; }
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width) override;
  std::unique_ptr<claFormElement> Event_Duplicate(std::unique_ptr<claDynamicVariables> record) const override;
  qint64 Event_CalculateHeight() const override;
  qint64 Event_CalculateMinWidth() const override;
  QString Event_GetSearchIndexContent() const override;
  void Event_SetBase(claProject* project) override;
  void Event_KindBuildProperties(claPropertyRows& rows) override;

 private:
  friend class claFormElement;
  claFormElementNote(std::unique_ptr<claDynamicVariables> record, claProject* project);
  void FollowForm() const;
  std::unique_ptr<claFont> mTextFont;
};
