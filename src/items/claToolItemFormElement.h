#pragma once

#include "claTools.h"

#include <QString>
#include <memory>

class claFormElement;
class claItemForm;

// A palette entry that drags a new element of one kind onto the form being edited. The palette
// offers the six entries only while a form is edited (the form's BuildTools); the drop is the
// form's, so an entry changes neither the form nor the document.
//
// The target form is the first selected item of the area the canvas edits, looked up again at
// every press. Without one (the palette outlived the edit mode) an entry makes nothing, so no
// drag starts and no error is shown.
//
// The entry classes below differ only in the kind, picture, caption and starting height.
class claToolItemFormElement : public claTool {
 public:
  // The form the entries work on; none when the canvas edits no form.
  claItemForm* TargetForm() const;
  std::any MakeObject() override;

 protected:
  claToolItemFormElement(const char* kind, const char* icon, const char* helpKey, qint64 height, bool fitWidth);
  // The drag's height (and for the narrow kinds its width) from a new element measured in the form.
  void Event_SetSize() override;

 private:
  std::unique_ptr<claFormElement> NewElement(claItemForm& form) const;
  QString mKind;
  bool mFitWidth;
};

class claToolItemFormText final : public claToolItemFormElement {
 public:
  claToolItemFormText() : claToolItemFormElement("Text", "picToolIconFormText", "FormItemTextHelpTag", 39, false) {}
};
class claToolItemFormTextarea final : public claToolItemFormElement {
 public:
  claToolItemFormTextarea()
      : claToolItemFormElement("Textarea", "picToolIconFormTextarea", "FormItemTextareaHelpTag", 117, false) {}
};
class claToolItemFormSelect final : public claToolItemFormElement {
 public:
  claToolItemFormSelect() : claToolItemFormElement("Select", "picToolIconFormSelect", "FormItemSelectHelpTag", 92, false) {}
};
class claToolItemFormCheckbox final : public claToolItemFormElement {
 public:
  claToolItemFormCheckbox()
      : claToolItemFormElement("Checkbox", "picToolIconFormCheckbox", "FormItemCheckboxHelpTag", 17, true) {}
};
class claToolItemFormNote final : public claToolItemFormElement {
 public:
  claToolItemFormNote() : claToolItemFormElement("Note", "picToolIconText", "FormItemNoteHelpTag", 117, true) {}
};
class claToolItemFormFile final : public claToolItemFormElement {
 public:
  claToolItemFormFile() : claToolItemFormElement("File", "picToolIconFormUpload", "FormItemFileHelpTag", 117, true) {}
};
