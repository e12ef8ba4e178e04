#include "claItemForm.h"

#include "Multilingual.h"
#include "claButton.h"
#include "claCanvasView.h"
#include "claCaptcha.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claFormElement.h"
#include "claFormElementText.h"
#include "claFormFields.h"
#include "claLink.h"
#include "claPrivacy.h"
#include "claProject.h"
#include "claPropertiesOpen.h"
#include "claPropertySections.h"

namespace {
using Kind = claPropertyRow::Kind;
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

claPropertyRow Row(Kind kind, claDynamicVariables* d, const char* caption, const char16_t* key = nullptr) {
  return claPropertyRow::Bound(kind, d, QString::fromLatin1(caption), key ? QString::fromUtf16(key) : QString());
}

claPropertyRow Message(const QString& text) {
  claPropertyRow row;
  row.kind = Kind::Message;
  row.caption = text;
  row.info = true;
  return row;
}
}  // namespace

void claItemForm::Event_BuildPropertiesSelected(claPropertySections* properties) {
  if (!properties) return;
  FollowRecord();
  BuildFormSection(properties);

  claDynamicVariables* d = &Dyn();
  claPropertyRows* controls = properties->AddSection(Text("FormPropertyControls"));
  controls->Append(EditStartButton ? *EditStartButton : OwnEditButton());
  controls->AppendPart(Fields.get(), false);
  claPropertyRow heading = Row(Kind::Heading, nullptr, "FormPropertyControlsUserInterface");
  controls->Append(std::move(heading));
  controls->Append(Row(Kind::Text, d, "FormPropertyControlsSelectFile", u"StringFileSelectFile"));
  controls->Append(Row(Kind::Text, d, "FormPropertyControlsFilesSelected", u"StringFileFilesSelected"));

  const qint64 type = d->GetInt(u"Type");
  if (type == 0 || type == 2) BuildEmailSection(properties);

  properties->AddSection(Text("ButtonPropertyButton"))->AppendPart(Button.get(), false);
  claPropertyRows* link = properties->AddSection(Text("FormPropertyLinkStyle"));
  link->AppendPart(LinkFont.get(), false);
  link->AppendPart(LinkEffects.get(), false);
}

