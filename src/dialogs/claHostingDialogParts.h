#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;
class claLabelLink;

// The pieces the fixed-layout publish and hosting dialogs are made of. Positions are in the
// dialogs' own points, left and top in the window's content.
namespace claHostingDialogParts {
// A wrapping label with the text of `key`.
QLabel* Label(QWidget* parent, const char* key, int x, int y, int w, int h);
// A one-line link, centred in its width, captioned with the text of `textKey` and opening the
// address of `urlKey`. A link without a web address there is hidden: its caption is no address.
claLabelLink* Link(QWidget* parent, const char* textKey, const char* urlKey, int x, int y, int w, int h);
// A dialog button whose bottom edge stays where the layout puts it, at least as high as the
// style needs for its caption.
void PlaceButton(QPushButton* button, int x, int y, int w, int h);
// Whether `address` is an https or http address a link may open.
bool IsWebAddress(const QString& address);
}  // namespace claHostingDialogParts
