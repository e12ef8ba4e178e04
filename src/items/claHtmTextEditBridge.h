#pragma once

#include <QJsonObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

class claDynamicVariables;
class claFont;
class claProject;

// What the web text editor view and its page exchange, without the view: reading the page's
// messages, filling the selection record from them, the values the page is sent and the page's
// stylesheet. Headless, so the window's view and the tests share one reading of every message.
//
// The page talks over a web channel, which carries the command and the payload as two values; a
// message given as one text ("command#toSv#payload", the alert form) is split by Split.
namespace claHtmTextEditBridge {

enum class Command { Unknown, ToProtocol, SelChange, TextChange, GetHtml, HeightChange, ScrollChange };

struct Message {
  QString command;
  QString payload;
};

// The command before the first "#toSv#" and the payload up to the next one (or the end); none when
// the text holds no marker.
std::optional<Message> Split(const QString& text);
// Command names compare without regard to case; anything else is Unknown.
Command CommandOf(const QString& name);

// Copies the 21 members of a selChange payload into `sel` ("LinkEnabled" becomes "HasLink", "#chr13#"
// in Font a CR, "#chr9#" in Link a TAB, Color a colour). The payload is checked whole first: when it
// is no JSON object, or a member has the wrong kind, nothing is copied and the reason is answered.
// Members the page left out keep their values. Empty answer: copied.
QString ApplySelChange(const QString& payload, claDynamicVariables& sel);

// The content height a heightChange payload gives: the whole part of the number at its start,
// kept within 0 and `limit`; text that is no number gives 0.
qint64 HeightOf(const QString& payload, qint64 limit);

// Where a scrollChange payload ("x,y", whole numbers) says the page scrolled itself, each within 0
// and `limit`; none when the payload is not two such numbers.
std::optional<QPoint> ScrollOf(const QString& payload, qint64 limit);

// The getHtml payload as run format: "#chr13#" back to CR, then "#chr9#" back to TAB.
QString RunFormatOf(const QString& payload);

// The editor HTML of a styled text (claStyledText::ExportForHtmlEditField, which escapes it for a
// double-quoted script string) as the markup itself, for handing to the page as a value.
QString UnescapeScriptString(const QString& escaped);

// The page's stylesheet: eight rules (body, h1 to h6, .link) from the project's built-in styles, each
// the style's character declarations, an empty line, its paragraph declarations, an empty line and
// "}". A built-in style the project lacks (or no project at all) is written with the defaults of a
// new style, so the page never loses its other rules.
QString ExportStyle(claProject* project);

// The setSelFont object for the groups named in `changed` (compared without regard to case: "Font",
// "Style", "Size", "Color", "LineSpace", "Alignment", "TemplateFont", "Link", "TextType",
// "ListPadding", "ListPictureId"), read from the selection record. Colours are "#rrggbb"; a CR in
// the font list is sent as "#chr13#" and a TAB in the link as "#chr9#", as the page writes them back.
// Empty when `changed` names no group.
QJsonObject SelFontObject(const claDynamicVariables& sel, const QStringList& changed);

// Adds the members every setSelFont call carries: the effective values of the selection's template
// ("tpl..."), of the text's link style ("link...") and of the six headline styles ("h1..." to
// "h6..."), which the page shows where the selection's own settings are off. A style that is
// missing (no project, a damaged one) answers a new style's defaults.
void AddInheritedMembers(QJsonObject& values, const claFont* templateFont, const claFont* linkFont,
                         claProject* project);

}  // namespace claHtmTextEditBridge
