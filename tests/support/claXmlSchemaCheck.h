#pragma once

// Checks an XML file against an XML schema with xmllint (libxml2-utils), as search engines check
// a site's sitemap.xml.
#include <QString>

struct claXmlSchemaCheck {
  // The Sitemaps 0.9 schema where scripts/install.sh puts it (or SOLVANTO_SITEMAP_XSD); empty
  // when it is not there.
  static QString SitemapSchema();
  // xmllint on the PATH; empty when missing.
  static QString Xmllint();
  // True when the file is well-formed and valid; `output` gets xmllint's messages.
  static bool Validate(const QString& file, const QString& schema, QString* output);
};
