/*
 * Sends only the ListPictureId key on a file change, ignoring the file argument.
 */
#include "claPropertyEditFileSelListPicture.h"

#include "claSelectionRows.h"

void claPropertyEditFileSelListPicture::Action(const QString&) {
  claSelectionRows::Send(Base(), {QStringLiteral("ListPictureId")});
}
