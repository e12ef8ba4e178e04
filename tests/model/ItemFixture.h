/*
 * Supplies a recording item type and a small project, area and space to keep such items in.
 * TestItem appends the events it receives to `events`, in order, and its public fields set what it
 * answers. ItemFixture sends item lists through a space to bytes and back, while the free
 * functions at the end write records by hand for input that no item has saved.
 */
#pragma once

#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claMedia.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"
#include "claPage.h"
#include "claUsedMedia.h"

#include <QStringList>
#include <memory>

// An item type for the tests: records the item events it sees and copies itself.
class TestItem : public claPageItem {
 public:
  QStringList events;
  QString searchText;
  QList<qint64> ownMedia;
  bool editable = false;
  qint64 minWidth = 1, minHeight = 1;

 protected:
  // The suffix tells whether the Id was already in the store when the event came; Event_Construct
  // does the same with a border setting.
  void Event_ConstructBefore() override { events << (Dyn().HasKey(u"Id") ? "ConstructBefore+Id" : "ConstructBefore"); }
  void Event_Construct() override {
    SetType(QStringLiteral("Shape"));
    events << (Dyn().HasKey(u"BorderLeftWidth") ? "Construct+Parts" : "Construct");
    Dyn().SetDefault(u"TestSetting", qint64(3));
  }
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia*, claMedia*) override {
    return claPageItem::New<TestItem>(project, Dyn().Duplicate(project), 0);
  }
  void Event_UseMedia(claUsedMedia* used) override {
    events << "UseMedia";
    // One call for each list entry, so a key listed twice is reported twice.
    for (qint64 k : ownMedia) used->Count(k);
  }
  void Event_Load(bool design) override { events << QString("Load %1").arg(design); }
  void Event_Save(bool design) override { events << QString("Save %1").arg(design); }
  void Event_Loaded() override { events << "Loaded"; }
  void Event_SetBase(claProject*) override { events << "SetBase"; }
  void Event_ItemBuildProperties(claPropertySections*) override { events << "BuildProperties"; }
  void Event_ItemClearBuffer() override { events << "ClearBuffer"; }
  QString Event_GetSearchIndexContent() override { return searchText; }
  bool Event_IsEditable() override { return editable; }
  void Event_CalculateMinMax() override {
    MinWidth = minWidth;
    MinHeight = minHeight;
  }
};

// An item type that cannot be copied.
class NoCopyItem : public claPageItem {};

// The area points to the project and the space to the area, so the members are declared in that
// order and destroyed in reverse.
struct ItemFixture {
  ItemFixture() { space = std::make_unique<claSpace>(&area); }

  std::unique_ptr<TestItem> NewItem(qint64 id = 0) {
    return claPageItem::New<TestItem>(&project, std::make_unique<claDynamicVariables>(&project), id);
  }
  QByteArray Save(const claSpace::ItemList& items) {
    QByteArray bytes;
    claBinaryStream s(&bytes);
    // Writes the list that was passed in, which need not be what the space itself holds.
    space->SaveItems(s, items, false);
    s.Close();
    return bytes;
  }
  claSpace::ItemList Load(const QByteArray& bytes) {
    claBinaryStream s(bytes);
    return space->LoadItems(s, false);
  }

  claProject project;
  claPageArea area{&project, nullptr, 1, QStringLiteral("Area")};
  std::unique_ptr<claSpace> space;
};

// One item record written by hand: type name, then a record of the given entries.
inline void WriteRecord(claBinaryStream& s, const QByteArray& type, const claDynamicVariables& record) {
  s.WritePString(type);
  record.Save(s, false);
}

// An item list of the one record `record` under `type`, as an area's stream holds it.
inline QByteArray OneRecord(const QByteArray& type, const claDynamicVariables& record) {
  QByteArray bytes;
  claBinaryStream s(&bytes);
  // The number of records comes first in the list, ahead of the type name and entries.
  s.WriteInt32(1);
  WriteRecord(s, type, record);
  s.Close();
  return bytes;
}
