#pragma once

#include <QString>

class claCreateWebsite;
class claEffects;
class claFont;
class claProject;

// The class of an owner's links: one rule for the plain class and one for each link state (link,
// visited, hover, active), registered as one class "linkStyle…" in the build's registry.
//
// Each state's style reads, attribute by attribute, the owner's style of that state, else the
// project's link template of that state, else `base` (the owner's text style). The chain is built
// of faces made for this call: the project's templates and the owner's styles keep their parents,
// since other items, the editor and other builds read them meanwhile. A state whose switch is off
// carries the link style's declarations.
namespace claLinkStateStyle {
struct States {
  bool visited = false, hover = false, active = false;
};
QString Export(claFont& link, claEffects& effects, claFont& base, claProject* project, States switched,
               qint64 ownerId, claCreateWebsite& website);
}  // namespace claLinkStateStyle
