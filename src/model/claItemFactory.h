#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class claDynamicVariables;
class claPageItem;
class claProject;

// The item types by the name written in front of their records. Names compare without regard
// to case, in the order of the table. An item type whose class exists has its creator in the
// table (claItemFactory.cpp); a known name without one, and every unknown name, is read as the
// placeholder item, which keeps the whole record.
class claItemFactory {
 public:
  // The names of the item types that have a class, in the order of the table.
  static QStringList Types();

  // The table's spelling of `name`, or an empty text when the name is not in the table.
  static QString KnownType(const QString& name);

  // A new item for the type name read from a stream, constructed on `store` with id 0 and bound
  // to `project`; the placeholder of an unknown name holds that name under "Type".
  static std::unique_ptr<claPageItem> Create(const QString& name, claProject* project,
                                             std::unique_ptr<claDynamicVariables> store);
};