void claItemForm::BuildFormSection(claPropertySections* properties) {
  claDynamicVariables* d = &Dyn();
  claProject* project = Base();
  const qint64 type = d->GetInt(u"Type");
  const bool mails = type == 0 || type == 2;
  claPropertyRows* s = properties->AddSection(Text("FormPropertyForm"));

  claPropertyRow kind = Row(Kind::Popup, d, "FormPropertyFormType", u"Type");
  kind.project = project;
  kind.entries = {claPropertyPopupEntry::Choice(qint64(0), QStringLiteral("FormPropertyFormTypeEmail")),
                  claPropertyPopupEntry::Choice(qint64(2), QStringLiteral("FormPropertyFormTypeNewsletter")),
                  claPropertyPopupEntry::Choice(qint64(1), QStringLiteral("FormPropertyFormTypeCustom"))};
  s->Append(std::move(kind));
  if (type == 1) {
    s->Append(Row(Kind::Text, d, "FormPropertyInternetAddress", u"Address"));
    claPropertyRow method = Row(Kind::Popup, d, "FormPropertySendMethod", u"Method");
    for (const char* m : {"post", "get"}) {
      claPropertyPopupEntry e;
      e.value = QString::fromLatin1(m);
      e.caption = QString::fromLatin1(m);
      e.caption[0] = e.caption[0].toUpper();
      method.entries.push_back(e);
    }
    s->Append(std::move(method));
  }
  if (type == 2) {
    s->Append(Message(Text("FormPropertyNewsletterExplanation")));
    claPropertyRow source = Row(Kind::Text, d, "FormPropertyNewsletterDataSource", u"DataSourceNewsletter");
    source.textType = claPropertyRow::TypeIdentifier;
    s->Append(std::move(source));
  }
  for (const auto& [caption, key] : {std::pair{"FormPropertyMarginHorizontal", u"MarginHorizontal"},
                                     std::pair{"FormPropertyMarginVertical", u"MarginVertical"}}) {
    claPropertyRow margin = Row(Kind::Text, d, caption, key);
    margin.textType = claPropertyRow::TypeInteger;
    margin.minimum = 0;
    s->Append(std::move(margin));
  }
  DisplayFont->PropertyDescription = Text("FormPropertyDisplayFont");
  s->AppendPart(DisplayFont.get(), false);
  s->AppendPart(TextFont.get(), false);
  if (mails) {
    s->Append(Row(Kind::Color, d, "FormPropertyDisplayErrorColor", u"DisplayErrorColor"));
    claPropertyRow days = Row(Kind::Popup, d, "FormPropertyDeleteFileUploadsAfter", u"DeleteFilesAfterDays");
    const std::pair<qint64, const char*> offered[] = {{7, "FormPropertyDeleteFileUploadsAfterWeek"},
                                                      {30, "FormPropertyDeleteFileUploadsAfterMonth"},
                                                      {182, "FormPropertyDeleteFileUploadsAfterHalfYear"},
                                                      {365, "FormPropertyDeleteFileUploadsAfterYear"},
                                                      {0, "FormPropertyDeleteFileUploadsNever"}};
    bool known = false;
    const qint64 stored = d->GetInt(u"DeleteFilesAfterDays");
    for (const auto& [value, caption] : offered) {
      days.entries.push_back(claPropertyPopupEntry::Choice(value, QString::fromLatin1(caption)));
      known = known || value == stored;
    }
    // A period the popup does not offer shows as what it is, not as the first entry.
    if (!known) {
      claPropertyPopupEntry own;
      own.value = stored;
      own.caption = Multilingual::GetString(QStringLiteral("FormPropertyDeleteFileUploadsAfterDays"), QString::number(stored));
      days.entries.push_back(own);
    }
    s->Append(std::move(days));
    s->Append(Row(Kind::PhpMessage, nullptr, "PhpMessage"));
    s->AddSeperator();
    s->AppendPart(Captcha.get(), false);
  }
  s->AddSeperator();
  claPropertyRow send = Row(Kind::Text, d, "FormPropertySendbutton", u"SendButtonCaption");
  send.checkboxKey = QStringLiteral("HasSendButton");
  send.project = project;
  s->Append(std::move(send));
  if (d->GetBool(u"HasSendButton") && project) {
    claPropertyRow picture = Row(Kind::File, d, "FormPropertyCustomButtonPicture", u"SendButtonPictureId");
    picture.checkboxKey = QStringLiteral("HasSendButtonPicture");
    picture.media = &project->Media();
    picture.fileTypes = QStringLiteral("JPG Image;PNG Image;GIF Image;SVG Image");
    picture.project = project;
    s->Append(std::move(picture));
    if (d->GetBool(u"HasSendButtonPicture")) s->AppendPart(Effects.get(), false);
  }
  s->AddSeperator();
  s->AppendPart(Privacy.get(), false);
  if (project && Privacy->HasPrivacyLink()) {
    claPropertyRow optIn = Row(Kind::Checkbox, d, "FormPropertyShowOptInForPrivacy", u"HasPrivacyOptIn");
    optIn.project = project;
    s->Append(std::move(optIn));
    if (d->GetBool(u"HasPrivacyOptIn")) s->Append(Row(Kind::Text, d, "FormPropertyOptInDescription", u"PrivacyOptInText"));
  }
}

