#pragma once

#include <QString>
#include <optional>

// International host names in their ASCII form, for the FTP connection and the server probe.
// QUrl::toAce would apply IDNA mapping (case folding, normalisation, rejection of some labels);
// the program turns each label into plain RFC 3492 Punycode as typed, so it has its own encoder.
namespace IdnDomain {

// `address` with every host label that holds a character outside ASCII replaced by "xn--" and its
// Punycode form. A leading "http://" or "https://" (any case) is kept, written in lower case.
// Only the host is encoded: a ":port" after it and a path, query or fragment (from the first "/",
// "?" or "#") stay exactly as typed, since the server reads those as they are. ASCII labels,
// labels already in "xn--" form and empty labels stay unchanged; a label the encoder cannot
// encode stays unchanged too.
QString EncodeIdnDomain(const QString& address);

// Whether `name` is a plain host name of two or more labels: in its ASCII form (EncodeIdnDomain)
// letters, digits and inner hyphens, 1 to 63 characters a label, 253 at most. No scheme, port,
// path, user part, blank or markup passes; an empty label fails.
bool IsHostName(const QString& name);

// The RFC 3492 Punycode encoding of one label, without prefix and without case folding: basic
// code points are copied first, followed by "-" when there are any. Empty when the label cannot
// be encoded (the arithmetic would overflow).
std::optional<QString> PunyEncode(const QString& label);

}  // namespace IdnDomain
