#pragma once

#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

#include <QByteArray>
#include <memory>

// A project with helpers to build areas, put items into their spaces and round-trip records.
struct AreaFixture {
  claProject project;

  std::unique_ptr<claPageArea> NewArea(qint64 id = 0, const QString& name = {}) {
    return std::make_unique<claPageArea>(&project, std::make_unique<claDynamicVariables>(&project),
                                         id != 0 ? id : project.GetId(), name);
  }
  // An item of a stored type (the placeholder keeps its whole record) in space `space` of `area`.
  claPageItem* AddItem(claPageArea& area, size_t space, qint64 id = 0) {
    while (area.Space.size() <= space) area.Space.push_back(std::make_unique<claSpace>(&area));
    auto item = claItemFactory::Create(QStringLiteral("Text"), &project, std::make_unique<claDynamicVariables>(&project));
    item->Dyn().Assign(u"Id", id != 0 ? id : project.GetId());
    claPageItem* raw = item.get();
    area.Space[space]->Item.push_back(std::move(item));
    return raw;
  }
  QByteArray Save(const claPageArea& area, bool design = false) {
    QByteArray bytes;
    claBinaryStream s(&bytes);
    area.Save(s, design);
    s.Close();
    return bytes;
  }
  // Reads a record the way every reader does: a fresh area with id 0 and no name, then Load.
  std::unique_ptr<claPageArea> Load(const QByteArray& bytes, bool design = false) {
    auto area = std::make_unique<claPageArea>(&project, std::make_unique<claDynamicVariables>(&project), 0, QString());
    claBinaryStream s(bytes);
    area->Load(s, design);
    return area;
  }
  static QByteArray StoreBytes(const claPageArea& area, bool design = false) {
    QByteArray bytes;
    claBinaryStream s(&bytes);
    area.Dyn().Save(s, design);
    s.Close();
    return bytes;
  }
  static QByteArray Ints(std::initializer_list<qint32> values) {
    QByteArray bytes;
    claBinaryStream s(&bytes);
    for (qint32 v : values) s.WriteInt32(v);
    s.Close();
    return bytes;
  }
};
