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
  // Appends the ordinary form's three fields (name, e-mail, message, all required and full width)
  // after those already in `elements`; the form's own keys stay. Plain writes, current language.
  static void SetDefaultForm(std::vector<std::unique_ptr<claFormElement>>& elements);
  // Whether the fields are still one of the two built-in sets, by their names as the German or the
  // English preset writes them: "Type" 2 with salutation, first name, last name and e-mail, "Type"
  // 0 with name, e-mail and message. Names compare without regard to case.
  static bool IsDefaultContent(const claDynamicVariables& form, const std::vector<std::unique_ptr<claFormElement>>& elements);
  // Whether nothing the user sees of a built-in set was changed either: each field's label (and the
  // salutation's options, and a newsletter form's three texts) is the preset's text in one of the
  // program's languages.
  static bool HasDefaultTexts(const claDynamicVariables& form, const std::vector<std::unique_ptr<claFormElement>>& elements);
  // What reading a form from a design file does to it: a form still holding a built-in set, names
  // and texts untouched, gets that set anew in the current language and the list is written back.
  // True when it was renewed; any other form is left as read.
  static bool RenewDefaultsOfDesign(claDynamicVariables& form);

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
