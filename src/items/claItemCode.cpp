/*
 * Places the user's HTML on the page by handing nearly all work to one claCode object bound to the
 * item's variables. Event_Construct creates that object, and the other events use it unchecked, so
 * construction has to come first. Export writes what claCode returns, while the editor draws only
 * an icon.
 */
#include "claItemCode.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claBuiltInPicture.h"
#include "claCode.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claItemIcon.h"
#include "claProject.h"
#include "claPropertySections.h"

#include <QMimeData>

claItemCode::claItemCode() = default;
// Defined here, where claCode is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
claItemCode::~claItemCode() = default;

namespace {
void DeclareCodeItem(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  claCode::Declare(t, QString());
}
}  // namespace

const claPropertyTable& claItemCode::Event_Table() const {
  static const claOwnerKind kind(&DeclareCodeItem);
  return kind.Table();
}

void claItemCode::Event_Construct() {
  SetType(QStringLiteral("Code"));
  mCode = std::make_unique<claCode>(&Dyn(), QString(), Base(), Multilingual::GetString(QStringLiteral("CodePropertyHtmlCode")));
}

std::unique_ptr<claPageItem> claItemCode::Event_Duplicate(claProject* project, claMedia*, claMedia*) {
  // The constructor is private, so make_unique could not call it; the object is created here and
  // owned at once.
  std::unique_ptr<claItemCode> copy(new claItemCode());
  copy->Constructor(project, Dyn().Duplicate(project), 0);
  return copy;
}

void claItemCode::Event_Export(claHtmlFile& html, claCreateWebsite& website, qint64, qint64) {
  html.Write(mCode->Export(html, website));
}

void claItemCode::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, bool) {
  static const QImage icon = claBuiltInPicture(u"picToolIconCode.png");
  claDrawItemIcon(g, icon, x, y, width, height);
}

void claItemCode::Event_BuildPropertiesSelected(claPropertySections* properties) {
  claPropertyRows* section = properties->AddSection(Multilingual::GetString(QStringLiteral("CodePropertyHtmlCode")));
  mCode->CallBuildProperties(section, false);
}

void claItemCode::Event_UseMedia(claUsedMedia* used) { mCode->CallUseMedia(used); }
void claItemCode::Event_SetBase(claProject* project) { mCode->CallSetBase(project); }
void claItemCode::Event_FillDragItem(QMimeData* drag) {
  // A drag carries the code as plain text.
  if (drag) drag->setText(mCode->GetCode());
}
void claItemCode::Event_Loaded() { mCode->CallLoaded(); }
