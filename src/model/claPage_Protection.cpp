// The PHP in front of a redirected or password-protected page: variables for the support scripts of
// the site's "redirect" and "passwordProtection" folders, then their includes.
//
// Texts land in PHP literals and are escaped for them, so no page name, caption or user name can end
// a string or the PHP block. The login check stores no password and no fast digest: each password is
// a bcrypt hash for PHP's password_verify, salted from the site, the protection page and the user,
// so a password that did not change gives the same bytes in the next build (publishing compares
// files).
#include "claPage.h"

#include "ColorLibrary.h"
#include "Multilingual.h"
#include "claBackground.h"
#include "claBorder.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claHtmlFile.h"
#include "claPadding.h"
#include "claPageIndex.h"
#include "claPasswordHash.h"
#include "claProject.h"
#include "claRedirect.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QRegularExpression>

namespace {
QString Text(const char* key, const QString& value = QString()) {
  return Multilingual::GetString(QString::fromLatin1(key), value);
}
}  // namespace

claPage* claPage::ProtectionPage(claCreateWebsite& website) {
  if (website.Preview) return nullptr;
  // The nearest protected page above wins over the page's own settings.
  if (claPage* parent = website.Pages().ProtectionParent(this)) return parent;
  return mDyn->GetBool(u"HasPasswordProtection") ? this : nullptr;
}

void claPage::ExportRedirectPrologue(claHtmlFile& html, claCreateWebsite& website) {
  if (!mRedirect->HasRedirect()) return;
  const QString folder = website.RequireSupportResource(QStringLiteral("redirect"));
  website.RequireSupportResource(QStringLiteral("serverKit"));  // the one test for https its cookie follows
  const QString from = html.File ? html.File->OutputFile() : QString();
  // From the page's own folder: a relative require would follow PHP's working folder and include path.
  html.WriteAtFirst(QStringLiteral("<?php\n") + mRedirect->GetParams(html, website) + u'\n' +
                    QStringLiteral("require __DIR__ . '/") +
                    claCreateWebsite::GetPhpSingleQuotedString(
                        website.GetPathToFile(from, folder + QStringLiteral("/index.php"), false, false)) +
                    QStringLiteral("';\n?>"));
}

QString claPage::PasswordHash(claCreateWebsite& website, const claPage& protection, const QString& user,
                              const QString& password) {
  // The hash is slow by design; a protection shared by many pages is hashed once per build.
  const QByteArray seed = claPasswordHash::SaltSeed(mProject->Dyn().GetInt(u"WebsiteId"), protection.Dyn().GetInt(u"Id"), user);
  return website.Pages().CachedPasswordHash(seed, password.toUtf8(), [&] {
    return claPasswordHash::Bcrypt(password.toUtf8(), seed);
  });
}

