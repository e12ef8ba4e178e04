// The form on an exported page and, for e-mail and newsletter forms, its mail script: the form
// template "formsSv/form.php" with its markers filled from the form's settings, its field lists
// and a second copy of the form whose controls refill the visitor's posted values.
#include "claItemForm.h"
#include "claLabelLines.h"

#include "ColorLibrary.h"
#include "Multilingual.h"
#include "claButton.h"
#include "claCaptcha.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claException.h"
#include "claFont.h"
#include "claFormElement.h"
#include "claFormElementFile.h"
#include "claFormElementSelect.h"
#include "claFormElementText.h"
#include "claFormFields.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claLink.h"
#include "claLinkStateStyle.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPrivacy.h"
#include "claProject.h"
#include "claServerKit.h"
#include "claShopExport.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {
QString Php(const QString& text) { return claCreateWebsite::GetPhpSingleQuotedString(text); }
QString Html(const QString& text) { return claCreateWebsite::GetHtmlString(text); }

// A setting that goes into a mail header or an SMTP command: one line.
QString OneLine(QString text) {
  text.replace(u'\r', u' ');
  text.replace(u'\n', u' ');
  return text.trimmed();
}

// The names the mail script posts and reads for itself.
bool IsReservedName(const QString& name) {
  static const QStringList reserved = {QStringLiteral("privacyOptIn"), QStringLiteral("g-recaptcha-response"),
                                       QStringLiteral("recaptchaField"), QStringLiteral("sv_form"),
                                       QStringLiteral("svStamp"), QStringLiteral("svWebsite")};
  return reserved.contains(name, Qt::CaseInsensitive);
}

// The fields by which the script tells a person from a bot: a trap nobody sees, and the stamp of
// when the form was shown (the page's script asks the mail script for it; the script's own copy
// carries it).
QString VisitorFields(bool script) {
  return QStringLiteral("<span class=\"formTrap\" aria-hidden=\"true\"><input type=\"text\" name=\"svWebsite\" value=\"\" "
                        "tabindex=\"-1\" autocomplete=\"off\"></span>\n<input type=\"hidden\" name=\"svStamp\" value=\"") +
         (script ? QStringLiteral("<?php echo sv_html(sv_stamp($sv_script)); ?>") : QString()) + QStringLiteral("\">\n");
}

// The extensions of a custom file type text such as ".mp3, .doc", lower case, without dots.
QStringList Extensions(const QString& text) {
  QStringList out;
  static const QRegularExpression word(QStringLiteral("[A-Za-z0-9]{1,10}"));
  for (QString part : text.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts)) {
    while (part.startsWith(u'.') || part.startsWith(u'*')) part.remove(0, 1);
    if (word.match(part).capturedLength() == part.size() && !part.isEmpty() && !out.contains(part.toLower()))
      out << part.toLower();
  }
  return out;
}

QString WithoutLastSeparator(QString list) {
  if (list.endsWith(QStringLiteral(", "))) list.chop(2);
  return list;
}

}  // namespace

std::vector<QString> claItemForm::ExportNames() const {
  std::vector<QString> names(Element.size());
  QSet<QString> taken;
  static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
  for (size_t i = 1; i < Element.size(); ++i) {
    if (!Element[i]) continue;
    QString base = Element[i]->Record().GetString(u"Name");
    base.replace(unsafe, QStringLiteral("_"));
    if (base.isEmpty()) base = QStringLiteral("field");
    QString name = base;
    for (int n = 2; taken.contains(name.toLower()) || IsReservedName(name); ++n) name = base + u'_' + QString::number(n);
    taken.insert(name.toLower());
    names[i] = name;
  }
  return names;
}

