#pragma once

#include <QString>
#include <memory>
#include <vector>

class claDynamicVariables;

// One field of a form: its kind ("Select", "Text") and its own record, bound to no project until
// the form takes it. Construction writes the element's and its kind's defaults where absent.
//
// The form item keeps its fields in two keys of its own record: "ElementTypes", the kind names
// separated by a blank, and "ElementData", the fields' records joined by CR "#!DELEMITER!#" CR.
// Field lists are 1-based: slot 0 stays empty.
class claFormElement {
 public:
  claFormElement(const QString& kind, std::unique_ptr<claDynamicVariables> store);
  ~claFormElement();
  claFormElement(const claFormElement&) = delete;
  claFormElement& operator=(const claFormElement&) = delete;

  const QString& Kind() const { return mKind; }
  claDynamicVariables& Dyn() const { return *mDyn; }

  // Writes the newsletter preset into a form's record and appends its four fields (salutation,
  // first name, last name, e-mail, all required) after those already in `elements`. Plain writes:
  // no undo step. The texts are the current interface language's.
  static void SetDefaultNewsletter(claDynamicVariables& form, std::vector<std::unique_ptr<claFormElement>>& elements);
  // Writes the field list into the form's record.
  static void SaveContent(claDynamicVariables& form, const std::vector<std::unique_ptr<claFormElement>>& elements);
  // The field list the form's record holds; kinds this build does not know are kept by name with
  // their records.
  static std::vector<std::unique_ptr<claFormElement>> LoadContent(const claDynamicVariables& form);
  // A platform line end of a language text becomes the CR that separates a select's options.
  static QString OptionLines(const QString& text);

 private:
  QString mKind;
  std::unique_ptr<claDynamicVariables> mDyn;
};