void claPage::ExportPasswordPrologue(claHtmlFile& html, claCreateWebsite& website, claPage& protection) {
  claDynamicVariables& p = protection.Dyn();
  const bool list = p.GetInt(u"PasswordProtectionType") != 0;
  if (&protection == this) {
    const QString listName = mProject->GetListPageName(mDyn->GetInt(u"Id"));
    if (!list && p.GetString(u"PasswordProtectionPassword").isEmpty())
      website.BuildError(Text("PageMissingPassword", listName), &p, QStringLiteral("PasswordProtectionPassword"),
                         Text("PagePropertyPasswordProtectionPassword"), 0, QString(), QString(), QString(), QString());
    else if (list && p.GetString(u"PasswordProtectionPasswordList").trimmed().isEmpty())
      website.BuildError(Text("PageMissingPasswordList", listName), QString(), false);
  }

  const QString folder = website.RequireSupportResource(QStringLiteral("passwordProtection"));
  website.RequireSupportResource(QStringLiteral("serverKit"));  // where the login keeps its wrong tries
  const QString from = html.File ? html.File->OutputFile() : QString();
  const auto literal = [](const QString& text) -> QString { return u'\'' + claCreateWebsite::GetPhpSingleQuotedString(text) + u'\''; };
  const auto quoted = [&](const QString& text) -> QString { return u'"' + website.GetPhpArgumentString(text) + u'"'; };

  QString code = QStringLiteral("<?php\n");
  if (!list) {
    const QString password = p.GetString(u"PasswordProtectionPassword");
    // An empty password has no hash: the login script lets nobody in with it.
    code += QStringLiteral("$passwordProtectionPassword=") +
            literal(password.isEmpty() ? QString() : PasswordHash(website, protection, QString(), password)) +
            QStringLiteral(";\n");
  } else {
    QStringList entries;
    const QStringList lines = p.GetString(u"PasswordProtectionPasswordList").split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (qsizetype n = 0; n < lines.size(); ++n) {
      if (lines[n].trimmed().isEmpty()) continue;
      const QStringList fields = lines[n].split(u'\t');
      const QString user = fields.value(0);
      const QString password = fields.value(1);
      // A user without a password would be an open account; the list is wrong, not the visitor.
      if (user.isEmpty() || password.isEmpty()) {
        if (&protection == this)
          website.BuildError(Multilingual::GetString(QStringLiteral("PagePasswordListLineError"),
                                                     mProject->GetListPageName(mDyn->GetInt(u"Id")),
                                                     QString::number(n + 1)),
                             QString(), false);
        continue;
      }
      entries << QStringLiteral("array(") + literal(user) + QStringLiteral(", ") +
                     literal(PasswordHash(website, protection, user, password)) + u')';
    }
    code += QStringLiteral("$passwordProtectionPassword=array(") + entries.join(QStringLiteral(", ")) +
            QStringLiteral(");\n");
  }
  code += QStringLiteral("$passwordProtectionPlaceholderUsername=") +
          literal(p.GetString(u"PasswordProtectionPlaceholderUsername")) + QStringLiteral(";\n");
  code += QStringLiteral("$passwordProtectionPlaceholderPassword=") +
          literal(p.GetString(u"PasswordProtectionPlaceholderPassword")) + QStringLiteral(";\n");
  code += QStringLiteral("$passwordProtectionPath=") + literal(website.GetPathToFile(from, folder, false, true)) +
          QStringLiteral(";\n");
  code += QStringLiteral("$passwordProtectionCaption=") + quoted(p.GetString(u"PasswordProtectionCaption")) +
          QStringLiteral(";\n");
  code += QStringLiteral("$passwordProtectionOkButton=") + quoted(p.GetString(u"PasswordProtectionOkButton")) +
          QStringLiteral(";\n");
  code += QStringLiteral("$passwordProtectionCancelButton=") +
          (p.GetBool(u"PasswordProtectionHasCancelButton") ? quoted(p.GetString(u"PasswordProtectionCancelButton"))
                                                           : QStringLiteral("\"\"")) +
          QStringLiteral(";\n");

  const qint64 id = mDyn->GetInt(u"Id");
  claStylesheets& style = *website.Style;
  const QString errorClass = style.AddStyle(
      id, QStringLiteral("formColor"),
      QStringLiteral("color:") + ColorLibrary::GetCodeOfColor(p.GetColor(u"PasswordProtectionDisplayErrorColor"), true));
  const QString boxCss = protection.PasswordProtectionBackground().Export(html, website, false) +
                         protection.PasswordProtectionBorder().Export() + protection.PasswordProtectionPadding().Export() +
                         protection.PasswordProtectionFont().Export(true) +
                         protection.PasswordProtectionFont().ExportParagraph(true) +
                         QStringLiteral("margin-top:150px;display:inline-block;");
  const QString boxClass = style.AddStyle(id, QStringLiteral("passwordProtectionBox"), boxCss);
  code += QStringLiteral("$passwordProtectionError='<span class=\"") + errorClass + QStringLiteral("\">! </span>';\n");
  code += QStringLiteral("$passwordProtectionBoxClass=") + literal(boxClass) + QStringLiteral(";\n");
  code += QStringLiteral("$passwordProtectionBackLink=") + quoted(Text("PagePasswordProtectionBackLink")) +
          QStringLiteral(";\n");
  code += QStringLiteral("require ") +
          literal(website.GetPathToFile(from, folder + QStringLiteral("/passwordProtectionTop.php"), false, true)) +
          QStringLiteral(";\n?>");
  html.WriteAtFirst(code);
}

void claPage::ExportPasswordEpilogue(claHtmlFile& html, claCreateWebsite& website) {
  const QString folder = website.RequireSupportResource(QStringLiteral("passwordProtection"));
  const QString from = html.File ? html.File->OutputFile() : QString();
  html.WriteLine(QStringLiteral("<?php\n"));
  html.WriteLine(QStringLiteral("require '") +
                 claCreateWebsite::GetPhpSingleQuotedString(
                     website.GetPathToFile(from, folder + QStringLiteral("/passwordProtectionBottom.php"), false, true)) +
                 QStringLiteral("';\n"));
  html.WriteLine(QStringLiteral("?>"));
}

QString claPage::StringToHex(const QString& text, const QString& separator) {
  const QByteArray bytes = text.toUtf8();
  QString out;
  out.reserve(bytes.size() * (2 + separator.size()));
  static const char kDigits[] = "0123456789abcdef";
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += separator;
    const auto b = static_cast<unsigned char>(bytes[i]);
    out += QLatin1Char(kDigits[b >> 4]);
    out += QLatin1Char(kDigits[b & 15]);
  }
  return out;
}