claItemForm::UploadOffer claItemForm::Uploads() const {
  UploadOffer offer;
  for (size_t i = 1; i < Element.size(); ++i) {
    const auto* upload = dynamic_cast<const claFormElementFile*>(Element[i].get());
    if (!upload) continue;
    ++offer.fields;
    offer.files += upload->Record().GetBool(u"Multiple") ? kUploadFieldFiles : 1;
  }
  if (offer.fields == 0) return offer;
  offer.postBytes = std::min(offer.files * kUploadFileBytes, kUploadPostBytes);
  offer.keepDays = std::max<qint64>(0, Dyn().GetInt(u"DeleteFilesAfterDays"));
  const qint64 post = offer.postBytes;
  offer.addressHour = post;
  offer.addressDay = 2 * post;
  // Over the keep time an address may fill a few posts' worth, never more than its days allow.
  offer.keptSeconds = (offer.keepDays > 0 ? offer.keepDays : 3650) * 86400;
  offer.addressKept = std::min(4 * post, offer.keepDays > 0 ? offer.addressDay * offer.keepDays : 4 * post);
  offer.siteHour = kUploadAddresses * offer.addressHour;
  offer.siteDay = kUploadAddresses * offer.addressDay;
  offer.room = kUploadAddresses * offer.addressKept;
  return offer;
}

void claItemForm::WriteServerSettings(const QString& path, claCreateWebsite& website, qint64 files) {
  // PHP's own bounds are smaller than what a form offers (2 MB a file, 8 MB a post): where the host
  // runs PHP as FastCGI or CGI, this file beside the scripts lifts them to the form's, a little
  // above the scripts' own bounds, so that the scripts' refusals, which say what was met, come first.
  // The files PHP keeps of one post are those the largest offer of the site's forms takes: one
  // file for every place a form offers, so a post that carries more was not sent through a form.
  website.WrittenFiles.Once(path, [&] {
    constexpr qint64 mb = 1024 * 1024;
    if (website.Project) files = std::max(files, claServerKit::MostFilesOfAPost(*website.Project));
    claTextFile out(path, QDateTime(), QStringConverter::Utf8);
    out.Write(QStringLiteral("; PHP settings of the forms' mail scripts, for hosts that run PHP as FastCGI or CGI.\n"
                             "upload_max_filesize = %1M\npost_max_size = %2M\nmax_file_uploads = %3\n")
                  .arg(kUploadFileBytes / mb + 1)
                  .arg(kUploadPostBytes / mb + 2)
                  .arg(files));
    out.Close();
    return true;
  });
}

QString claItemForm::FillScript(const QString& script, const std::vector<std::pair<int, QString>>& values) {
  static const QRegularExpression marker(QStringLiteral("<!%PLACEHOLDER#(\\d+)%!>"));
  QString out;
  out.reserve(script.size() * 2);
  qsizetype at = 0;
  for (auto it = marker.globalMatch(script); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(script).mid(at, m.capturedStart() - at);
    const int number = m.captured(1).toInt();
    const auto found = std::find_if(values.begin(), values.end(), [number](const auto& v) { return v.first == number; });
    // A marker without a value stays empty: the template never ships its own marker text.
    if (found != values.end()) out += found->second;
    at = m.capturedEnd();
  }
  out += QStringView(script).mid(at);
  return out;
}

QString claItemForm::ExportLinkStyle(claHtmlFile&, claCreateWebsite& website) {
  const claDynamicVariables& d = Dyn();
  const claLinkStateStyle::States switched{d.GetBool(u"VisitedChangeFont"), d.GetBool(u"HoverChangeFont"),
                                           d.GetBool(u"ActiveChangeFont")};
  return claLinkStateStyle::Export(*LinkFont, *LinkEffects, *TextFont, Base(), switched, d.GetInt(u"Id"), website);
}

