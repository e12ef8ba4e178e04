#include "claButton.h"

#include "ColorLibrary.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claPadding.h"
#include "claStylesheets.h"

namespace {
const claColor kBlack(0, 0, 0);
const claColor kWhite(255, 255, 255);
}  // namespace

claButton::claButton(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project) {
  claDynamicVariables& d = *Dyn();
  const auto set = [&](const auto& name, const claValue& value) {
    QString key = Prefix();
    key += name;
    d.SetDefault(key, value);
  };
  set(u"Width", qint64(140));
  set(u"Height", qint64(40));
  set(u"PaddingTop", qint64(9));
  set(u"Alignment", qint64(1));
  set(u"BorderArc", qint64(10));
  set(u"HasBorder", true);
  set(u"BorderWidth", qint64(2));
  set(u"BorderColor", kBlack);
  set(u"HasBackgroundColor", true);
  set(u"BackgroundColor", claColor(255, 255, 255, 127));
  mPadding = std::make_unique<claPadding>(store, prefix, project, false);
  set(u"SizeEnabled", true);
  set(u"Size", qint64(18));
  mFont = std::make_unique<claFont>(store, prefix, project, false, false);

  struct StateDefaults {
    const char16_t* state;
    claColor background;
  };
  for (const auto& [state, background] : {StateDefaults{u"Hover", claColor(0, 0, 0, 127)},
                                          StateDefaults{u"Active", kBlack}}) {
    const QString s = QString::fromUtf16(state);
    set(s + u"ChangeFont", true);
    set(s + u"ColorEnabled", true);
    set(s + u"Color", kWhite);
    set(s + u"ChangeSingleBackground", true);
    set(s + u"HasBackgroundColor", true);
    set(s + u"BackgroundColor", background);
    set(s + u"ChangeSingleBorder", false);
    set(s + u"HasBorder", true);
    set(s + u"BorderWidth", qint64(2));
    set(s + u"BorderColor", kBlack);
  }
  set(u"VisitedChangeSingleBackground", false);
  set(u"VisitedHasBackgroundColor", true);
  set(u"VisitedBackgroundColor", claColor(0xc8, 0xc8, 0xc8));
  set(u"VisitedChangeSingleBorder", false);
  set(u"VisitedHasBorder", true);
  set(u"VisitedBorderWidth", qint64(2));
  set(u"VisitedBorderColor", kBlack);

  mEffects = std::make_unique<claEffects>(store, prefix, project);
  const auto statePadding = [&](const char16_t* state) {
    return new claPadding(store, prefix + QString::fromUtf16(state), project, false);
  };
  const auto stateFont = [&](const char16_t* state) {
    auto* font = new claFont(store, prefix + QString::fromUtf16(state), project, false, false);
    font->ParentFont = mFont.get();
    return font;
  };
  mEffects->HoverPadding = statePadding(u"Hover");
  mEffects->HoverFont = stateFont(u"Hover");
  mEffects->ActivePadding = statePadding(u"Active");
  mEffects->ActiveFont = stateFont(u"Active");
  mEffects->VisitedPadding = statePadding(u"Visited");
  mEffects->VisitedFont = stateFont(u"Visited");
}

claButton::~claButton() = default;

void claButton::Event_SetBase(claProject* project) {
  mEffects->CallSetBase(project);
  mFont->CallSetBase(project);
  mPadding->CallSetBase(project);
}

void claButton::Event_UseMedia(claUsedMedia* used) { mEffects->CallUseMedia(used); }

void claButton::Event_Loaded() {
  mEffects->CallLoaded();
  mFont->CallLoaded();
  mPadding->CallLoaded();
}

void claButton::Duplicate(claDynamicVariables& target, claMedia* sourceMedia, claMedia* targetMedia) const {
  mEffects->Duplicate(target, sourceMedia, targetMedia);
}

