/*
 * Sends the "Link" group to the editor after a changed link or a toggle.
 */
#include "claPropertyEditButtonSelLink.h"

#include "claSelectionRows.h"

void claPropertyEditButtonSelLink::LinkAction() { claSelectionRows::Send(Base(), {QStringLiteral("Link")}); }
void claPropertyEditButtonSelLink::LinkCheckBoxAction() { claSelectionRows::Send(Base(), {QStringLiteral("Link")}); }