QString claItemForm::ExportPrivacy(claHtmlFile& html, claCreateWebsite& website, bool scriptCopy) {
  const qint64 id = Dyn().GetInt(u"Id");
  const QString boxId = QStringLiteral("privacyOptIn") + QString::number(id);
  const claLink::Address link = Privacy->PrivacyLink().AddressOf(Privacy->PrivacyLinkValue(), html, website);
  const QString anchor = QStringLiteral("<a href=\"") + link.address + u'"' + link.params +
                         QStringLiteral(" class=\"") + ExportLinkStyle(html, website) + QStringLiteral("\">") +
                         Html(Privacy->GetPrivacyLinkCaption()) + QStringLiteral("</a>");
  // "%s" in the opt-in text marks where the link goes; the text around it is escaped on its own.
  const QString text = Dyn().GetString(u"PrivacyOptInText");
  const qsizetype at = text.indexOf(QStringLiteral("%s"));
  const QString body = at < 0 ? QString(Html(text) + u' ' + anchor) : QString(Html(text.left(at)) + anchor +
                                         claCreateWebsite::GetHtmlString(text.mid(at + 2), claLabelLines::Start::Continued));
  const QString textClass = website.Style->AddStyle(id, QStringLiteral("formPrivacyText"), TextFont->Export(true) + claLabelLines::WrapCss());
  // The label is in the text style alone, as the editor draws it: with the fields' label class
  // too, whichever of the two the style sheet lists last would win, and a bold label breaks into
  // other lines than the editor's.
  const QString rowClass = WholeRowClass(website);
  const QString checked = scriptCopy ? QStringLiteral("<?php echo sv_checked('privacyOptIn'); ?>") : QString();
  const QString error = scriptCopy ? QStringLiteral("<?php echo sv_error('privacyOptIn'); ?>") : QString();
  return QStringLiteral("<div class=\"formCheckboxRow ") + rowClass +
         QStringLiteral("\"><input type=\"checkbox\" name=\"privacyOptIn\" id=\"") + boxId +
         QStringLiteral("\" value=\"1\" class=\"") + Fields->ExportCheckboxStyle(html, website, id) +
         QStringLiteral(" formCheckbox\"") + checked +
         QStringLiteral(" required><label for=\"") + boxId + QStringLiteral("\" class=\"") + textClass +
         QStringLiteral("\">") + error + body + QStringLiteral("</label></div>\n");
}

// The form's box reaches past its frame by the gap after each field; a row of its own (the
// consent, the captcha) gives that back, so that its label breaks within the form's width, as the
// editor breaks it.
QString claItemForm::WholeRowClass(claCreateWebsite& website) const {
  return website.Style->AddStyle(Dyn().GetInt(u"Id"), QStringLiteral("formWholeRow"),
                                 QStringLiteral("margin-right:%1px;\n").arg(Dyn().GetInt(u"MarginVertical")));
}

QString claItemForm::ExportFields(claHtmlFile& html, claCreateWebsite& website, qint64 contentWidth,
                                  const QString& labelClass, const QString& breakClass, bool scriptCopy,
                                  claFormFieldLists* lists) {
  const qint64 id = Dyn().GetInt(u"Id");
  const std::vector<QString> names = ExportNames();
  QString fields;
  for (size_t i = 1; i < Element.size(); ++i) {
    if (!Element[i]) continue;
    claFormElement::ExportArgs args{html, website, Element[i]->GetWidth(contentWidth), labelClass, scriptCopy, id,
                                    names[i], QStringLiteral("form") + QString::number(id) + u'_' + names[i], lists};
    Element[i]->CallExport(fields, args);
  }
  const QString rowBreak = QStringLiteral("<div class=\"") + breakClass + QStringLiteral("\"></div>");
  fields += rowBreak;
  if (Dyn().GetBool(u"HasPrivacyOptIn") && Privacy->HasPrivacyLink())
    fields += ExportPrivacy(html, website, scriptCopy);
  const QString captcha = Captcha->Export(html, website, Dyn().GetInt(u"MarginHorizontal"), labelClass, scriptCopy);
  fields += (captcha.isEmpty() ? QStringLiteral("<div>") : QStringLiteral("<div class=\"") + WholeRowClass(website) + QStringLiteral("\">")) +
            captcha + QStringLiteral("</div>\n");
  fields += rowBreak;
  return fields;
}