// The block of one pass; `state` is empty for the normal and link looks, else "Visited", "Hover"
// or "Active", whose switches may replace the fill, padding, border and font.
QString claButton::PassCss(const QString& state) const {
  const claDynamicVariables& d = *Dyn();
  const claPadding* padding = mPadding.get();
  const claFont* font = mFont.get();
  QString backgroundWord, borderWord;
  if (!state.isEmpty()) {
    if (d.GetBool(KeyOf(QString(state + u"ChangeSingleBackground")))) backgroundWord = state;
    if (d.GetBool(KeyOf(QString(state + u"ChangePadding"))))
      padding = state == u"Hover" ? mEffects->HoverPadding : state == u"Active" ? mEffects->ActivePadding
                                                                                : mEffects->VisitedPadding;
    if (d.GetBool(KeyOf(QString(state + u"ChangeSingleBorder")))) borderWord = state;
    if (d.GetBool(KeyOf(QString(state + u"ChangeFont"))))
      font = static_cast<const claFont*>(state == u"Hover"    ? mEffects->HoverFont
                                         : state == u"Active" ? mEffects->ActiveFont
                                                              : mEffects->VisitedFont);
  }
  qint64 bw = 0;
  if (d.GetBool(KeyOf(QString(borderWord + u"HasBorder")))) bw = d.GetInt(KeyOf(QString(borderWord + u"BorderWidth")));
  const claDynamicVariables& p = *padding->Dyn();
  const auto pad = [&](QStringView name) { return p.GetInt(padding->KeyOf(name)); };

  QString css;
  css.reserve(512);
  css += QStringLiteral(
      "display:inline-block;\nbox-sizing:content-box;\n-webkit-appearance:none;\n-moz-appearance:none;\n"
      "appearance:none;\nmargin:0;\n");
  css += QStringLiteral("width:") +
         QString::number(d.GetInt(KeyOf(u"Width")) - bw - pad(u"PaddingLeft") - pad(u"PaddingRight") - bw) +
         QStringLiteral("px;\n");
  css += QStringLiteral("height:") +
         QString::number(d.GetInt(KeyOf(u"Height")) - bw - pad(u"PaddingTop") - pad(u"PaddingBottom") - bw) +
         QStringLiteral("px;\n");
  css += padding->Export();
  if (bw >= 1)
    css += QStringLiteral("border:") + QString::number(bw) + QStringLiteral("px solid ") +
           ColorLibrary::GetCodeOfColor(d.GetColor(KeyOf(QString(borderWord + u"BorderColor"))), true) + QStringLiteral(";\n");
  if (d.GetBool(KeyOf(QString(backgroundWord + u"HasBackgroundColor"))))
    css += QStringLiteral("background-color:") +
           ColorLibrary::GetCodeOfColor(d.GetColor(KeyOf(QString(backgroundWord + u"BackgroundColor"))), true) +
           QStringLiteral(";\n");
  css += font->Export(false);
  switch (d.GetInt(KeyOf(u"Alignment"))) {
    case 0: css += QStringLiteral("text-align:left;"); break;
    case 1: css += QStringLiteral("text-align:center;"); break;
    case 2: css += QStringLiteral("text-align:right;"); break;
    default: break;
  }
  const claValue arc = d.Value(KeyOf(u"BorderArc"));
  if (arc.ToInt64() >= 1) {
    const QString r = arc.ToString();
    css += QStringLiteral("-webkit-border-radius: ") + r + QStringLiteral("px;-moz-border-radius: ") + r +
           QStringLiteral("px;border-radius: ") + r + QStringLiteral("px;");
  }
  css += QStringLiteral("cursor:pointer;");
  return css;
}

QString claButton::Export(claHtmlFile& /*file*/, claCreateWebsite& build) {
  claStylesheets& style = *build.Style;
  style.AddPseudoStyle(QString(), PassCss(QString()));
  style.AddPseudoStyle(QStringLiteral("link"), PassCss(QString()));
  style.AddPseudoStyle(QStringLiteral("visited"), PassCss(QStringLiteral("Visited")));
  style.AddPseudoStyle(QStringLiteral("hover"), PassCss(QStringLiteral("Hover")));
  style.AddPseudoStyle(QStringLiteral("active"), PassCss(QStringLiteral("Active")));
  return style.AddPseudoStyleDone(Dyn()->Lookup(u"Id", qint64(0)).ToInt64(), QStringLiteral("buttonLink"));
}

QString claButton::ExportActive(claHtmlFile&, claCreateWebsite&, qint64, qint64) { return {}; }
