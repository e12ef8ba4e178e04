#include "claToolItem.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claItemFactory.h"
#include "claPageItem.h"

#include <QHash>
#include <QMutex>

claToolItem::claToolItem(const char* type, const char* icon, const char* helpKey, qint64 width, qint64 height)
    : claTool(width, height), mType(QString::fromLatin1(type)) {
  Icon = Picture(QString::fromLatin1(icon));
  HelpTag = Multilingual::GetString(QString::fromLatin1(helpKey));
}

QImage claToolItem::Picture(const QString& name) {
  // The palette is rebuilt on every selection change; its pictures are read from disk once.
  static QMutex mutex;
  static QHash<QString, QImage> pictures;
  QMutexLocker lock(&mutex);
  auto it = pictures.constFind(name);
  if (it == pictures.cend())
    it = pictures.insert(name, QImage(Host().DataFolder().filePath(QStringLiteral("pictures/") + name +
                                                                    QStringLiteral(".png"))));
  return *it;
}

std::any claToolItem::MakeObject() const {
  // No project yet: nothing written into the new item is journalled.
  std::unique_ptr<claPageItem> item =
      claItemFactory::Create(mType, nullptr, std::make_unique<claDynamicVariables>());
  return claParkedItem(std::make_shared<std::unique_ptr<claPageItem>>(std::move(item)));
}

std::vector<std::unique_ptr<claTool>> claToolItem::AreaTools() {
  std::vector<std::unique_ptr<claTool>> tools;
  tools.reserve(20);
  tools.push_back(std::make_unique<claToolItemPicture>());
  tools.push_back(std::make_unique<claToolItemMedia>());
  tools.push_back(std::make_unique<claToolItemShape>());
  tools.push_back(std::make_unique<claToolItemMenu>());
  tools.push_back(std::make_unique<claToolItemButton>());
  tools.push_back(std::make_unique<claToolItemLinkShape>());
  tools.push_back(std::make_unique<claToolItemSocialMarketing>());
  tools.push_back(std::make_unique<claToolItemGallery>());
  tools.push_back(std::make_unique<claToolItemForm>());
  tools.push_back(std::make_unique<claToolItemNewsletter>());
  tools.push_back(std::make_unique<claToolItemCounter>());
  tools.push_back(std::make_unique<claToolItemPath>());
  tools.push_back(std::make_unique<claToolItemFrame>());
  tools.push_back(std::make_unique<claToolItemCode>());
  tools.push_back(std::make_unique<claToolItemSearch>());
  tools.push_back(std::make_unique<claToolItemAnimation>());
  tools.push_back(std::make_unique<claToolItemProduct>());
  tools.push_back(std::make_unique<claToolItemCart>());
  tools.push_back(std::make_unique<claToolItem3d>());
  tools.push_back(std::make_unique<claToolItemSolvantoBadge>());
  return tools;
}