// A picture button when its picture decodes, else the text button in the button part's look.
QString claItemForm::ExportSendButton(claHtmlFile& html, claCreateWebsite& website) {
  const claDynamicVariables& d = Dyn();
  if (!d.GetBool(u"HasSendButton")) return {};
  const qint64 id = d.GetInt(u"Id");
  const QString caption = claCreateWebsite::GetHtmlAttributeString(d.GetString(u"SendButtonCaption"));
  const claShopExport::PictureKeys keys{QStringLiteral("HasSendButtonPicture"), QStringLiteral("SendButtonPictureId"),
                                        QStringLiteral("SendButtonPicture"), QStringLiteral("formSendButtonPicture"),
                                        QStringLiteral("\nborder:none;\nmargin:0;")};
  const claShopExport::ButtonPictures pictures =
      claShopExport::ExportPictureButton(Base(), d, keys, id, website, QString(), QString());
  if (!pictures.button.isEmpty()) {
    const bool swaps = !pictures.hover.isEmpty() || !pictures.press.isEmpty();
    return QStringLiteral("<input type=\"image\" src=\"") + claShopExport::PageAddress(html, website, pictures.button) +
           QStringLiteral("\" class=\"") + pictures.pictureClass + (swaps ? QStringLiteral(" changeImage") : QString()) +
           QStringLiteral("\" alt=\"") + caption + u'"' + pictures.SwapAttributes(html, website) + QStringLiteral(">\n");
  }
  // The chosen picture goes into the site while it is switched off, as the user may switch it on.
  if (!d.GetBool(u"HasSendButtonPicture") && Base())
    Base()->Media().ExportMedia(website.GetMediaFolder(), d.GetInt(u"SendButtonPictureId"), &website);
  return QStringLiteral("<input type=\"submit\" id=\"submitButton") + QString::number(id) +
         QStringLiteral("\" class=\"formSubmit ") + Button->Export(html, website) + QStringLiteral("\" value=\"") + caption +
         QStringLiteral("\">\n");
}

