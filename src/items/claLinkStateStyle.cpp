/*
 * Builds short-lived font chains for the link states, then registers five pseudo-class rules from
 * them and closes the set under one class name, which is returned. The chain for the plain link
 * always exists, because its style is a reference; it also stands in for a state that is switched
 * off or has no font of its own.
 */
#include "claLinkStateStyle.h"

#include "claCreateWebsite.h"
#include "claEffects.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claProject.h"
#include "claStylesheets.h"

#include <memory>

QString claLinkStateStyle::Export(claFont& link, claEffects& effects, claFont& base, claProject* project,
                                  States switched, qint64 ownerId, claCreateWebsite& website) {
  claFontTemplates* templates = project ? &project->FontTemplates() : nullptr;
  // Two faces per state: the template over `base`, the owner's style over that template.
  std::unique_ptr<claFont> faces[4][2];
  // Returns null when the style is null or not a font. Without a project or a matching template,
  // the copy hangs directly on `base`. The returned pointer refers into `faces`, which must live
  // until the rules are written.
  const auto chained = [&](int state, claItemPart* style, qint64 templateId) -> const claFont* {
    auto* font = dynamic_cast<claFont*>(style);
    if (!font) return nullptr;
    claFont* parent = &base;
    if (claFont* shared = templates ? templates->GetFont(templateId) : nullptr) {
      faces[state][0] = std::make_unique<claFont>(*shared, &base);
      parent = faces[state][0].get();
    }
    faces[state][1] = std::make_unique<claFont>(*font, parent);
    return faces[state][1].get();
  };
  const claFont* plain = chained(0, &link, claFontTemplates::kLink);
  const claFont* hover = chained(1, effects.HoverFont, claFontTemplates::kLinkHover);
  const claFont* active = chained(2, effects.ActiveFont, claFontTemplates::kLinkActive);
  const claFont* visited = chained(3, effects.VisitedFont, claFontTemplates::kLinkVisited);
  const struct {
    const char* state;
    const claFont* font;
  } passes[] = {{"", plain},
                {"link", plain},
                {"visited", switched.visited && visited ? visited : plain},
                {"hover", switched.hover && hover ? hover : plain},
                {"active", switched.active && active ? active : plain}};
  // The order matters in CSS, where the later of equally specific rules wins: hover comes after
  // visited, and active after hover.
  for (const auto& pass : passes) website.Style->AddPseudoStyle(QString::fromLatin1(pass.state), pass.font->Export(false));
  return website.Style->AddPseudoStyleDone(ownerId, QStringLiteral("linkStyle"));
}
