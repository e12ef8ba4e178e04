/*
 * Makes the form elements dragged from the palette. Sizing and MakeObject each look up the edited
 * form afresh and build a new element with that form as its parent, so it is measured and drawn
 * with the form's settings. Event_SetSize sets the Height, and for narrow kinds the Width, that
 * MakeObject uses for the drag picture.
 */
#include "claToolItemFormElement.h"

#include "Multilingual.h"
#include "claCanvasView.h"
#include "claDynamicVariables.h"
#include "claFormElement.h"
#include "claGraphics.h"
#include "claItemForm.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claToolPicture.h"

#include <QPainter>
#include <algorithm>

claToolItemFormElement::claToolItemFormElement(const char* kind, const char* icon, const char* helpKey, qint64 height,
                                               bool fitWidth)
    : claTool(400, height), mKind(QString::fromLatin1(kind)), mFitWidth(fitWidth) {
  Icon = claToolPicture(QString::fromLatin1(icon));
  HelpTag = Multilingual::GetString(QString::fromLatin1(helpKey));
}

claItemForm* claToolItemFormElement::TargetForm() const {
  claCanvasView* canvas = Parent ? Parent->Editor : nullptr;
  if (!canvas) return nullptr;
  claPageArea* area = canvas->Area();
  if (!area) {
    claPage* page = canvas->Page();
    area = page ? page->SelectedAreaObject() : nullptr;
  }
  // Slot 0 is skipped: the first selected item sits at index 1, so fewer than two entries mean no
  // selection.
  if (!area || area->Selected.size() < 2) return nullptr;
  auto* form = dynamic_cast<claItemForm*>(area->Selected[1]);
  return form && form->claEditorPart::Edit ? form : nullptr;
}

std::unique_ptr<claFormElement> claToolItemFormElement::NewElement(claItemForm& form) const {
  // Bound to no project until the drop; the form's settings size and draw it meanwhile.
  std::unique_ptr<claFormElement> element = claFormElement::Create(mKind, nullptr, nullptr);
  element->Parent = &form;
  return element;
}

void claToolItemFormElement::Event_SetSize() {
  claItemForm* form = TargetForm();
  if (!form) return;
  const std::unique_ptr<claFormElement> element = NewElement(*form);
  Height = element->GetHeight();
  if (mFitWidth) Width = element->GetMinWidth();
}

std::any claToolItemFormElement::MakeObject() {
  claItemForm* form = TargetForm();
  if (!form) return {};
  std::unique_ptr<claFormElement> element = NewElement(*form);
  // At least 1 x 1, since an image with an empty side is null and cannot be painted on.
  QImage picture(int(std::max<qint64>(1, Width)), int(std::max<qint64>(1, Height)), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  {
    // The inner block ends the painter before the finished picture is copied to DragPic.
    QPainter painter(&picture);
    claGraphics g(painter, 1.0);
    element->CallUpdate(g, 0, 0, picture.width());
  }
  DragPic = picture;
  return claParkedFormElement(std::make_shared<std::unique_ptr<claFormElement>>(std::move(element)));
}