void claItemForm::Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 contentWidth, qint64) {
  claDynamicVariables& d = Dyn();
  const qint64 id = d.GetInt(u"Id");
  const qint64 type = d.GetInt(u"Type");
  const bool scripted = type == 0 || type == 2;
  file.RequiresChangeImage = true;
  Fields->Export(file, website);
  file.WriteLine(QStringLiteral("<div style=\"height:100%;\">"));

  const QString containerCss = QStringLiteral("display:flex;\nflex-wrap:wrap;\njustify-content:flex-start;\n"
                                              "align-items:flex-start;\nalign-content:flex-start;\nmargin-right:-") +
                               QString::number(d.GetInt(u"MarginVertical")) + QStringLiteral("px;\n");
  if (!website.Preview) website.GetSavedFolder();
  // A preview's forms post nowhere; the same support script keeps them from leaving the page.
  const QString support = website.RequireSupportResource(QStringLiteral("forms"));
  const QString formClass = website.Style->AddStyle(id, QStringLiteral("form"), containerCss);
  const QString scriptName = QStringLiteral("form_") + QString::number(id);
  const QString scriptFile = support + u'/' + scriptName + QStringLiteral(".php");
  QString markup;
  if (scripted) {
    file.RequiresSpinner = true;
    if (!website.Preview) {
      const QString mail = d.GetString(u"Email").trimmed();
      if (!claShopExport::IsOneMailAddress(mail))
        website.BuildError(Multilingual::GetString(QStringLiteral("FormMissingEmailError"), claShopExport::PageLabel(file)),
                           &d, QStringLiteral("Email"), Multilingual::GetString(QStringLiteral("FormPropertyEmailAddress")), 0,
                           QString(), QString(), QString(), QString());
    }
    file.WriteHeaderLineOnce(QStringLiteral("<script src=\"") +
                             claShopExport::PageAddress(file, website, support + QStringLiteral("/script.js")) +
                             QStringLiteral("\"></script>"));
    // A preview has no mail script; its form posts nowhere.
    const QString action = website.Preview ? QStringLiteral("#") : claShopExport::PageAddress(file, website, scriptFile);
    // UTF-8 whatever the page's encoding: the script checks and mails UTF-8.
    markup = QStringLiteral("<form method=\"post\" action=\"") + action + QStringLiteral("\" id=\"") + scriptName +
             QStringLiteral("\" class=\"") + formClass +
             QStringLiteral(" form\" enctype=\"multipart/form-data\" accept-charset=\"UTF-8\">\n");
  } else {
    const QString method = d.GetString(u"Method").compare(QStringLiteral("get"), Qt::CaseInsensitive) == 0
                               ? QStringLiteral("get")
                               : QStringLiteral("post");
    markup = QStringLiteral("<form method=\"") + method + QStringLiteral("\" action=\"") +
             claCreateWebsite::GetHtmlAttributeString(d.GetString(u"Address")) + QStringLiteral("\" class=\"") + formClass +
             QStringLiteral("\" enctype=\"multipart/form-data\">\n");
  }
  file.WriteHeaderLineOnce(QStringLiteral("<link rel=\"stylesheet\" href=\"") +
                           claShopExport::PageAddress(file, website, support + QStringLiteral("/style.css")) +
                           QStringLiteral("\" type=\"text/css\">"));
  const QString labelClass = website.Style->AddStyle(id, QStringLiteral("formLabel"), DisplayFont->Export(true) + claLabelLines::WrapCss());
  const QString breakClass =
      website.Style->AddStyle(id, QStringLiteral("flexBoxBr"), QStringLiteral("flex-basis:100%;\nwidth:0;\nheight:0;\noverflow:hidden;\n"));
  claFormFieldLists lists;
  const QString fields = ExportFields(file, website, contentWidth, labelClass, breakClass, false, &lists);
  const QString tail = ExportSendButton(file, website) + QStringLiteral("</form>\n");
  file.Write(markup + (scripted ? VisitorFields(false) : QString()) + fields + tail);
  file.WriteLine(QStringLiteral("</div>"));
  if (!scripted || website.Preview) return;
  website.RequireSupportResource(QStringLiteral("serverKit"));  // the mail code the script includes
  if (Uploads().fields > 0) WriteServerSettings(support + QStringLiteral("/.user.ini"), website, Uploads().files);

  // The script carries the later of the form's and the template's dates, so a newer template is
  // uploaded again; the form itself is not touched from the build.
  const QString templateFile = Host().DataFolder().filePath(QStringLiteral("formsSv/form.php"));
  const claDate own = d.Lookup(u"ModificationDate", claDate{0}).ToDate();
  // The script shows its copy of the form from the support folder, so it posts to itself there.
  QString scriptMarkup = markup;
  const QString pageAction = QStringLiteral(" action=\"") + claShopExport::PageAddress(file, website, scriptFile) + u'"';
  scriptMarkup.replace(scriptMarkup.indexOf(pageAction), pageAction.size(),
                       QStringLiteral(" action=\"") + scriptName + QStringLiteral(".php\""));
  const QString script =
      MailScript(file, website, contentWidth, scriptFile, scriptMarkup + VisitorFields(true), labelClass, breakClass, lists);
  claTextFile out(scriptFile, claShopExport::LaterDate(own, templateFile),
                  Base() ? Base()->GetCodeFileEncoding() : QStringConverter::Utf8);
  out.Write(script);
  out.Close();
  // Files kept for ever fill any room the form has, and then it takes none until the owner
  // deletes some: the one setting under which the form cannot keep taking what it offers.
  const UploadOffer offer = Uploads();
  if (offer.fields > 0 && offer.keepDays == 0)
    website.ReportWarning(Multilingual::GetString(QStringLiteral("FormUploadsKeptForEverWarning"), claShopExport::PageLabel(file),
                                                  QString::number(offer.room / (1024 * 1024))));
  // A server that reads no .user.ini (PHP as an Apache module, most shared hosts' default) keeps
  // PHP's own max_file_uploads of a post; the script then refuses what the form offers.
  if (offer.files > kServerDefaultFiles)
    website.ReportWarning(Multilingual::GetString(QStringLiteral("FormUploadsMoreThanServerWarning"), claShopExport::PageLabel(file),
                                                  QString::number(offer.files), QString::number(kServerDefaultFiles)));
}

