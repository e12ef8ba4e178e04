#pragma once

#include "claFormElement.h"

#include <memory>
#include <vector>

// A choice among fixed options, shown as a list box ("Kind" 0), popup menu (1) or radio group (2).
// "Options" holds lines joined by CR, each the value, TAB, the shown text, TAB and "1" when chosen.
class claFormElementSelect final : public claFormElement {
 public:
  ~claFormElementSelect() override;
  static const claPropertyTable& Table();
  struct Option {
    QString value, text;
    bool selected = false;
  };
  // The option lines of `options`: CR separates lines, TAB the fields; only "1" marks a choice.
  static std::vector<Option> ParseOptions(const QString& options);
  // A language text's option lines with every line end (LF or CR LF) made the CR of "Options".
  static QString OptionLines(QString text);
  // The presentation as drawn and exported: a stored value outside 0 to 2 reads as the popup.
  qint64 Kind() const;

 protected:
  void Event_Export(QString& markup, const ExportArgs& args) const override;
  QString ExportKindWord() const override;
  bool AsksForAGroup() const override { return Kind() == 2; }
  void Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width) override;
  std::unique_ptr<claFormElement> Event_Duplicate(std::unique_ptr<claDynamicVariables> record) const override;
  void Event_OldImport(const QString& kindData) override;
  qint64 Event_CalculateHeight() const override;
  qint64 Event_CalculateMinWidth() const override;
  qint64 Event_CalculateControlWidth() const override;
  QString Event_GetSearchIndexContent() const override;
  void Event_KindBuildProperties(claPropertyRows& rows) override;

 private:
  friend class claFormElement;
  claFormElementSelect(std::unique_ptr<claDynamicVariables> record, claProject* project);
};
