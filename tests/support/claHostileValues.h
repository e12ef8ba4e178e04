#pragma once

// Stands in for a hostile project or design file: the record reader keeps the kind of value the
// file gives, so a number, date or colour key may arrive holding text. The text closes a CSS
// declaration and its block and a quoted HTML attribute, then opens its own; a build that writes
// such a key by its declared kind shows neither of its two marks anywhere in the site.
#include "claDynamicVariables.h"
#include "claFormElement.h"
#include "claItemForm.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

namespace claHostileValues {

inline const QString kText =
    QStringLiteral("2px;}body{background:url(https://tracker.example/x)}.y{z:0\" data-evil=\"1");
// What may never appear in a built file.
inline const QString kMarks[] = {QStringLiteral("tracker.example"), QStringLiteral("data-evil")};

// Every number, date and colour of the store holds the text instead, but for the ids that tie the
// store into the project: a file that breaks those is refused or repaired before a build starts.
// The count of entries changed.
inline int Poison(claDynamicVariables& d) {
  int poisoned = 0;
  for (qsizetype i = 0; i < d.Count(); ++i) {
    const claValue& v = d.ValueAt(i);
    if (!(v.IsInteger() || v.IsDouble() || v.IsColor() || v.IsDate())) continue;
    const QString key = d.Key(i);
    if (key.endsWith(u"Id", Qt::CaseInsensitive)) continue;
    d.Assign(key, kText);
    ++poisoned;
  }
  return poisoned;
}

inline int Poison(claPageArea& area) {
  int poisoned = Poison(area.Dyn());
  for (const auto& space : area.Space)
    for (const auto& item : space->Item) {
      if (!item) continue;
      poisoned += Poison(item->Dyn());
      if (auto* form = dynamic_cast<claItemForm*>(item.get()))
        for (const auto& element : form->Element)
          if (element) poisoned += Poison(element->Record());
    }
  return poisoned;
}

// The project's own store, and every page, template page and template area with their items.
inline int Poison(claProject& project) {
  int poisoned = Poison(project.Dyn());
  for (auto* pages : {&project.Page, &project.TemplatePage})
    for (const auto& page : *pages) {
      if (!page) continue;
      poisoned += Poison(page->Dyn());
      for (const auto& area : page->Area)
        if (area) poisoned += Poison(*area);
    }
  for (const auto& area : project.TemplateArea)
    if (area) poisoned += Poison(*area);
  return poisoned;
}

// The files below `folder` that show a mark, each with the mark.
inline QStringList FilesWithMarks(const QString& folder) {
  QStringList found;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    for (const QString& mark : kMarks)
      if (bytes.contains(mark.toUtf8())) found << file.fileName() + QStringLiteral(": ") + mark;
  }
  return found;
}

}  // namespace claHostileValues
