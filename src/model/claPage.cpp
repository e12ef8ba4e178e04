#include "claPage.h"

#include "claBackground.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claPropertiesOpen.h"
#include "claUsedMedia.h"

claPage::claPage(claProject* project, std::unique_ptr<claDynamicVariables> record, qint64 id, qint64 parent,
                 const QString& name)
    : mProject(project), mDyn(record ? std::move(record) : std::make_unique<claDynamicVariables>(project)) {
  Area.emplace_back();
  mDyn->SetProject(project);
  mDyn->Assign(u"Id", id);
  mDyn->Assign(u"Parent", parent);
  mDyn->Assign(u"Name", name);
  mDyn->SetDefault(u"TemplatePage", qint64(0));
  mDyn->SetDefault(u"Alias", QByteArray());
  mDyn->SetDefault(u"Directory", false);
  mDyn->SetDefault(u"HasSubPages", false);
  mDyn->SetDefault(u"IsExternalMenuLink", false);
  mDyn->SetDefault(u"HasPasswordProtection", false);
  mDyn->SetDefault(u"DisableContent", false);
  mDyn->SetDefault(u"MenuPicture", qint64(0));
  mDyn->SetDefault(u"Width", qint64(1000));
  mDyn->SetDefault(u"Alignment", qint64(1));
  for (QStringView k : {u"MarginLeft", u"MarginRight", u"MarginTop", u"MarginBottom"}) mDyn->SetDefault(k, qint64(15));
  mBackground = std::make_unique<claBackground>(mDyn.get(), QString(), project, true, claColor(0xe2, 0xe2, 0xe2, 0),
                                                false, true);
  PropertiesOpen = std::make_shared<claPropertiesOpen>(1);
}

claPage::~claPage() = default;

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

void claPage::UseMedia(claUsedMedia& used) {
  used.Count(mDyn->GetInt(u"MenuPicture"));
  mBackground->CallUseMedia(&used);
  for (size_t i = 1; i < Area.size(); ++i) Area[i]->UseMedia(used);
}

bool claPage::UseCookies() const {
  for (size_t i = 1; i < Area.size(); ++i)
    if (Area[i]->UseCookies()) return true;
  return false;
}
