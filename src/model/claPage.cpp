#include "claPage.h"

#include "claBackground.h"
#include "claCodeSnippets.h"
#include "claCodeSnippet.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claException.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claPropertiesOpen.h"
#include "claRedirect.h"
#include "claUsedMedia.h"

#include <QDateTime>

claPage::claPage(claProject* project, std::unique_ptr<claDynamicVariables> record, qint64 id, qint64 parent,
                 const QString& name)
    : mProject(project), mDyn(record ? std::move(record) : std::make_unique<claDynamicVariables>(project)) {
  Area.emplace_back();
  mDyn->SetProject(project);
  mDyn->Assign(u"Id", id);
  mDyn->Assign(u"ModificationDate", claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
  mDyn->Assign(u"Name", name);
  mDyn->SetDefault(u"HasSubPages", false);
  mDyn->SetDefault(u"TemplatePage", qint64(0));
  mDyn->Assign(u"Parent", parent);
  mDyn->SetDefault(u"Alias", QByteArray());
  mDyn->SetDefault(u"Directory", false);
  mDyn->SetDefault(u"IsExternalMenuLink", false);
  mDyn->SetDefault(u"HasPasswordProtection", false);
  mDyn->SetDefault(u"DisableContent", false);
  mDyn->SetDefault(u"MenuPicture", qint64(0));
  mDyn->SetDefault(u"Width", qint64(1000));
  mDyn->SetDefault(u"Alignment", qint64(1));
  for (QStringView k : {u"MarginLeft", u"MarginRight", u"MarginTop", u"MarginBottom"}) mDyn->SetDefault(k, qint64(15));
  mRedirect = std::make_unique<claRedirect>(mDyn.get(), QString(), project);
  mPasswordProtectionBackground = std::make_unique<claBackground>(mDyn.get(), QStringLiteral("PasswordProtection"), project, true,
                                                                  claColor(255, 255, 255, 64), true, false);
  mBackground = std::make_unique<claBackground>(mDyn.get(), QString(), project, true, claColor(0xe2, 0xe2, 0xe2), false, true);
  mBackground->IsPageBackground = true;
  mSnippets = std::make_unique<claCodeSnippets>(project, std::make_unique<claDynamicVariables>(project));
  PropertiesOpen = std::make_shared<claPropertiesOpen>(1);
}

claPage::~claPage() = default;

QString claPage::GetSuffix() const {
  const QString php = QStringLiteral("php");
  for (size_t i = 1; i < Area.size(); ++i)
    if (Area[i]->Dyn().GetBool(u"Blog") || Area[i]->Dyn().GetBool(u"Guestbook")) return php;
  if (mDyn->GetBool(u"HasPasswordProtection") || mProject->GetPasswordProtecionParent(this)) return php;
  if (mRedirect->HasRedirect()) return php;
  return mProject->Dyn().GetString(u"CodeFileSuffix");
}

std::unique_ptr<claPage> claPage::Duplicate(claProject* project, qint64 parent, claMedia* source, claMedia* target,
                                            qint64 id, const QString& name) const {
  if (!source) throw claNilObjectException(QStringLiteral("No media library to copy a page from."));
  if (!project) throw claNilObjectException(QStringLiteral("No project to copy a page into."));
  // The copy's store belongs to the project it is copied into, so its edits are journaled there.
  auto copy = std::make_unique<claPage>(project, mDyn->Duplicate(project), id != 0 ? id : project->GetId(), parent,
                                        name);
  mBackground->Duplicate(copy->Dyn(), source, target);
  copy->Area.reserve(Area.size());
  for (size_t i = 1; i < Area.size(); ++i)
    copy->Area.push_back(
        Area[i]->Duplicate(project, source, target, id != 0 ? Area[i]->Dyn().GetInt(u"Id") : 0, QString()));
  mPasswordProtectionBackground->Duplicate(copy->Dyn(), source, target);
  copy->mSnippets = mSnippets->Duplicate(project);
  return copy;
}

void claPage::UseMedia(claUsedMedia& used) {
  used.Count(mDyn->GetInt(u"MenuPicture"));
  for (size_t i = 1; i < Area.size(); ++i) Area[i]->UseMedia(used);
}

bool claPage::UseCookies() const {
  if (mDyn->GetBool(u"HasPasswordProtection") || mRedirect->HasRedirect()) return true;
  for (size_t i = 1; i < Area.size(); ++i)
    if (Area[i]->UseCookies()) return true;
  return false;
}

claPageArea* claPage::SelectedAreaObject() const {
  return SelectedArea >= 1 && size_t(SelectedArea) < Area.size() ? Area[size_t(SelectedArea)].get() : nullptr;
}

void claPage::StopEdit() {
  EditSeletedArea = false;
  if (claPageArea* area = SelectedAreaObject()) area->Edit = false;
  if (mProject && mProject->Editor) mProject->Editor->Refresh(false);
}

qint64 claPage::GetPageHeight() {
  qint64 height = 0;
  for (size_t i = 1; i < Area.size(); ++i) height += Area[i]->GetAreaHeight();
  return height;
}

void claPage::Update(claGraphics& g, qint64 contentX, qint64 contentY, qint64 contentWidth, qint64 alignment,
                     bool printing) {
  qint64 y = contentY;
  for (size_t i = 1; i < Area.size(); ++i) {
    claPageArea& area = *Area[i];
    const claDynamicVariables& t = area.GetTemplateArea()->Dyn();
    const qint64 width = t.GetInt(u"Width");
    const qint64 height = area.GetAreaHeight();
    const qint64 x = contentX;
    area.DrawX = x;
    area.DrawY = y;
    area.DrawWidth = width;
    area.DrawHeight = height;
    area.DrawContentX = x + t.GetInt(u"MarginLeft") + t.GetInt(u"BorderLeftWidth");
    area.DrawContentY = y + t.GetInt(u"MarginTop") + t.GetInt(u"BorderTopWidth");
    area.DrawContentWidth = width - t.GetInt(u"MarginLeft") - t.GetInt(u"BorderLeftWidth") - t.GetInt(u"MarginRight") -
                            t.GetInt(u"BorderRightWidth");
    area.DrawContentHeight = height - t.GetInt(u"MarginTop") - t.GetInt(u"BorderTopWidth") -
                             t.GetInt(u"MarginBottom") - t.GetInt(u"BorderBottomWidth");
    area.GetTemplateArea()->UpdateBack(g, area.DrawX, area.DrawY, area.DrawWidth, area.DrawHeight, printing);
    area.Update(g, area.DrawContentX, area.DrawContentY, area.DrawContentWidth, area.DrawContentHeight, printing);
    y += height;
  }
}

void claPage::UpdateTop(claGraphics& g, qint64& rulerX, qint64& rulerY, bool printing) {
  for (size_t i = 1; i < Area.size(); ++i) {
    claPageArea& area = *Area[i];
    area.UpdateTop(g, area.DrawContentX, area.DrawContentY, area.DrawContentWidth, area.DrawContentHeight, printing);
  }
  claPageArea* edited = EditSeletedArea ? SelectedAreaObject() : nullptr;
  rulerX = edited ? edited->DrawContentX : DrawContentX;
  rulerY = edited ? edited->DrawContentY : DrawContentY;
}
