#include "winHostingDone.h"

#include "IdnDomain.h"
#include "Multilingual.h"
#include "claDialogButton.h"
#include "claHostingDialogParts.h"
#include "claLabelLink.h"
#include "claPictureCanvas.h"


#include <QUrl>

namespace parts = claHostingDialogParts;

winHostingDone::winHostingDone(QWidget* parent) : claDialogWindow(parent) {
  setObjectName(QStringLiteral("winHostingDone"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetPlacement(Placement::Default);
  // The service's name, the same in every language.
  setWindowTitle(QStringLiteral("Trevalux Cloud"));
  (new claPictureCanvas(QStringLiteral("picCloud"), this))->setGeometry(20, 20, 68, 49);
  parts::Label(this, "TrevaluxCloudPublishFinishWebsite", 100, 20, 471, 35);
  mPusOK = new claDialogButton(this);
  mPusOK->setDefault(true);
  mStaDomain = parts::Link(this, "", nullptr, 100, 67, 471, 20);
  mStaDomain->setObjectName(QStringLiteral("staDomain"));
  mStaDomain->hide();
  parts::Label(this, "TrevaluxCloudPublishFinishDomain", 100, 99, 471, 57);
  parts::Label(this, "PublishFinishShowcase", 100, 190, 471, 38);
  parts::Label(this, "PublishFinishSuccess", 100, 272, 464, 38);
  mStaDomain1 = parts::Link(this, "TrevaluxCloudAccountUrlText", "TrevaluxCloudAccountUrl", 93, 158, 471, 20);
  mStaDomain2 = parts::Link(this, "PublishFinishShowcaseLinkText", "PublishFinishShowcaseLink", 100, 240, 471, 20);
  resize(591, 362);
}

QString winHostingDone::SiteAddress(const QString& domainOrAddress) {
  QString host = domainOrAddress.trimmed();
  if (host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) host = host.mid(8);
  if (host.endsWith(QLatin1Char('/'))) host.chop(1);
  return IdnDomain::IsHostName(host) ? QStringLiteral("https://") + host : QString();
}

void winHostingDone::SetAddress(const QString& address) {
  const QString checked = SiteAddress(address);
  mStaDomain->setText(checked);
  mStaDomain->Url = checked.isEmpty() ? QString() : QString::fromLatin1(QUrl(checked).toEncoded());
  mStaDomain->setVisible(!checked.isEmpty());
}

void winHostingDone::Event_Open() { SetActionButton(mPusOK); }

void winHostingDone::Event_ChangeButtonCaption() {
  mPusOK->setText(Multilingual::GetString(QStringLiteral("ButtonClose")));
  parts::PlaceButton(mPusOK, 427, 322, 144, 20);
}