void claItemForm::BuildEmailSection(claPropertySections* properties) {
  claDynamicVariables* d = &Dyn();
  claProject* project = Base();
  claPropertyRows* s = properties->AddSection(QStringLiteral("E-Mail"));
  s->Append(Row(Kind::Text, d, "FormPropertyEmailAddress", u"Email"));
  claPropertyRow smtp = Row(Kind::Checkbox, d, "FormPropertyUseSmtp", u"UseSmtp");
  smtp.project = project;
  s->Append(std::move(smtp));
  if (d->GetBool(u"UseSmtp")) {
    s->Append(Row(Kind::Text, d, "FormPropertySmtpServer", u"SmtpServer"));
    s->Append(Row(Kind::Text, d, "FormPropertySmtpUser", u"SmtpUser"));
    claPropertyRow password = Row(Kind::Text, d, "FormPropertySmtpPassword", u"SmtpPassword");
    password.textType = claPropertyRow::TypePassword;
    s->Append(std::move(password));
  }
  claPropertyRow failure = Row(Kind::Checkbox, d, "FormPropertyHasMailerSendErrorMessage", u"HasMailerSendErrorMessage");
  failure.project = project;
  s->Append(std::move(failure));
  if (d->GetBool(u"HasMailerSendErrorMessage"))
    s->Append(Row(Kind::Text, d, "FormPropertyMailerSendErrorMessage", u"MailerSendErrorMessage"));
  s->AddSeperator();
  s->Append(Row(Kind::Text, d, "FormPropertyEmailSubject", u"EmailSubject"));
  ClearNotExistingEmailElements();
  claPropertyRow reply = Row(Kind::Popup, d, "FormPropertyReplyEmail", u"ReplyEmail");
  reply.entries.push_back(claPropertyPopupEntry::Choice(QString(), QStringLiteral("FormPropertyReplyEmailNone")));
  bool first = true;
  for (size_t i = 1; i < Element.size(); ++i) {
    const auto* text = dynamic_cast<const claFormElementText*>(Element[i].get());
    if (!text || text->ReadInt(u"Type", 0, 7, 0) != 1) continue;
    if (first) {
      claPropertyPopupEntry line;
      line.separator = true;
      reply.entries.push_back(line);
      first = false;
    }
    claPropertyPopupEntry e;
    e.value = text->Record().GetString(u"Name");
    e.caption = text->Record().GetString(u"DisplayName");
    reply.entries.push_back(e);
  }
  s->Append(std::move(reply));
  s->AddSeperator();
  claPropertyRow action = Row(Kind::Popup, d, "FormPropertySentAction", u"SentAction");
  action.project = project;
  action.entries = {claPropertyPopupEntry::Choice(qint64(0), QStringLiteral("FormPropertySentActionMessage")),
                    claPropertyPopupEntry::Choice(qint64(1), QStringLiteral("FormPropertySentActionShowPage")),
                    claPropertyPopupEntry::Choice(qint64(2), QStringLiteral("FormPropertySentActionRedirect"))};
  s->Append(std::move(action));
  if (d->GetInt(u"SentAction") == 0) {
    s->Append(Row(Kind::Text, d, "FormPropertyMessageSent", u"SendPageSentMessage"));
  } else {
    claPropertyRow page = Row(Kind::LinkButton, d, "FormPropertyThankYouPage", u"SentLink");
    SentLink->Link = d->GetString(u"SentLink");
    page.linkObject = SentLink.get();
    s->Append(std::move(page));
  }
}

void claItemForm::Event_ItemBuildProperties(claPropertySections* properties) {
  if (!properties) return;
  // A panel of its own each time: what was opened in one element's panel says nothing of the next.
  properties->SetOpen(std::make_shared<claPropertiesOpen>(1));
  const QString title =
      SelectedElement ? Multilingual::GetString(QStringLiteral("FormPropertyEditFormElement"),
                                                Multilingual::GetString(QStringLiteral("FormElementType") + SelectedElement->ElementType))
                      : Text("FormPropertyEditForm");
  claPropertyRows* s = properties->AddSection(title);
  s->Append(Message(Text("FormPropertyEditFormExplanation")));
  if (!SelectedElement) return;
  s->AddSeperator();
  SelectedElement->CallBuildProperties(s, false);
}