QString claItemForm::MailScript(claHtmlFile& html, claCreateWebsite& website, qint64 contentWidth,
                                const QString& scriptFile, const QString& formMarkup, const QString& labelClass, const QString& breakClass,
                                const claFormFieldLists& lists) {
  const claDynamicVariables& d = Dyn();
  const QString kinds = WithoutLastSeparator(lists.kinds), names = WithoutLastSeparator(lists.names),
                displayNames = WithoutLastSeparator(lists.displayNames), required = WithoutLastSeparator(lists.required);
  const QString scriptFields = ExportFields(html, website, contentWidth, labelClass, breakClass, true);
  // The script's page shows the form at the width it has on the site's page, so its rows wrap alike.
  const QString scriptCopy =
      QStringLiteral("<div class=\"") +
      website.Style->AddStyle(d.GetInt(u"Id"), QStringLiteral("formScriptPage"),
                              QStringLiteral("width:") + QString::number(contentWidth) +
                                  QStringLiteral("px;\nmargin:0 auto;\npadding:20px 0;\n")) +
      QStringLiteral("\">\n") + formMarkup + scriptFields + ExportSendButton(html, website) + QStringLiteral("</form>\n</div>\n");

  // The reply address comes from the e-mail field the form names, when it names one.
  const std::vector<QString> exportNames = ExportNames();
  QString replyField;
  const QString reply = d.GetString(u"ReplyEmail");
  for (size_t i = 1; i < Element.size(); ++i) {
    const auto* text = dynamic_cast<const claFormElementText*>(Element[i].get());
    if (text && text->ReadInt(u"Type", 0, 7, 0) == 1 &&
        text->Record().GetString(u"Name").compare(reply, Qt::CaseInsensitive) == 0) {
      replyField = exportNames[i];
      break;
    }
  }
  bool hasUpload = false;
  // Each upload field takes on the server the kinds its file type names in the browser, and as
  // many files as its chooser lets a visitor pick.
  QString accepted;
  QString fieldFiles;
  for (size_t i = 1; i < Element.size(); ++i) {
    const auto* upload = dynamic_cast<const claFormElementFile*>(Element[i].get());
    if (!upload) continue;
    hasUpload = true;
    QStringList kinds;
    switch (upload->Record().GetInt(u"FileType")) {
      case 1: kinds = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
                       QStringLiteral("webp")}; break;
      case 2: kinds = Extensions(upload->Record().GetString(u"CustomFileType")); break;
      default: break;
    }
    QString list = QStringLiteral("null");
    if (upload->Record().GetInt(u"FileType") == 1 || upload->Record().GetInt(u"FileType") == 2) {
      for (QString& k : kinds) k = u'\'' + k + u'\'';
      list = QStringLiteral("array(") + kinds.join(QStringLiteral(", ")) + u')';
    }
    if (!accepted.isEmpty()) accepted += QStringLiteral(", ");
    accepted += u'\'' + Php(exportNames[i]) + QStringLiteral("' => ") + list;
    if (!fieldFiles.isEmpty()) fieldFiles += QStringLiteral(", ");
    fieldFiles += u'\'' + Php(exportNames[i]) + QStringLiteral("' => ") +
                  QString::number(upload->Record().GetBool(u"Multiple") ? kUploadFieldFiles : 1);
  }
  // Each list, popup and radio row's options by the values the browser posts, with the texts the
  // visitor saw, so that the mail names a choice as it was offered.
  QString choiceTexts;
  for (size_t i = 1; i < Element.size(); ++i) {
    const auto* select = dynamic_cast<const claFormElementSelect*>(Element[i].get());
    if (!select) continue;
    QStringList options;
    for (const claFormElementSelect::Option& o : claFormElementSelect::ParseOptions(select->Record().GetString(u"Options")))
      options << u'\'' + Php(o.value) + QStringLiteral("' => '") + Php(o.text) + u'\'';
    if (!choiceTexts.isEmpty()) choiceTexts += QStringLiteral(", ");
    choiceTexts += u'\'' + Php(exportNames[i]) + QStringLiteral("' => array(") + options.join(QStringLiteral(", ")) + u')';
  }
  // The script's own page of the form needs the captcha's scripts in its head, as the site's page has.
  QString head;
  if (Captcha->Dyn()->Lookup(u"UseCaptcha", false).ToBoolean())
    head = QStringLiteral("<script src=\"") + claCreateWebsite::GetHtmlAddressString(claCaptcha::ApiScriptAddress()) +
           QStringLiteral("\"></script>\n<script src=\"../reCaptcha/script.js\"></script>\n");

  const qint64 sentAction = std::clamp<qint64>(d.GetInt(u"SentAction"), 0, 2);
  QString sent;
  if (sentAction == 0) {
    sent = Html(d.GetString(u"SendPageSentMessage"));
  } else {
    sent = SentLink->AddressText(d.GetString(u"SentLink"), html, website);
    // The address is the page's view; the script, in the support folder, redirects from there.
    if (!sent.isEmpty() && !sent.contains(QStringLiteral("://")) && !sent.startsWith(u'/') && html.File) {
      const QString pageFolder = QFileInfo(html.File->OutputFile()).absolutePath();
      sent = QDir(QFileInfo(scriptFile).absolutePath()).relativeFilePath(QDir::cleanPath(pageFolder + u'/' + sent));
    }
  }
  const bool smtp = d.GetBool(u"UseSmtp");
  const bool captcha = Captcha->Dyn()->Lookup(u"UseCaptcha", false).ToBoolean();
  const bool optIn = d.GetBool(u"HasPrivacyOptIn") && Privacy->HasPrivacyLink();
  // The consent as the visitor read it beside its check box, the link's caption in its place, for
  // the mail to state what was agreed to.
  QString consent;
  if (optIn) {
    const QString optInText = d.GetString(u"PrivacyOptInText");
    const qsizetype at = optInText.indexOf(QStringLiteral("%s"));
    const QString caption = Privacy->GetPrivacyLinkCaption();
    consent = OneLine(at < 0 ? QString(optInText + u' ' + caption) : QString(optInText.left(at) + caption + optInText.mid(at + 2)));
  }
  const QString charset = Base() && Base()->GetCodeFileEncoding() == QStringConverter::Latin1 ? QStringLiteral("iso-8859-1")
                                                                                                 : QStringLiteral("utf-8");
  const QString errorSign = QStringLiteral("<span class=\"") +
                            website.Style->AddStyle(d.GetInt(u"Id"), QStringLiteral("formColor"),
                                                    QStringLiteral("color:") +
                                                        ColorLibrary::GetCodeOfColor(d.GetColor(u"DisplayErrorColor"), false) +
                                                        QStringLiteral(";\n")) +
                            QStringLiteral("\">! </span>");
  // Mail links name the stored uploads under the site's address; a publish run fills the address
  // into the script once it is known.
  QString uploads;
  if (hasUpload) {
    const QString address = website.SiteAddress(scriptFile, claCreateWebsite::SiteAddressForm::WithSlash,
                                                claCreateWebsite::SiteAddressNeed::Asked);
    if (!address.isEmpty())
      uploads = address + QDir(website.GetProjectFolder()).relativeFilePath(website.GetSavedFolder()) + u'/';
  }
  QFile templ(Host().DataFolder().filePath(QStringLiteral("formsSv/form.php")));
  if (!templ.open(QIODevice::ReadOnly)) throw claIOException(QStringLiteral("The form template cannot be read: ") + templ.fileName());
  const QString text = QString::fromUtf8(templ.readAll());

  const std::vector<std::pair<int, QString>> values = {
      {1, Php(OneLine(d.GetString(u"Email")))},
      {2, Php(OneLine(d.GetString(u"EmailSubject")))},
      {3, kinds},
      {4, names},
      {5, displayNames},
      {6, required},
      {20, QString::number(sentAction)},
      {7, Php(sent)},
      {8, charset},
      {9, Php(replyField)},
      {10, Php(errorSign)},
      {11, Php(labelClass)},
      {12, captcha ? Php(Captcha->PrivateKey()) : QString()},
      {21, optIn ? QStringLiteral("true") : QStringLiteral("false")},
      {13, scriptCopy},
      {14, smtp ? Php(OneLine(d.GetString(u"SmtpServer"))) : QString()},
      {15, smtp ? Php(OneLine(d.GetString(u"SmtpUser"))) : QString()},
      {16, smtp ? Php(d.GetString(u"SmtpPassword")) : QString()},
      {17, d.GetBool(u"HasMailerSendErrorMessage") ? Php(d.GetString(u"MailerSendErrorMessage")) : QString()},
      {18, Php(uploads)},
      {19, QString::number(std::max<qint64>(0, d.GetInt(u"DeleteFilesAfterDays")))},
      {22, d.GetInt(u"Type") == 2 ? Php(d.GetString(u"DataSourceNewsletter")) : QString()},
      {23, Php(claCaptcha::VerifyAddress())},
      {24, accepted},
      {25, Php(head)},
      {26, Php(OneLine(website.SiteName()))},
      {27, Php(website.SiteAddress(scriptFile, claCreateWebsite::SiteAddressForm::WithoutSlash,
                                   claCreateWebsite::SiteAddressNeed::Known))},
      {28, Php(website.StartPageAddress(scriptFile))},
      {30, fieldFiles},
      {31, choiceTexts},
      {32, Php(consent)},
  };
  return FillScript(text, values);
}
